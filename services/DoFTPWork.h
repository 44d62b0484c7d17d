#pragma once
// The upload thread: made at the main window's first show, it waits for upload requests from the
// capture thread and runs one whole upload per request (connect and log in, change directory,
// store, disconnect), reporting every step as a line of the FTP form's message pane. It owns the
// program's one FTP client. No GUI library: the window installs the pane's sink and the beep,
// which run in the GUI thread.
//
// Flags (process-wide, MainState.h): this thread alone writes FtpBusy (set when it takes a
// request, cleared when the upload has ended, on every path); it clears UploadAborted and
// PendingCaptures before each transfer and after a failed or aborted one. The capture thread
// reads FtpBusy and counts PendingCaptures; the window's "Enable upload" writes UploadEnabled.
//
// The password is sent to the server in PASS and nowhere else: no pane line holds it.

#include "Classes.h"
#include "IdFTP.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// What "Enable upload" hands to the client: the server, its port (21, 22 or 23) and the login.
struct TFtpLogin {
    std::string Host;
    int Port = 21;
    std::string Username;
    std::string Password;
};

// The process-wide Server, userName and Password and the main window's FTPPort. GUI thread.
TFtpLogin FtpLoginFromSettings();

// Adds a line at the end of the message pane, then deletes `dropOldest` lines (0 or 1) at its
// start, so that the pane holds at most TDoFTPWork::MaxMessageLines lines.
using TFtpMessageSink = std::function<void(const std::string& line, int dropOldest)>;

class TDoFTPWork : public TThread {
public:
    // A machine that uploads for weeks must not fill its memory with pane lines.
    static constexpr int MaxMessageLines = 1000;

    // Resets UploadEvent, FtpSpareEvent, DisconnectEvent and FtpQuitEvent and sets the client up
    // (passive to the control connection's host, binary, read time-out 20 s, transfer time-out
    // 10 s, keep-alive during transfers). The thread runs from Start().
    explicit TDoFTPWork(bool CreateSuspended);
    // Ends a running upload (Abort) and the thread.
    ~TDoFTPWork() override;

    // ---- GUI thread ----
    // The pane's sink and the connection failures' beep (the default message sound); each is
    // called in the GUI thread, in order, never while this thread waits for it. Lines given
    // while no sink is installed are lost.
    void SetMessageSink(TFtpMessageSink sink);
    void SetBeep(std::function<void()> beep);
    // "Enable upload": the next upload connects with this server and login.
    void SetLogin(TFtpLogin login);
    // The form's directory field as stored: the directory to change to before each store, or
    // none when `set` is false (the uploads then go to the login directory).
    void SetDirectory(const std::string& directory, bool set);
    // The exit has been asked for: from now on no upload begins, and a request not yet taken is
    // dropped. An upload that began before goes on (the exit aborts it or waits for it): the
    // caller looks at FtpBusy after this call, and either sees such an upload or none begins.
    void RefuseNewUploads();
    // Program end: refuses new uploads and ends the thread once it is idle (Terminate and
    // FtpQuitEvent). The window aborts a running upload first (AbortUpload) and waits for
    // Finished() with a bound.
    void Finish();

    // ---- any thread ----
    // The capture thread's request: the saved file and its remote name, both copied. Signal
    // UploadEvent afterwards. A request not yet taken is replaced by a newer one; once uploads
    // are refused, a request is dropped.
    void Request(const std::string& localPath, const std::string& remoteName);
    // Ends the transfer (or connection attempt) that runs; the capture thread calls it with
    // UploadAborted set, the close box without.
    void AbortUpload() { ftp_.Abort(); }

    // The client, for its time-outs and other settings before Start().
    TIdFTP& FTP() { return ftp_; }

protected:
    void Execute() override;

private:
    struct Pane;
    struct Upload {
        std::string localPath, remoteName;
    };
    void Work(const Upload& upload);
    // Runs once the upload has failed or was aborted: the tail lines and the flags.
    void EndWithErrors(const std::string& line);
    void AddFtpMessage(const std::string& line);
    void BeepInGuiThread();

    TIdFTP ftp_;
    std::shared_ptr<Pane> pane_;
    std::mutex mutex_; // the request, the login and the directory
    bool requested_ = false;
    Upload request_;
    TFtpLogin login_;
    std::string directory_;
    bool directorySet_ = false;
    std::atomic<bool> refused_{false};
};
