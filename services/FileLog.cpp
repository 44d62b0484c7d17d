#include "FileLog.h"

#include "Dialogs.h"
#include "MainState.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TLogFile::OpenLogFile(const std::string& name) {
    CloseLogFile();
    // O_APPEND puts every write at the end of the file as it is at that moment, also after
    // another program has written to it.
    constexpr int flags = O_RDWR | O_APPEND | O_CLOEXEC;
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) {
        fd_ = ::open(name.c_str(), flags);
        return fd_ >= 0;
    }
    fd_ = ::open(name.c_str(), flags | O_CREAT, 0644);
    if (fd_ < 0) {
        MessageBox(MsgOwner,
                   "Unable to create the log file...\n\nEither directory invalid, or lack of "
                   "permissions",
                   "  Tovi", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool TLogFile::WriteLogLine(std::string_view line) {
    NewLogData = false;
    if (fd_ < 0) return false;
    // One write for the whole line, so that a reader never sees part of a line followed by
    // another program's bytes; a short write (a full disk) counts as a failure.
    for (;;) {
        const ssize_t written = ::write(fd_, line.data(), line.size());
        if (written < 0 && errno == EINTR) continue;
        return written == static_cast<ssize_t>(line.size());
    }
}

bool TLogFile::CloseLogFile() {
    if (fd_ < 0) return true;
    // The descriptor is gone after close() whatever it returns; it is never closed twice.
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

TDoFileLog::TDoFileLog(TLineClock clock) : TThread(false), builder_(std::move(clock)) {
    ResetEvent(MainForm->LogEvent);
    NewLogData = false;
    Start();
}

TDoFileLog::~TDoFileLog() {
    Stop();
    WaitFor();
}

void TDoFileLog::Stop() {
    Terminate();
    SetEvent(MainForm->LogEvent);
}

void TDoFileLog::Execute() {
    TMainFormState& form = *MainForm;
    while (!Terminated()) {
        WaitForSingleObject(form.LogEvent, INFINITE);
        if (Terminated()) return;
        if (!form.FileLogOn) continue;
        form.LogBusy = true;
        if (builder_.Build(form, line_)) {
            // A file that did not open makes the write fail, which brings the warning below.
            file_.OpenLogFile(form.LogFileName);
            const bool written = file_.WriteLogLine(line_);
            const bool closed = file_.CloseLogFile();
            // The box blocks this thread only; LogBusy stays set meanwhile, so no further line
            // is asked for until it is answered. The log goes on with the next line.
            if (!written || !closed) WarnBox("Error while writing the log file...");
        }
        form.LogBusy = false;
    }
}
