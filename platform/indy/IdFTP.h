#pragma once
// The FTP client (RFC 959) over POSIX sockets: connect and log in, change directory, store a
// file through a passive data connection, abort, disconnect. Every wait is bounded: the
// connection by ConnectTimeout, each reply (its preliminary lines included) by ReadTimeout, each
// step of a transfer by TransferTimeout; and Abort, the one call another thread may make while
// an operation runs, ends any wait at once. Sends never raise SIGPIPE. The password is sent in
// PASS and nowhere else: no event text, exception message or reply the client gives holds it,
// even from a server that repeats it.

#include "Classes.h"
#include "IdReplyRFC.h"
#include "IdStack.h"
#include "Property.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <string_view>

// Only binary (image) transfers are made.
enum TIdFTPTransferType { ftASCII, ftBinary };

// TCP keep-alive on the control connection while a transfer runs, so that a NAT router keeps
// the idle control connection of a long transfer.
struct TIdFTPKeepAlive {
    bool UseKeepAlive = false;
    int IdleTimeMS = 0; // idle time before the first probe
    int IntervalMS = 0; // time between probes
};

// A banner: the server's reply as FormattedReply gives it (codes included, lines joined by "\n").
using TIdFTPBannerEvent = std::function<void(TObject* ASender, const std::string& AMsg)>;

class TIdFTP : public TComponent {
public:
    explicit TIdFTP(TComponent* AOwner = nullptr);
    // Closes the connection without QUIT.
    ~TIdFTP() override;

    int GetPort() const { return port_; }
    // Keeps the low 16 bits of the number.
    void SetPort(int port) { port_ = IdPortOf(port); }

    std::string Host; // a dotted IPv4 address (every part decimal) or a host name
    Property<int, &TIdFTP::GetPort, &TIdFTP::SetPort> Port{this};
    std::string Username;
    std::string Password;
    // Passive mode is the only mode: Put refuses to work with Passive false.
    bool Passive = true;
    // The data connection goes to the control connection's host, not to the address of the
    // server's reply to PASV (which behind NAT is often a private one, and which a hostile
    // server could point anywhere).
    bool PassiveUseControlHost = false;
    // Connect refuses ftASCII (nothing here converts line ends).
    TIdFTPTransferType TransferType = ftBinary;
    // Milliseconds; 0 or less: DefaultTimeoutMs. The system's own connect time-out, about two
    // minutes, is never waited for.
    int ConnectTimeout = 0;
    int ReadTimeout = 0;
    int TransferTimeout = 0;
    TIdFTPKeepAlive NATKeepAlive;
    // Connect also logs in (USER, PASS) and sets the transfer type.
    bool AutoLogin = true;
    // The greeting (raised by Connect) and the reply to the login.
    TIdFTPBannerEvent OnBannerBeforeLogin;
    TIdFTPBannerEvent OnBannerAfterLogin;

    static constexpr int DefaultTimeoutMs = 20000;

    // Opens the control connection to Host and Port (closing one that is open), reads the
    // greeting and, with AutoLogin, logs in and sets the transfer type. EIdReplyRFCError when
    // the server answers with an error reply (a wrong password among them); EIdSocketError,
    // EIdConnectTimeout, EIdReadTimeout, EIdConnClosedGracefully, EIdProtocolError or
    // EIdOperationAborted for anything else. A failed Connect leaves no connection open.
    void Connect();
    // USER and PASS, then TYPE I; called by Connect with AutoLogin.
    void Login();
    // CWD. EIdReplyRFCError (an EIdReplyError) with the server's text when refused.
    void ChangeDir(const std::string& ADirName);
    // Stores the local file under the remote name in the working directory (STOR, or APPE
    // with AAppend). EIdReplyRFCError with the server's text for an error reply; other
    // exceptions for a local file that cannot be read and for network failures. When Abort
    // ends the transfer (or came before it), the connection is closed and Put throws
    // EIdOperationAborted: it returns only when the server confirmed the stored file.
    void Put(const std::string& ASourceFile, const std::string& ADestFile, bool AAppend = false);
    // Callable from any thread: ends the operation that runs, and every later one until
    // ResetAbort. A transfer is ended on the server with ABOR, its data connection is reset, and
    // the control connection is closed; Connect, the commands and Put throw
    // EIdOperationAborted.
    void Abort();
    // Forgets an abort, for the next piece of work. Its owner calls it before it lets other
    // threads know that work has begun, so that an abort they give for that work is never lost
    // in between.
    void ResetAbort();
    // With ANotifyPeer: QUIT (its reply waited for at most QuitWaitMs), then close; without:
    // close at once. Never throws.
    void Disconnect(bool ANotifyPeer = true);
    bool Connected() const { return control_.Valid(); }

    // The last reply the server gave (the password masked, as in every text the client gives).
    TIdReplyRFC LastCmdResult() const;

    static constexpr int QuitWaitMs = 5000;

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::milliseconds Timeout(int ms) const;
    // A server's text as it leaves the client (exception messages, banners): a server that
    // repeats the password, in any reply, gets it masked. The protocol reads replies unmasked.
    std::string Shown(const std::string& text) const;
    [[noreturn]] void ThrowReplyError(const TIdReplyRFC& reply) const;
    TIdHandle ConnectSocket(const sockaddr_in& address, const std::string& what);
    void SendCommand(const std::string& command, std::string_view argument = {});
    void WriteAll(int fd, const char* data, std::size_t size, std::chrono::milliseconds idle,
                  const char* what);
    const TIdReplyRFC& ReadReply(Clock::time_point deadline);
    // Reads past preliminary (1xx) replies to the final one, all within one ReadTimeout.
    const TIdReplyRFC& ReadFinalReply();
    // Sends the command; throws EIdReplyRFCError unless the final reply's first digit is one
    // of the classes ('2', or "23" for a command that may need another).
    const TIdReplyRFC& SendCmd(const std::string& command, std::string_view argument = {},
                               std::string_view classes = "2");
    void Transfer(int file, const std::string& command, const std::string& destination,
                  TIdHandle& data);
    void EndAbortedTransfer(TIdHandle& data);
    void SetKeepAlive(bool on);
    // Runs an operation; any failure but an error reply leaves the connection closed, since
    // what the server still has to say is then unknown.
    template <class F> void Guarded(F&& operation);

    std::uint16_t port_ = 21;
    TIdHandle control_;
    sockaddr_in controlPeer_{};
    std::string received_; // bytes of the control connection not yet parsed
    TIdReplyRFC lastReply_;
    TIdWakeup abortWakeup_;
    std::atomic<bool> aborted_{false};
};
