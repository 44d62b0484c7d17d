#pragma once
// The class library's exception base: a message the handlers show as it stands.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A named resource (picture, cursor) that the program does not hold.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// An operation the object's state does not allow (a control without a parent window asked to
// paint on it, a form shown modally twice ...).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// printf into a string of the length the text needs: no text is ever cut (a path of any length
// keeps its end in a message).
std::string SPrintf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
