#include "DoFTPWork.h"

#include "IdException.h"
#include "MainState.h"

#include <exception>

// The pane's end of the hand-over. Queued calls may still run after the thread is gone, so they
// hold this and find the sink removed.
struct TDoFTPWork::Pane {
    std::mutex mutex;
    TFtpMessageSink sink;
    std::function<void()> beep;
    int lines = 0; // lines the pane holds
};

TFtpLogin FtpLoginFromSettings() {
    return TFtpLogin{Server, MainForm ? MainForm->FTPPort : 21, userName, Password};
}

TDoFTPWork::TDoFTPWork(bool CreateSuspended)
    : TThread(CreateSuspended), pane_(std::make_shared<Pane>()) {
    ResetEvent(MainForm->UploadEvent);
    ResetEvent(MainForm->FtpSpareEvent);
    ResetEvent(MainForm->DisconnectEvent);
    ResetEvent(MainForm->FtpQuitEvent);
    ftp_.Passive = true;
    ftp_.PassiveUseControlHost = true;
    ftp_.TransferType = ftBinary;
    ftp_.ConnectTimeout = 0; // the client's own bound, not the system's two minutes
    ftp_.ReadTimeout = 20000;
    ftp_.TransferTimeout = 10000;
    ftp_.NATKeepAlive.UseKeepAlive = true;
    ftp_.NATKeepAlive.IdleTimeMS = 10000;
    ftp_.NATKeepAlive.IntervalMS = 2000;
    ftp_.OnBannerBeforeLogin = [this](TObject*, const std::string& text) { AddFtpMessage(text); };
    ftp_.OnBannerAfterLogin = [this](TObject*, const std::string& text) { AddFtpMessage(text); };
}

TDoFTPWork::~TDoFTPWork() {
    {
        std::lock_guard lock(pane_->mutex);
        pane_->sink = nullptr;
        pane_->beep = nullptr;
    }
    if (Started() && !Finished()) {
        Finish();
        ftp_.Abort();
        WaitFor();
    }
}

void TDoFTPWork::SetMessageSink(TFtpMessageSink sink) {
    std::lock_guard lock(pane_->mutex);
    pane_->sink = std::move(sink);
}

void TDoFTPWork::SetBeep(std::function<void()> beep) {
    std::lock_guard lock(pane_->mutex);
    pane_->beep = std::move(beep);
}

void TDoFTPWork::SetLogin(TFtpLogin login) {
    std::lock_guard lock(mutex_);
    login_ = std::move(login);
}

void TDoFTPWork::SetDirectory(const std::string& directory, bool set) {
    std::lock_guard lock(mutex_);
    directory_ = directory;
    directorySet_ = set;
}

void TDoFTPWork::RefuseNewUploads() {
    refused_ = true;
    std::lock_guard lock(mutex_);
    requested_ = false;
}

void TDoFTPWork::Finish() {
    RefuseNewUploads();
    Terminate();
    SetEvent(MainForm->FtpQuitEvent);
}

void TDoFTPWork::Request(const std::string& localPath, const std::string& remoteName) {
    std::lock_guard lock(mutex_);
    if (refused_) return;
    request_ = Upload{localPath, remoteName};
    requested_ = true;
}

void TDoFTPWork::AddFtpMessage(const std::string& line) {
    // Queued, not synchronised: the upload never waits for the GUI thread, so an exit sequence
    // that waits for this thread cannot stall it.
    Queue(this, [pane = pane_, line] {
        std::lock_guard lock(pane->mutex);
        if (!pane->sink) return;
        const int drop = pane->lines >= MaxMessageLines ? 1 : 0;
        pane->lines += 1 - drop;
        pane->sink(line, drop);
    });
}

void TDoFTPWork::BeepInGuiThread() {
    Queue(this, [pane = pane_] {
        std::lock_guard lock(pane->mutex);
        if (pane->beep) pane->beep();
    });
}

void TDoFTPWork::Execute() {
    const HANDLE events[4] = {MainForm->FtpQuitEvent, MainForm->UploadEvent,
                              MainForm->FtpSpareEvent, MainForm->DisconnectEvent};
    while (!Terminated()) {
        if (WaitForMultipleObjects(4, events, false, INFINITE) != WAIT_OBJECT_0 + 1) {
            if (Terminated()) break;
            continue; // the spare events carry no work
        }
        Upload upload;
        {
            std::lock_guard lock(mutex_);
            if (!requested_) continue;
            upload = std::move(request_);
            requested_ = false;
        }
        // A capture may abort this upload as soon as it sees it busy, even before it connects.
        ftp_.ResetAbort();
        FtpBusy = true;
        // The exit refuses new uploads and then looks at FtpBusy; here it is the other way round,
        // so either the exit sees this upload (and aborts or waits for it) or it is not begun.
        if (refused_) {
            FtpBusy = false;
            continue;
        }
        try {
            Work(upload);
        } catch (...) {
            // Whatever broke, the upload has ended: nothing may keep the exit waiting.
            ftp_.Disconnect(false);
            EndWithErrors("Unspecified error during the FTP upload...");
        }
        FtpBusy = false;
    }
}

namespace {

std::string AfterLastSlash(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

template <class E> bool Is(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The line for a failure: `prefix` followed by the message of an E, else `other`.
template <class E>
std::string LineFor(const std::exception_ptr& error, const std::string& prefix,
                    const std::string& other) {
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return prefix + e.what();
    } catch (...) {
        return other;
    }
}

} // namespace

void TDoFTPWork::EndWithErrors(const std::string& line) {
    if (!line.empty()) AddFtpMessage(line);
    FtpBusy = false;
    AddFtpMessage("Disconnected with errors...");
    UploadAborted = false;
    PendingCaptures = 0;
}

void TDoFTPWork::Work(const Upload& upload) {
    std::string directory;
    bool directorySet = false;
    {
        std::lock_guard lock(mutex_);
        ftp_.Host = login_.Host;
        ftp_.Port = login_.Port;
        ftp_.Username = login_.Username;
        ftp_.Password = login_.Password;
        directory = directory_;
        directorySet = directorySet_;
    }
    // A capture may abort a server that stopped answering before the transfer began (at the
    // greeting, the login or the directory): that is the same abort as during the transfer.
    auto aborted = [](const std::exception_ptr& error) {
        return UploadAborted && Is<EIdOperationAborted>(error);
    };
    auto endAborted = [this] {
        AddFtpMessage("FTP upload aborted due to non response by the server");
        ftp_.Disconnect(false);
        EndWithErrors({});
    };

    try {
        ftp_.Connect();
    } catch (...) {
        const auto error = std::current_exception();
        ftp_.Disconnect(false);
        if (aborted(error)) return endAborted();
        AddFtpMessage(Is<EIdReplyRFCError>(error)
                          ? "Connect error. Maybe incorrect username or password ?"
                          : "FTP Connection Error - check the server address");
        BeepInGuiThread();
        FtpBusy = false;
        return;
    }
    AddFtpMessage("Connected...");

    if (directorySet) {
        try {
            ftp_.ChangeDir(directory);
            AddFtpMessage("Directory successfully set to " + directory);
        } catch (...) {
            const auto error = std::current_exception();
            ftp_.Disconnect(false);
            if (aborted(error)) return endAborted();
            AddFtpMessage(
                LineFor<EIdReplyError>(error, "", "Unspecified error during Change Directory..."));
            FtpBusy = false;
            return;
        }
    }

    const std::string shownName = AfterLastSlash(upload.remoteName).substr(0, 999);
    AddFtpMessage("Uploading the file " + shownName);
    UploadAborted = false;
    PendingCaptures = 0;
    try {
        ftp_.Put(upload.localPath, upload.remoteName, false);
    } catch (...) {
        const auto error = std::current_exception();
        ftp_.Disconnect(false);
        if (aborted(error)) return endAborted();
        return EndWithErrors(LineFor<EIdReplyRFCError>(
            error, "Put error. Error message is ", "Unspecified error during the FTP upload..."));
    }
    if (UploadAborted) return endAborted();

    AddFtpMessage(shownName + "  successfully uploaded");
    ftp_.Disconnect(true);
    FtpBusy = false;
    AddFtpMessage("Disconnected");
}
