#include "FileLog.h"
#include "SpectrumStep.h"
#include "TempFolder.h"

#include "Dialogs.h"
#include "support/ExpectBox.h"
#include "support/FillingDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string CreateFailure =
    "Unable to create the log file...\n\nEither directory invalid, or lack of permissions";
const std::string WriteFailure = "Error while writing the log file...";

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        MsgOwner = FakeMainWindow();
    }
    void TearDown() override { MsgOwner = nullptr; }

    TRecordingMainForm form;
    TempFolder folder;
    MessageBoxScript boxes;
    TLogFile file;
};

TEST_F(LogFile, AMissingFileIsCreatedEmptyAndLinesAreAppended) {
    const std::string name = folder / "tovilog.csv";
    ASSERT_TRUE(file.OpenLogFile(name));
    EXPECT_TRUE(file.CloseLogFile());
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(ReadWhole(name), "");

    NewLogData = true;
    ASSERT_TRUE(file.OpenLogFile(name));
    EXPECT_TRUE(file.WriteLogLine("first\r\n"));
    EXPECT_FALSE(NewLogData);
    EXPECT_TRUE(file.CloseLogFile());
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.OpenLogFile(name));
    EXPECT_TRUE(file.WriteLogLine("second\r\n"));
    EXPECT_TRUE(file.CloseLogFile());
    EXPECT_EQ(ReadWhole(name), "first\r\nsecond\r\n");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LogFile, EachLineGoesToTheEndAsItIsAtThatMoment) {
    const std::string name = folder / "shared.csv";
    std::ofstream(name, std::ios::binary) << "old\r\n";
    ASSERT_TRUE(file.OpenLogFile(name));
    // Another program appends while our file is open.
    std::ofstream(name, std::ios::binary | std::ios::app) << "theirs\r\n";
    EXPECT_TRUE(file.WriteLogLine("ours\r\n"));
    EXPECT_TRUE(file.CloseLogFile());
    EXPECT_EQ(ReadWhole(name), "old\r\ntheirs\r\nours\r\n");
}

TEST_F(LogFile, AFileThatCannotBeCreatedIsReportedAndWritesFail) {
    const std::string name = folder / "no-such-folder/tovilog.csv";
    EXPECT_FALSE(file.OpenLogFile(name));
    ExpectOneBox(boxes, CreateFailure, "  Tovi", MB_OK | MB_ICONERROR, FakeMainWindow());
    NewLogData = true;
    EXPECT_FALSE(file.WriteLogLine("line\r\n"));
    EXPECT_FALSE(NewLogData); // cleared whatever the write gives
    EXPECT_TRUE(file.CloseLogFile());
}

TEST_F(LogFile, OnlyARegularFileIsALogAndNothingElseHoldsTheWriter) {
    // A named pipe at the name would take lines until its buffer is full and then hold the
    // log's thread in a write for good; a device is no log either.
    const std::string pipe = folder / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool withReader; // another program reads the pipe (and stops reading)
    };
    const Case cases[] = {{pipe, false},
                          {pipe, true},
                          {"/dev/null", false},
                          {"/dev/full", false},
                          {folder / "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.withReader ? " with a reader" : ""));
        int reader = c.withReader ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        std::atomic<bool> done{false};
        bool opened = true, written = true;
        std::thread writer([&] {
            TLogFile log;
            opened = log.OpenLogFile(c.name);
            written = log.WriteLogLine(std::string(100000, 'x') + "\r\n");
            done = true;
        });
        const bool returned = PumpUntil([&] { return done.load(); }, 10000);
        // A writer held by the pipe is let go by reading what it wrote, so the test can end.
        if (!returned && reader < 0)
            reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char drain[65536];
        while (!done && reader >= 0)
            if (::read(reader, drain, sizeof drain) <= 0) CheckSynchronize(5);
        writer.join();
        if (reader >= 0) ::close(reader);
        EXPECT_TRUE(returned) << "the writer was held";
        EXPECT_FALSE(opened);
        EXPECT_FALSE(written);
        EXPECT_TRUE(boxes.Shown().empty()) << "no message from the open";
    }
}

// Lines of the spectrum line's form with n points: 5 + n fields.
std::string CsvLine(int k, int n) {
    std::string line = "07/03/2026 ,14:05:" + std::to_string(10 + k % 50) +
                       ":250,1000.000,0.366211," + std::to_string(n) + ", ";
    for (int i = 0; i < n; ++i)
        line += std::to_string(-100 - (k + i) % 50) + ".125,";
    line.back() = '\r';
    return line + "\n";
}

class LogOnAFullDisk : public LogFile, public ::testing::WithParamInterface<TDiskKind> {};

TEST_P(LogOnAFullDisk, ALineThatDidNotFitIsTakenBackSoTheLogStaysWhole) {
    TFillingDisk disk(GetParam(), 32 * 1024);
    if (!disk.Available()) GTEST_SKIP() << disk.Missing();
    const std::string name = disk / "tovilog.csv";
    // Each line opened, written and closed as the log's thread does; lines of different lengths,
    // so that now a long one does not fit and now a short one still does.
    std::string expected;
    int failed = 0, k = 0;
    auto writeLines = [&](int count) {
        for (int i = 0; i < count; ++i, ++k) {
            const std::string line = CsvLine(k, 60 + (k * 37) % 120);
            ASSERT_TRUE(file.OpenLogFile(name));
            const bool written = file.WriteLogLine(line);
            const bool closed = file.CloseLogFile();
            if (written && closed)
                expected += line;
            else
                ++failed;
        }
    };
    writeLines(80);
    EXPECT_GE(failed, 40) << "the disk filled";
    const int failedWhileFull = failed;
    disk.MakeRoom(32 * 1024); // a file deleted: lines are written again
    writeLines(10);
    EXPECT_EQ(failed, failedWhileFull) << "every line fits again";

    const std::string text = ReadWhole(name);
    EXPECT_EQ(text, expected) << "exactly the lines written whole, in their order";
    // And the file reads as CSV: every line has the fields its point count gives.
    std::size_t start = 0, lines = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        const auto fields = std::count(line.begin(), line.end(), ',') + 1;
        const int points = std::stoi(line.substr(line.find(",1000.000,0.366211,") + 19));
        ASSERT_EQ(fields, 5 + points) << "line " << lines + 1;
        ++lines;
    }
    EXPECT_EQ(start, text.size()) << "the file ends with a whole line";
    EXPECT_GT(lines, 10u);
    EXPECT_TRUE(boxes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(LogFile, LogOnAFullDisk,
                         ::testing::Values(TDiskKind::SmallDisk, TDiskKind::FileSizeLimit),
                         [](const ::testing::TestParamInfo<TDiskKind>& info) {
                             return std::string(DiskKindName(info.param));
                         });

// The file-log thread over real spectra: each line is the one the builder makes of the step's
// newest line, at the clock the thread read.
class FileLogThread : public SpectrumStep {
protected:
    void SetUp() override {
        SpectrumStep::SetUp();
        ASSERT_FALSE(folder.Path().empty());
        MsgOwner = FakeMainWindow();
        form.LogFileName = folder / "tovilog.csv";
        form.LogFileIntv = 0;
        form.FileLogOn = true;
        form.LogBusy = false;
    }
    void TearDown() override {
        MsgOwner = nullptr;
        SpectrumStep::TearDown();
    }

    // A clock that gives a new millisecond at each reading.
    TLineClock Clock() {
        return [this](bool) {
            SYSTEMTIME t{};
            t.wYear = 2026;
            t.wMonth = 3;
            t.wDay = 7;
            t.wHour = 14;
            t.wMilliseconds = static_cast<WORD>(++clockReads);
            return t;
        };
    }
    // The line the newest spectrum gives at the clock's next reading.
    std::string ExpectedLine(int reading) {
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 3;
        t.wDay = 7;
        t.wHour = 14;
        t.wMilliseconds = static_cast<WORD>(reading);
        std::string text;
        std::lock_guard lock(form.SpectrumLock);
        AppendSpectrumLine(text, t, NewestLine);
        return text;
    }
    // The number of lines in the log file.
    int Lines() const {
        const std::string text = ReadWhole(form.LogFileName);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    // Waits until the thread has read the clock `reading` times and has finished that line.
    bool LineDone(int reading) {
        return PumpUntil([&] { return clockReads >= reading && !form.LogBusy; });
    }

    std::atomic<int> clockReads{0};
    TempFolder folder;
    MessageBoxScript boxes;
};

TEST_F(FileLogThread, WithIntervalZeroEverySpectrumAddsItsLine) {
    TDoFileLog log(Clock());
    std::string expected;
    for (int bin : {10, 12, 20}) {
        const int next = clockReads + 1; // read before the step wakes the thread
        Step(bin);
        ASSERT_TRUE(LineDone(next));
        expected += ExpectedLine(clockReads);
        ASSERT_EQ(ReadWhole(form.LogFileName), expected);
    }
    EXPECT_FALSE(NewLogData);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(FileLogThread, AnIntervalAboveZeroWritesOnlyWhenTheTickScheduleSignals) {
    form.LogFileIntv = 10;
    // The steps leave LogEvent alone (no thread consumes it yet).
    Step(10);
    Step(11);
    EXPECT_EQ(WaitForSingleObject(form.LogEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    TDoFileLog log(Clock());
    EXPECT_FALSE(NewLogData); // cleared by the thread's constructor
    NewLogData = true;
    SetEvent(form.LogEvent); // as the tick handler does when the interval has passed
    ASSERT_TRUE(LineDone(1));
    EXPECT_EQ(ReadWhole(form.LogFileName), ExpectedLine(1));
}

TEST_F(FileLogThread, EqualLinesAreWrittenOnce) {
    TDoFileLog log([this](bool) {
        ++clockReads;
        return SYSTEMTIME{2026, 3, 6, 7, 14, 5, 9, 250};
    });
    Step(10);
    ASSERT_TRUE(LineDone(1));
    SetEvent(form.LogEvent); // the same spectrum at the same millisecond
    ASSERT_TRUE(LineDone(2));
    EXPECT_EQ(Lines(), 1);
}

TEST_F(FileLogThread, AWriteFailureWarnsAndTheLogGoesOn) {
    const std::filesystem::path sub = folder.Path() / "logs";
    std::filesystem::create_directory(sub);
    form.LogFileName = (sub / "tovilog.csv").string();
    TDoFileLog log(Clock());
    Step(10);
    ASSERT_TRUE(LineDone(1));
    ASSERT_EQ(Lines(), 1);

    // The folder is removed (a disk unplugged): the file cannot be created again.
    std::filesystem::remove_all(sub);
    Step(11);
    ASSERT_TRUE(LineDone(2));
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, CreateFailure);
    EXPECT_EQ(shown[1].text, WriteFailure);
    EXPECT_EQ(shown[1].caption, "Tovi V2");
    EXPECT_EQ(shown[1].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(shown[1].owner, FakeMainWindow());
    EXPECT_TRUE(shown[1].inMainThread);

    // A full file system: the write fails, the log goes on.
    boxes.Clear();
    form.LogFileName = "/dev/full";
    Step(12);
    ASSERT_TRUE(LineDone(3));
    ExpectOneBox(boxes, WriteFailure, "Tovi V2", MB_OK | MB_ICONWARNING, FakeMainWindow());

    // The folder is back: lines are written again.
    std::filesystem::create_directory(sub);
    form.LogFileName = (sub / "tovilog.csv").string();
    Step(13);
    ASSERT_TRUE(LineDone(4));
    EXPECT_EQ(ReadWhole(form.LogFileName), ExpectedLine(4));
}

TEST_F(FileLogThread, ANamedPipeAtTheLogsNameWarnsAndNeverHoldsTheThread) {
    const std::string pipe = folder / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    form.LogFileName = pipe;
    TDoFileLog log(Clock());
    for (int k = 1; k <= 2; ++k) {
        boxes.Clear();
        Step(10 + k);
        ASSERT_TRUE(LineDone(k));
        ExpectOneBox(boxes, WriteFailure, "Tovi V2", MB_OK | MB_ICONWARNING, FakeMainWindow());
    }
    // Nothing went into the pipe.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST_F(FileLogThread, StopEndsTheThread) {
    TDoFileLog log(Clock());
    log.Stop();
    EXPECT_TRUE(PumpUntilFinished(log));
    // A wake-up after the end writes nothing.
    Step(10);
    EXPECT_EQ(clockReads, 0);
    EXPECT_FALSE(std::filesystem::exists(form.LogFileName));
}

} // namespace
