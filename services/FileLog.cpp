#include "FileLog.h"

#include "Dialogs.h"
#include "MainState.h"
#include "SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TLogFile::OpenLogFile(const std::string& name) {
    CloseLogFile();
    createFailureShown_ = false;
    // O_APPEND puts every write at the end of the file as it is at that moment, also after
    // another program has written to it. O_NONBLOCK, so that a named pipe or a device at the
    // name is refused without waiting: only a regular file is a log (KeepRegularFile).
    constexpr int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) {
        // Something other than a file is not even opened: opening a device can do things.
        if (!S_ISREG(status.st_mode)) return false;
        const int fd = ::open(name.c_str(), flags);
        if (fd >= 0 && KeepRegularFile(fd)) fd_ = fd;
        return fd_ >= 0;
    }
    const int fd = ::open(name.c_str(), flags | O_CREAT, 0644);
    if (fd < 0) {
        MessageBox(MsgOwner,
                   "Unable to create the log file...\n\nEither directory invalid, or lack of "
                   "permissions",
                   "  Tovi", MB_OK | MB_ICONERROR);
        createFailureShown_ = true;
        return false;
    }
    // A pipe made at the name since it was looked at is refused like one that was there.
    if (KeepRegularFile(fd)) fd_ = fd;
    return fd_ >= 0;
}

bool TLogFile::WriteLogLine(std::string_view line) {
    NewLogData = false;
    if (fd_ < 0) return false;
    // One write for the whole line, so that a reader never sees part of a line followed by
    // another program's bytes; a short write (a full disk) counts as a failure.
    for (;;) {
        const ssize_t written = ::write(fd_, line.data(), line.size());
        if (written < 0 && errno == EINTR) continue;
        if (written == static_cast<ssize_t>(line.size())) return true;
        if (written > 0) TakeBack(written);
        return false;
    }
}

void TLogFile::TakeBack(ssize_t written) {
    // The part of the line that fitted is cut off again, so that the file ends with its last
    // whole line and the next line does not continue the fragment. Only while the fragment is
    // still the file's end: what another program appended since is left alone.
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    struct stat status;
    if (end >= written && ::fstat(fd_, &status) == 0 && status.st_size == end) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, end - written);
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
            if (!written || !closed) WarnBox(LogWriteFailureText);
        }
        form.LogBusy = false;
    }
}
