#pragma once
// The class library's exception base and its number conversions.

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

// ---------------------------------------------------------------------------------------------
// Numbers as text. The decimal separator is always ".", whatever the C library's locale (Qt sets
// it from the environment): settings files and labels must read back the same everywhere.

// The general form: the shortest text of at most 15 significant digits (600, 47999.5, -1), in
// exponent form when the magnitude is below 0.00001 or needs more than 15 digits before the
// point (1.5E-7, 1E15). NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToStr(double value);

// Decimal text: optional sign, digits with an optional "." and fraction, an optional exponent
// ("e" or "E", optional sign, digits); blanks around it are allowed. Nothing else (no "inf",
// "nan", hexadecimal or thousands separators); a value out of the double range is refused.
bool TryStrToFloat(const std::string& text, double& value);
double StrToFloatDef(const std::string& text, double Default);

// An optional sign, then decimal digits or "0x"/"0X" and hexadecimal digits, within the 32-bit
// range; hexadecimal takes up to eight digits as the 32-bit pattern (0xFFFFFFFF is -1).
bool TryStrToInt(const std::string& text, int& value);
int StrToIntDef(const std::string& text, int Default);
// printf into a string of the length the text needs: no text is ever cut (a path of any length
// keeps its end in a message).
std::string SPrintf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------------------------
// Files

struct stat;

// For a descriptor opened with O_NONBLOCK, so that opening a named pipe or a device never waits
// for its other end: true when it names a regular file, which is then read and written blocking
// as usual (its status in `info` when one is given); otherwise the descriptor is closed. Only a
// regular file is ever read as a document or written as one.
bool KeepRegularFile(int descriptor, struct stat* info = nullptr);
