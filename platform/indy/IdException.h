#pragma once
// The exceptions of the network components. Handlers tell failures apart by class: an error
// reply of the server (EIdReplyRFCError) from everything else (socket errors, time-outs, a
// closed or aborted connection, a reply that breaks the protocol).

#include "SysUtils.h"

#include <string>

class EIdException : public Exception {
public:
    using Exception::Exception;
};

// A socket call failed; LastError is its errno (0 when the failure has none, as a name that
// does not resolve).
class EIdSocketError : public EIdException {
public:
    EIdSocketError(const std::string& message, int lastError)
        : EIdException(message), LastError(lastError) {}
    int LastError;
};

// A listener could not take its port (in use, or privileged).
class EIdCouldNotBindSocket : public EIdSocketError {
public:
    using EIdSocketError::EIdSocketError;
};

class EIdConnectTimeout : public EIdException {
public:
    using EIdException::EIdException;
};

// The peer sent nothing (a reply, or room to write on a data connection) within the time-out.
class EIdReadTimeout : public EIdException {
public:
    using EIdException::EIdException;
};

// The peer closed the connection while an answer was still due.
class EIdConnClosedGracefully : public EIdException {
public:
    using EIdException::EIdException;
};

// Abort() ended the operation.
class EIdOperationAborted : public EIdException {
public:
    using EIdException::EIdException;
};

// The server's bytes are no reply of the protocol (malformed, or beyond the size bounds).
class EIdProtocolError : public EIdException {
public:
    using EIdException::EIdException;
};

// The server answered with an error reply; the message is the reply's text.
class EIdReplyError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdReplyRFCError : public EIdReplyError {
public:
    EIdReplyRFCError(int errorCode, const std::string& message)
        : EIdReplyError(message), ErrorCode(errorCode) {}
    int ErrorCode;
};
