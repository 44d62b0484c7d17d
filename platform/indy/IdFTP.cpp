/*
 * The FTP client's control connection and its passive-mode upload, all over nonblocking sockets.
 * Connect resolves the host, opens the control socket and reads the greeting; Login then sends
 * USER and, if asked, PASS, and switches to TYPE I. Put opens the local file, and Transfer asks
 * PASV for a data address, sends STOR or APPE, streams the file and reads the closing reply. Every
 * wait goes through IdWaitSocket with abortWakeup_, so Abort wakes a blocked call, and aborted_
 * stays set until ResetAbort. ReadReply keeps unread bytes in received_ and the latest reply in
 * lastReply_, and any text shown to callers has the password masked.
 */
#include "IdFTP.h"

#include "IdException.h"
#include "SysUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono;

// More preliminary (1xx) replies than any command has reason to send.
constexpr int MaxPreliminaryReplies = 8;

// Converts from network to host order before formatting, giving "address:port" for error messages.
std::string AddressText(const sockaddr_in& address) {
    return IdIPv4ToText(ntohl(address.sin_addr.s_addr)) + ":" +
           std::to_string(ntohs(address.sin_port));
}

std::string MsText(milliseconds ms) {
    return std::to_string(ms.count()) + " ms";
}

// Closing a data connection normally tells the server the file is complete; a reset tells it
// the transfer failed, so a cut upload is never taken for a whole one.
void ResetConnection(TIdHandle& connection) {
    if (!connection.Valid()) return;
    // Linger on with a zero time makes the close below send a reset instead of an orderly end.
    const linger reset{1, 0};
    ::setsockopt(connection.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    connection.Close();
}

std::string MaskSecret(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    // The search restarts just past the 8-character mask, so a secret that occurs inside the mask
    // is not found again; for secret "pw", "pw pw" becomes "******** pw" and the next search, from
    // 8, finds the one at 9.
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 8))
        text.replace(at, secret.size(), "********");
    return text;
}

} // namespace

TIdFTP::TIdFTP(TComponent* AOwner) : TComponent(AOwner) {}

TIdFTP::~TIdFTP() {
    // Closes without sending QUIT.
    Disconnect(false);
}

std::string TIdFTP::Shown(const std::string& text) const {
    return MaskSecret(text, Password);
}

void TIdFTP::ThrowReplyError(const TIdReplyRFC& reply) const {
    throw EIdReplyRFCError(reply.Code, Shown(reply.Text()));
}

TIdReplyRFC TIdFTP::LastCmdResult() const {
    // Masks a copy, so lastReply_ itself keeps the server's exact lines.
    TIdReplyRFC shown = lastReply_;
    for (std::string& line : shown.Lines)
        line = Shown(line);
    return shown;
}

milliseconds TIdFTP::Timeout(int ms) const {
    // Zero or negative settings fall back to DefaultTimeoutMs; for example, ReadTimeout 0 gives
    // the default.
    return milliseconds(ms > 0 ? ms : DefaultTimeoutMs);
}

template <class F> void TIdFTP::Guarded(F&& operation) {
    try {
        operation();
    } catch (const EIdReplyError&) {
        throw;
    } catch (...) {
        Disconnect(false);
        throw;
    }
}

void TIdFTP::Connect() {
    // Drops any earlier connection and its reply first; an abort still pending refuses to connect
    // at all.
    Disconnect(false);
    lastReply_ = {};
    if (aborted_) throw EIdOperationAborted("FTP connection aborted");
    if (TransferType != ftBinary) throw EIdException("Only binary FTP transfers are supported");
    try {
        const sockaddr_in address = IdResolveIPv4(Host, port_);
        control_ = ConnectSocket(address, Host + ":" + std::to_string(port_));
        controlPeer_ = address;
        const TIdReplyRFC& greeting = ReadFinalReply();
        // Preliminary lines are skipped by ReadFinalReply; any final code other than 2xx, such as
        // 421, raises EIdReplyRFCError, and the catch below disconnects.
        if (greeting.Code / 100 != 2) ThrowReplyError(greeting);
        if (OnBannerBeforeLogin) OnBannerBeforeLogin(this, Shown(greeting.FormattedReply()));
        if (AutoLogin) Login();
    } catch (...) {
        Disconnect(false);
        throw;
    }
}

void TIdFTP::Login() {
    Guarded([&] {
        // "23" accepts USER's reply in both cases: 2xx logs in without a password, while 3xx asks
        // for PASS, whose final reply must then be 2xx.
        if (SendCmd("USER", Username, "23").Code / 100 == 3) {
            SendCommand("PASS", Password);
            if (ReadFinalReply().Code / 100 != 2) ThrowReplyError(lastReply_);
        }
        // lastReply_ here is USER's reply or PASS's, depending on which path ran.
        if (OnBannerAfterLogin) OnBannerAfterLogin(this, Shown(lastReply_.FormattedReply()));
        SendCmd("TYPE", "I");
    });
}

void TIdFTP::ChangeDir(const std::string& ADirName) {
    Guarded([&] { SendCmd("CWD", ADirName); });
}

void TIdFTP::Put(const std::string& ASourceFile, const std::string& ADestFile, bool AAppend) {
    if (!Passive) throw EIdException("Only passive FTP transfers are supported");
    if (!Connected()) throw EIdException("Not connected to an FTP server");
    TIdHandle file(::open(ASourceFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        throw Exception("Cannot open the file \"" + ASourceFile + "\": " + IdErrorText(errno));
    TIdHandle data;
    // Keep-alive covers the control connection while data flows; it is switched off after success
    // and after a reply error, while the other failures disconnect.
    SetKeepAlive(true);
    try {
        Transfer(file.Get(), AAppend ? "APPE" : "STOR", ADestFile, data);
    } catch (const EIdOperationAborted&) {
        // An abort resets the data connection, tries ABOR and disconnects.
        EndAbortedTransfer(data);
        // Raised, never returned: a caller must not take a cut transfer for a stored file.
        throw;
    } catch (const EIdReplyError&) {
        // A refused upload resets the data connection so the server drops the partial file, yet
        // keeps the control connection.
        ResetConnection(data);
        SetKeepAlive(false);
        throw;
    } catch (...) {
        ResetConnection(data);
        Disconnect(false);
        throw;
    }
    SetKeepAlive(false);
}

void TIdFTP::Transfer(int file, const std::string& command, const std::string& destination,
                      TIdHandle& data) {
    if (aborted_) throw EIdOperationAborted("FTP transfer aborted");
    const TIdReplyRFC& passive = SendCmd("PASV");
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    // Fills a host-order address and port from the PASV text.
    if (!IdParsePassiveReply(passive.Text(), address, port))
        throw EIdProtocolError("The server's reply to PASV holds no address: " +
                               Shown(passive.FormattedReply()));
    sockaddr_in target = controlPeer_;
    // With PassiveUseControlHost, only the port from the reply is used and the address stays the
    // control peer's.
    if (!PassiveUseControlHost) target.sin_addr.s_addr = htonl(address);
    target.sin_port = htons(port);
    data = ConnectSocket(target, AddressText(target));

    SendCommand(command, destination);
    // ReadReply, not ReadFinalReply: a 1xx such as 150 is the signal to start sending. A 2xx here
    // means the server finished without data, and 4xx or 5xx is a refusal.
    const TIdReplyRFC& start = ReadReply(Clock::now() + Timeout(ReadTimeout));
    if (start.Code >= 400) ThrowReplyError(start);
    if (start.Code >= 200)
        throw EIdProtocolError("The server answered " + command + " with \"" +
                               Shown(start.FormattedReply()) + "\" before any data");

    // The file is sent in 64 KiB chunks, each bounded by TransferTimeout as its idle time.
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(file, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Exception("Cannot read the file to upload: " + IdErrorText(errno));
        if (n == 0) break;
        try {
            WriteAll(data.Get(), buffer.data(), static_cast<std::size_t>(n),
                     Timeout(TransferTimeout), "the file's data");
        } catch (const EIdSocketError&) {
            // The server dropped the data connection; its reply says why (a full disk ...).
            ResetConnection(data);
            // If the server's final reply is 4xx or 5xx, that reply is raised in place of the
            // socket error; otherwise the socket error itself is rethrown.
            const TIdReplyRFC& reply = ReadFinalReply();
            if (reply.Code >= 400) ThrowReplyError(reply);
            throw;
        }
    }
    // The end of the file; the connection closes after the reply, so that nothing the server
    // might still send on it turns the close into a reset.
    ::shutdown(data.Get(), SHUT_WR);
    // Read before the close, e.g. 226; only a 2xx counts as a stored file.
    const TIdReplyRFC& done = ReadFinalReply();
    data.Close();
    if (done.Code / 100 != 2) ThrowReplyError(done);
}

void TIdFTP::EndAbortedTransfer(TIdHandle& data) {
    ResetConnection(data);
    // control_ may already be closed by an earlier failure.
    if (control_.Valid()) {
        // Best effort: the server may have stopped reading; the connection closes anyway.
        static constexpr char abort[] = "ABOR\r\n";
        [[maybe_unused]] const auto sent =
            ::send(control_.Get(), abort, sizeof abort - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    Disconnect(false);
}

void TIdFTP::Abort() {
    // Loops check aborted_ between steps, and Raise wakes any IdWaitSocket now blocked, which then
    // reports WokenUp.
    aborted_ = true;
    abortWakeup_.Raise();
}

void TIdFTP::ResetAbort() {
    abortWakeup_.Clear();
    aborted_ = false;
}

void TIdFTP::Disconnect(bool ANotifyPeer) {
    if (!control_.Valid()) return;
    // QUIT is sent only when asked for and not after an abort; its wait is the smaller of the read
    // time-out and QuitWaitMs, and any failure is swallowed.
    if (ANotifyPeer && !aborted_) {
        const auto wait = std::min(Timeout(ReadTimeout), milliseconds(QuitWaitMs));
        try {
            static constexpr char quit[] = "QUIT\r\n";
            WriteAll(control_.Get(), quit, sizeof quit - 1, wait, "QUIT");
            ReadReply(Clock::now() + wait);
        } catch (const std::exception&) {
            // The connection closes all the same.
        }
    }
    control_.Close();
    // Leftover bytes of this connection must never be parsed as a reply on the next one.
    received_.clear();
}

TIdHandle TIdFTP::ConnectSocket(const sockaddr_in& address, const std::string& what) {
    // Nonblocking, so a pending connect can be bounded by ConnectTimeout and woken by Abort.
    TIdHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.Valid()) throw EIdSocketError("Cannot open a socket: " + IdErrorText(errno), errno);
    // An immediate success needs no wait; only EINPROGRESS leads to the POLLOUT wait.
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (errno != EINPROGRESS)
        throw EIdSocketError("Cannot connect to " + what + ": " + IdErrorText(errno), errno);
    const milliseconds timeout = Timeout(ConnectTimeout);
    switch (IdWaitSocket(socket.Get(), POLLOUT, abortWakeup_, Clock::now() + timeout)) {
    case TIdWaitResult::WokenUp:
        throw EIdOperationAborted("Connection to " + what + " aborted");
    case TIdWaitResult::TimedOut:
        throw EIdConnectTimeout("No connection to " + what + " within " + MsText(timeout));
    case TIdWaitResult::Ready:
        break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says the attempt ended; SO_ERROR tells whether it failed, e.g. with
    // ECONNREFUSED.
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0)
        throw EIdSocketError("Cannot connect to " + what + ": " + IdErrorText(error), error);
    return socket;
}

void TIdFTP::SendCommand(const std::string& command, std::string_view argument) {
    if (!Connected()) throw EIdException("Not connected to an FTP server");
    // A line end in an argument would smuggle in a command of its own. The argument itself is
    // not named: it may be the password.
    if (argument.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw EIdException("The argument of the FTP command " + command +
                           " holds a line end or a zero byte");
    // "USER name\r\n", or "PASV\r\n" when the argument is empty.
    std::string line = command;
    if (!argument.empty()) {
        line += ' ';
        line += argument;
    }
    line += "\r\n";
    WriteAll(control_.Get(), line.data(), line.size(), Timeout(ReadTimeout), "the command");
}

void TIdFTP::WriteAll(int fd, const char* data, std::size_t size, milliseconds idle,
                      const char* what) {
    // The deadline restarts after every successful send, so a slow peer that keeps taking bytes
    // never times out; it bounds idle time, not total time.
    auto deadline = Clock::now() + idle;
    std::size_t done = 0;
    while (done < size) {
        // Also looked at here: a fast peer may never make the wait below necessary.
        if (aborted_) throw EIdOperationAborted("FTP operation aborted");
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = Clock::now() + idle;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            switch (IdWaitSocket(fd, POLLOUT, abortWakeup_, deadline)) {
            case TIdWaitResult::WokenUp:
                throw EIdOperationAborted("FTP operation aborted");
            case TIdWaitResult::TimedOut:
                throw EIdReadTimeout(std::string("The server took none of ") + what + " for " +
                                     MsText(idle));
            case TIdWaitResult::Ready:
                continue;
            }
        }
        // A send that returns 0 for a nonzero size is treated as a broken pipe.
        const int error = n < 0 ? errno : EPIPE;
        throw EIdSocketError(std::string("Cannot send ") + what + ": " + IdErrorText(error), error);
    }
}

const TIdReplyRFC& TIdFTP::ReadReply(Clock::time_point deadline) {
    for (;;) {
        if (aborted_) throw EIdOperationAborted("FTP operation aborted");
        TIdReplyRFC reply;
        std::size_t consumed = 0;
        // Buffered bytes are parsed before reading more, since one recv may bring several replies.
        // The returned reference is lastReply_, good until the next read.
        if (IdParseReply(received_, reply, consumed) == TIdReplyParse::Complete) {
            received_.erase(0, consumed);
            lastReply_ = std::move(reply);
            return lastReply_;
        }
        char buffer[4096];
        const ssize_t n = ::recv(control_.Get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            received_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) throw EIdConnClosedGracefully("The FTP server closed the connection");
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw EIdSocketError("Cannot read the FTP server's reply: " + IdErrorText(errno),
                                 errno);
        switch (IdWaitSocket(control_.Get(), POLLIN, abortWakeup_, deadline)) {
        case TIdWaitResult::WokenUp:
            throw EIdOperationAborted("FTP operation aborted");
        case TIdWaitResult::TimedOut:
            throw EIdReadTimeout("No reply from the FTP server within " +
                                 MsText(Timeout(ReadTimeout)));
        case TIdWaitResult::Ready:
            break;
        }
    }
}

const TIdReplyRFC& TIdFTP::ReadFinalReply() {
    // One deadline for the preliminary lines and the final one: a server that keeps saying
    // "120 wait" must not hold the client for a read time-out per line.
    const auto deadline = Clock::now() + Timeout(ReadTimeout);
    // The counter numbers 1xx replies: the ninth one in a row, read when preliminary is 8, raises
    // the protocol error.
    for (int preliminary = 0;; ++preliminary) {
        const TIdReplyRFC& reply = ReadReply(deadline);
        if (reply.Code >= 200) return reply;
        if (preliminary == MaxPreliminaryReplies)
            throw EIdProtocolError("The FTP server sent preliminary replies without end");
    }
}

const TIdReplyRFC& TIdFTP::SendCmd(const std::string& command, std::string_view argument,
                                   std::string_view classes) {
    SendCommand(command, argument);
    const TIdReplyRFC& reply = ReadFinalReply();
    // The reply's first digit must be among the classes; for example, 331 gives '3', which "23"
    // accepts.
    if (classes.find(static_cast<char>('0' + reply.Code / 100)) == std::string_view::npos)
        ThrowReplyError(reply);
    return reply;
}

void TIdFTP::SetKeepAlive(bool on) {
    if (!NATKeepAlive.UseKeepAlive || !control_.Valid()) return;
    const int fd = control_.Get();
    const int enable = on ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &enable, sizeof enable);
    if (!on) return;
    // Milliseconds become whole seconds, at least 1: 500 gives 1, and 30000 gives 30.
    const int idle = std::max(1, NATKeepAlive.IdleTimeMS / 1000);
    const int interval = std::max(1, NATKeepAlive.IntervalMS / 1000);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}
