#include "FileLog.h"
#include "SpectrumStep.h"
#include "TempFolder.h"

#include "Dialogs.h"
#include "support/ExpectBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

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

TEST_F(LogFile, AFullFileSystemFailsTheWrite) {
    // /dev/full takes the open and refuses every byte with "no space left on the device".
    ASSERT_TRUE(file.OpenLogFile("/dev/full"));
    EXPECT_FALSE(file.WriteLogLine("line\r\n"));
    file.CloseLogFile();
    EXPECT_TRUE(boxes.Shown().empty());
}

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
