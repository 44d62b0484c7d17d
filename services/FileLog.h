#pragma once
// The CSV file log: the thread TDoFileLog appends one spectrum line to the file LogFileName each
// time LogEvent wakes it while FileLogOn is set. The file is opened and closed around every
// line, so other programs may read (or move) it between lines.

#include "Classes.h"
#include "SpectrumLine.h"

#include <string>
#include <string_view>
#include <sys/types.h>

// The warning of a line that could not be written, also given by a start that finds a file it
// could not write to.
inline constexpr const char* LogWriteFailureText = "Error while writing the log file...";

// One side's handle of the log file. The file-log thread and the GUI thread (the start command's
// trial, the stop, the setup dialog's OK) each hold their own, so that a close by one never
// closes the file the other is writing.
class TLogFile {
public:
    TLogFile() = default;
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;
    ~TLogFile() { CloseLogFile(); }

    // Opens the file for appending, creating it (empty) when it does not exist. A file that
    // cannot be created gives the box "Unable to create the log file..." (CreateFailureShown
    // then says so); one that exists but cannot be opened gives no message, and neither does
    // anything at the name that is not a regular file (a folder, a named pipe, a device), which
    // is refused without waiting. True when the file is open.
    bool OpenLogFile(const std::string& name);
    // The last OpenLogFile failed and has said why in its box.
    bool CreateFailureShown() const { return createFailureShown_; }
    // Clears NewLogData, then appends the line's bytes at the file's end in one write. True when
    // every byte was written (false also when no file is open). A line written short (a full
    // disk) is taken back, so the file still ends with its last whole line.
    bool WriteLogLine(std::string_view line);
    // Closes the file when one is open; false when the system reports a failure, which can be
    // the first report of data that never reached the disk.
    bool CloseLogFile();
    bool IsOpen() const { return fd_ >= 0; }

private:
    void TakeBack(ssize_t written);

    int fd_ = -1;
    bool createFailureShown_ = false;
};

// The file-log thread. Made by the main window's constructor, it starts at once and waits on
// LogEvent; it serves until Stop (the program's end).
class TDoFileLog final : public TThread {
public:
    // Resets LogEvent and clears NewLogData, then starts the thread. The clock is the line's
    // (tests give one of their own).
    explicit TDoFileLog(TLineClock clock = ReadLineClock);
    // Stops the thread and waits for it.
    ~TDoFileLog() override;

    // Asks the thread to end and wakes it; a line in hand is finished first.
    void Stop();

protected:
    void Execute() override;

private:
    TSpectrumLineBuilder builder_;
    TLogFile file_;
    std::string line_;
};
