// The real program recording WAV files as a user leaves it: in step with its captures while it
// grabs the sound card unattended (offscreen), and during a replay opened through its own file
// dialog on a real display (an Xvfb the test starts, keys and clicks sent by xdotool), ended by
// its Exit button or by SIGTERM. Every file it leaves must have a header that states its data.

#include "HungFolder.h"
#include "ProcessGroup.h"
#include "ProgramRun.h"
#include "ProgramWavFiles.h"
#include "SmallDisk.h"
#include "SoundRig.h"
#include "WaitBounds.h"
#include "XdoTool.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sound card chosen, the command listener on a port the system picks (the default one may
// be taken by another program on the machine, and on a real display its warning would be a
// box); `more` adds its lines. With
// `autoRun`, acquisition starts at once and a recording asks for no split size.
std::string Settings(int device, bool autoRun, const std::string& more) {
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=" << autoRun << "\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=5\nSpeed=2\nFRange=0\nVMId=800\nPortNumIn=0\n"
        << more;
    return ini.str();
}

// An unattended grabber with synchronised WAV saving: it captures every three seconds (PNG
// unless told), and each capture begins the next WAV file.
std::string SyncSettings(const std::string& prefix, int imgType = 2, bool locked = false,
                         int interval = 3) {
    return "CaptSet=1\nAutoCapt=1\nAutoSync=1\nCaptInt=" + std::to_string(interval) +
           "\nImgType=" + std::to_string(imgType) + "\nSeqLocked=" + std::to_string(locked) +
           "\nCaptFile=" + prefix + "\n";
}

// Bytes of one second of the recordings' audio (6000 16-bit samples).
constexpr std::uintmax_t SecondOfAudio = 12000;

class ProgramWavRecording : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<TSoundRig>(
            TRigOptions{48000, {{InputA, ToneSamples(800, 180)}}, {}, true});
        ASSERT_EQ(Pa_Initialize(), paNoError);
        device = DeviceIndex(InputA);
        EndPortAudio();
        ASSERT_GE(device, 0);
    }
    std::unique_ptr<TSoundRig> rig;
    int device = -1;
};

TEST_F(ProgramWavRecording, EachSynchronisedFileIsNamedLikeItsCaptureAndNoneIsWrittenAgain) {
    TProgramRun run(ProgramExecutable());
    run.WriteFile("ToviV2_LastUsed.ini",
                  Settings(device, true, SyncSettings((run.Folder() / "grab").string())));
    run.Start();

    // The size of each file as it grows: a file that a later capture began again would shrink.
    std::map<std::string, std::uintmax_t> largest;
    std::map<std::string, std::string> shrunk;
    auto look = [&] {
        for (const auto& [name, file] : WavFiles(run.Folder())) {
            if (file.size < largest[name] && !shrunk.contains(name))
                shrunk[name] = "from " + std::to_string(largest[name]) + " to " +
                               std::to_string(file.size) + " bytes";
            largest[name] = std::max(largest[name], file.size);
        }
    };
    // Five captures, three seconds apart; the fifth begins grab0004.wav.
    const bool fifth = WaitFor(
        [&] {
            look();
            return largest["grab0004.wav"] > 44 || !run.Running();
        },
        Scaled(90s));
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    EXPECT_TRUE(fifth) << "no WAV file of the fifth capture";
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    look();

    EXPECT_TRUE(shrunk.empty()) << "a file was written again: " << shrunk.begin()->first << " "
                                << shrunk.begin()->second;
    const auto files = WavFiles(run.Folder());
    for (const auto& [name, file] : files) {
        ExpectHeaderStatesItsData(file);
        EXPECT_TRUE(run.Exists(fs::path(name).replace_extension(".png")))
            << name << " is named like no capture";
    }
    // The first interval's audio is kept: each file but the last holds its capture's interval
    // (three seconds of 6000 16-bit samples, the slack for a busy machine).
    for (int k = 0; k < 4; ++k) {
        const std::string name = "grab000" + std::to_string(k) + ".wav";
        SCOPED_TRACE(name);
        ASSERT_TRUE(files.contains(name));
        EXPECT_GE(files.at(name).data, 12000u);
    }
}

// ---- what an earlier run left ----

// A grabber restarted over the folder of its last run: the second run's captures take names
// whose WAV files the first run wrote (the picture type changed, so the capture numbers begin at
// 0 again; or the name locked). Not a byte of the first run's files changes, and the second
// run's audio is in files of its own, named after its captures with "-1" added.
struct TRestartCase {
    const char* name;
    int firstType, secondType;
    bool locked;
};

void PrintTo(const TRestartCase& c, std::ostream* out) {
    *out << c.name;
}

std::string CaptureExtension(int imgType) {
    return imgType == 0 ? ".jpg" : ".png";
}

class ProgramRestart : public ProgramWavRecording,
                       public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(ProgramRestart, KeepsEveryByteOfTheFirstRunsWavFiles) {
    const TRestartCase& c = GetParam();
    TProgramRun run(ProgramExecutable());
    const std::string prefix = (run.Folder() / "grab").string();
    // Each run: three captures, the third's file begun (a locked name's one file having taken
    // two intervals' audio), then the service manager's SIGTERM.
    auto runOnce = [&](int imgType, const std::string& thirdFile) {
        run.WriteFile("ToviV2_LastUsed.ini",
                      Settings(device, true, SyncSettings(prefix, imgType, c.locked)));
        run.Start();
        const std::uintmax_t enough = 44 + (c.locked ? 2 * 3 * 12000 : 0);
        const bool third = WaitFor(
            [&] { return WavFiles(run.Folder())[thirdFile].size > enough || !run.Running(); },
            Scaled(90s));
        ASSERT_TRUE(run.Running()) << run.ErrorOutput();
        EXPECT_TRUE(third) << "no audio in " << thirdFile;
        run.Signal(SIGTERM);
        ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
        EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    };
    const std::string capture = c.locked ? "grab" : "grab0002";
    runOnce(c.firstType, capture + ".wav");
    if (HasFatalFailure()) return;
    const auto first = WavFiles(run.Folder());
    ASSERT_TRUE(first.contains(capture + ".wav"));
    runOnce(c.secondType, capture + "-1.wav");
    if (HasFatalFailure()) return;

    const auto both = WavFiles(run.Folder());
    for (const auto& [name, file] : first) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(both.contains(name)) << "removed";
        EXPECT_TRUE(both.at(name).bytes == file.bytes) << "written again by the second run";
    }
    const std::string second = CaptureExtension(c.secondType);
    std::uint32_t recorded = 0;
    for (const auto& [name, file] : both) {
        if (first.contains(name)) continue;
        SCOPED_TRACE(name);
        ExpectHeaderStatesItsData(file);
        recorded += file.data;
        // Named after a capture of the second run.
        ASSERT_TRUE(name.ends_with("-1.wav"));
        EXPECT_TRUE(run.Exists(name.substr(0, name.size() - 6) + second));
    }
    EXPECT_GE(recorded, 2 * 12000u) << "the second run's audio";
    if (c.locked) {
        EXPECT_EQ(both.size(), 2u) << "grab.wav and grab-1.wav";
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramWavRecording, ProgramRestart,
                         ::testing::Values(TRestartCase{"NumberedPngThenJpeg", 2, 0, false},
                                           TRestartCase{"Locked", 2, 2, true}),
                         [](const ::testing::TestParamInfo<TRestartCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- a disk that fills up ----

// Checks that every line of a CSV log is whole and the log ends with one; the number of lines.
std::size_t ExpectWholeLogLines(const std::string& text) {
    std::size_t start = 0, count = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        ++count;
        // date ,time,start,bin width,points, levels...
        const auto fields = std::count(line.begin(), line.end(), ',') + 1;
        std::vector<std::string> head;
        std::stringstream in(line);
        for (std::string field; head.size() < 5 && std::getline(in, field, ',');)
            head.push_back(field);
        EXPECT_EQ(head.size(), 5u) << "line " << count << ": " << line.substr(0, 80);
        if (head.size() == 5) {
            EXPECT_EQ(fields, 5 + std::stol(head[4])) << "line " << count;
        }
    }
    EXPECT_EQ(start, text.size()) << "the log ends with a whole line";
    return count;
}

// The grabber's folder on a small disk of its own that fills up while it records in step with
// its captures and logs a spectrum line every two seconds, and then has room again. Every WAV
// file left states its own length, and every line of the log is whole: the log goes on after
// the disk is freed without a torn line in it.
TEST_F(ProgramWavRecording, ADiskThatFillsLeavesEveryWavFileAndLogLineWhole) {
    TSmallDisk disk(512 * 1024);
    if (!disk.Available())
        GTEST_SKIP() << disk.Missing()
                     << " (the recorder's and the log's tests under a file-size limit show the "
                        "same on every machine)";
    const fs::path filler = disk.Folder() / "filler";
    std::ofstream(filler, std::ios::binary) << std::string(256 * 1024, 'f');
    const std::string csv = (disk.Folder() / "tovilog.csv").string();
    TProgramRun run(ProgramExecutable());
    run.WriteFile("ToviV2_LastUsed.ini",
                  Settings(device, true,
                           SyncSettings((disk.Folder() / "grab").string()) +
                               "LogSetup=1\nAutoStartLog=1\nLogFileIntv=2\nLogFileName=" + csv +
                               "\n"));
    run.Start();

    // Headless, the two warnings are written to the standard error stream.
    auto warned = [&](const char* text) {
        return run.ErrorOutput().find(text) != std::string::npos;
    };
    const bool full = WaitFor(
        [&] {
            return (warned("Errors occurred while writing WAV file") &&
                    warned("Error while writing the log file...")) ||
                   !run.Running();
        },
        Scaled(120s));
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    ASSERT_TRUE(full) << "the disk did not fill: " << run.ErrorOutput();

    // Room again: the log goes on.
    const auto lines = [&] {
        const std::string text = ReadTextFile(csv);
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto linesWhenFull = lines();
    fs::remove(filler);
    EXPECT_TRUE(
        WaitFor([&] { return lines() >= linesWhenFull + 3 || !run.Running(); }, Scaled(60s)))
        << "no lines after the disk was freed";
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();

    // The file being written when the disk filled is among them, cut to its whole blocks.
    const auto wavs = WavFiles(disk.Folder());
    EXPECT_FALSE(wavs.empty());
    for (const auto& [name, file] : wavs)
        ExpectHeaderStatesItsData(file);

    EXPECT_GT(ExpectWholeLogLines(ReadTextFile(csv)), std::size_t(linesWhenFull));
}

// ---- a file-size limit ----

// The grabber under a service manager's file-size limit (LimitFSIZE=), which is a disk that is
// full for each file as it reaches the limit: its captures (BMP, far larger than the limit), the
// WAV file begun at a capture and the log each meet it in turn. The program runs on with the
// warnings a full disk gives, leaves every file whole (no temporary file of a capture, each WAV
// header stating its length, the log ending with a whole line), and SIGTERM ends it with its
// settings saved.
TEST_F(ProgramWavRecording, AFileSizeLimitFailsWritesAsAFullDiskDoesAndTheProgramRunsOn) {
    TProgramRun run(ProgramExecutable());
    const std::string csv = (run.Folder() / "tovilog.csv").string();
    run.WriteFile("ToviV2_LastUsed.ini",
                  Settings(device, true,
                           SyncSettings((run.Folder() / "grab").string(), 1, true) +
                               "LogSetup=1\nAutoStartLog=1\nLogFileIntv=1\nLogFileName=" + csv +
                               "\n"));
    // A WAV file takes 12,000 bytes a second, so it meets the limit before the next capture.
    run.LimitFileSize(30000);
    run.Start();

    auto warned = [&](const char* text) {
        return run.ErrorOutput().find(text) != std::string::npos;
    };
    const char* const warnings[] = {"The capture was not saved", "File too large",
                                    "Errors occurred while writing WAV file",
                                    "Error while writing the log file..."};
    const bool all = WaitFor(
        [&] {
            return std::all_of(std::begin(warnings), std::end(warnings), warned) || !run.Running();
        },
        Scaled(90s));
    ASSERT_TRUE(run.Running()) << "ended by signal " << run.TermSignal() << "\n"
                               << run.ErrorOutput();
    EXPECT_TRUE(all) << run.ErrorOutput();
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();

    for (const auto& entry : fs::directory_iterator(run.Folder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path().filename() << " was left";
    const auto wavs = WavFiles(run.Folder());
    EXPECT_TRUE(wavs.contains("grab.wav"));
    for (const auto& [name, file] : wavs) {
        ExpectHeaderStatesItsData(file);
        EXPECT_LE(file.size, 30000u) << name;
    }
    EXPECT_GE(ExpectWholeLogLines(ReadTextFile(csv)), 1u);

    // The settings the exit saved replace the file written for the start, which lacked most keys.
    const fs::path settings = run.Folder() / "ToviV2_LastUsed.ini";
    EXPECT_NE(run.ReadFile(settings.filename()).find("Utime="), std::string::npos)
        << "\"LastUsed\" was not saved";
    EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// ---- a grabber killed outright ----

// SIGKILL (as a crash or a power cut) gives the grabber no chance to close its WAV file: the
// file being written states in its header all but its last moment, so that ordinary WAV readers
// take it; the files closed before it state all they hold. Numbered files, a capture every six
// seconds; and the one file of a locked name, which takes the whole run's audio.
class ProgramKilled : public ProgramWavRecording, public ::testing::WithParamInterface<bool> {};

TEST_P(ProgramKilled, EveryWavFileStatesAllButItsLastMoment) {
    const bool locked = GetParam();
    TProgramRun run(ProgramExecutable());
    run.WriteFile(
        "ToviV2_LastUsed.ini",
        Settings(device, true, SyncSettings((run.Folder() / "grab").string(), 2, locked, 6)));
    run.Start();
    const std::string open = locked ? "grab.wav" : "grab0001.wav";
    const std::uintmax_t audio = (locked ? 15 : 4) * SecondOfAudio;
    ASSERT_TRUE(
        WaitFor([&] { return WavFiles(run.Folder())[open].size > 44 + audio || !run.Running(); },
                Scaled(90s)))
        << "no audio in " << open;
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    run.Signal(SIGKILL);
    ASSERT_TRUE(run.WaitExit(Scaled(30s)));
    EXPECT_EQ(run.TermSignal(), SIGKILL);

    const auto files = WavFiles(run.Folder());
    ASSERT_TRUE(files.contains(open));
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        ASSERT_GE(file.size, 44u);
        const std::uintmax_t samples = file.size - 44;
        EXPECT_EQ(file.riff, file.data + 36);
        EXPECT_LE(file.data, samples);
        EXPECT_LE(samples - std::min<std::uintmax_t>(file.data, samples), 10 * SecondOfAudio)
            << "more than 10 s of audio the header does not state";
        if (samples >= 2 * SecondOfAudio) {
            EXPECT_GT(file.data, 0u) << "a header that states nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramWavRecording, ProgramKilled, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithALockedName" : "WithNumberedFiles";
                         });

// ---- a folder that stops answering ----

// The grabber records in step with its captures into a network folder whose server goes away
// for good. The processing thread's write into the WAV file does not return; the next capture,
// which begins the next file, must first end the one being written, and the service manager's
// SIGTERM comes meanwhile. Nothing waits for the stuck write without bound: the program ends
// within its bound of 30 s with status 1, naming the thread it left behind, its settings saved.
// The file it left open states in its header what it held a moment before.
class ProgramHungFolder : public ProgramWavRecording,
                          public ::testing::WithParamInterface<THangKind> {};

TEST_P(ProgramHungFolder, TheGrabberEndsWithinItsBoundNamingTheStuckThread) {
    THungFolder hung(GetParam());
    if (!hung.Available())
        GTEST_SKIP() << hung.Missing() << " (the same runs with a preloaded library)";
    TProgramRun run(ProgramExecutable());
    const std::string settings = Settings(device, true, SyncSettings(hung / "grab"));
    run.WriteFile("ToviV2_LastUsed.ini", settings);
    run.Start({}, hung.Environment());
    // A second of the second capture's file: that capture's picture was saved long before.
    ASSERT_TRUE(WaitFor(
        [&] {
            return WavFiles(hung.Folder())["grab0001.wav"].size > 44 + SecondOfAudio ||
                   !run.Running();
        },
        Scaled(60s)))
        << run.ErrorOutput();
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();

    // From here on the test reads nothing of the folder: its own reads would wait as well.
    hung.Hang();
    ASSERT_TRUE(WaitFor([&] { return hung.Seen("blocked write", ".wav") > 0 || !run.Running(); },
                        Scaled(30s)))
        << "the recording's write did not reach the folder";
    // The next capture lists the folder for its number, then ends the file being written.
    const std::size_t listings = hung.Seen("readdir");
    ASSERT_TRUE(
        WaitFor([&] { return hung.Seen("readdir") > listings || !run.Running(); }, Scaled(30s)))
        << "no capture came";
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(60s)))
        << "the program did not end within its bound after SIGTERM";
    EXPECT_EQ(run.TermSignal(), 0);
    EXPECT_EQ(run.ExitStatus(), 1) << run.ErrorOutput();
    EXPECT_NE(run.ErrorOutput().find("ToviV2: the processing thread did not end within 30 "
                                     "seconds; the program ends without it\n"),
              std::string::npos)
        << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());
    EXPECT_NE(run.ReadFile("ToviV2_LastUsed.ini"), settings) << "the exit saved no settings";

    hung.Answer();
    const auto files = WavFiles(hung.Folder());
    ASSERT_TRUE(files.contains("grab0001.wav"));
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file.riff, file.data + 36);
        EXPECT_LE(file.data + 44, file.size);
        EXPECT_GT(file.data, 0u);
    }
    ExpectHeaderStatesItsData(files.at("grab0000.wav"));
}

INSTANTIATE_TEST_SUITE_P(ProgramWavRecording, ProgramHungFolder,
                         ::testing::Values(THangKind::Fuse, THangKind::Shim),
                         [](const ::testing::TestParamInfo<THangKind>& info) {
                             return HangKindName(info.param);
                         });

// ---- a replay on a real display ----

// Runs xdotool on the test's display.
std::optional<std::string> XdoTool(const TXvfbDisplay& x, const std::string& arguments) {
    return ::XdoTool(x.Name(), arguments);
}

std::optional<std::string> WaitForWindow(const TXvfbDisplay& x, const std::string& title) {
    return ::WaitForWindow(x.Name(), title);
}

// 6000 S/s, 16-bit: a replay file of a tone, `seconds` long.
std::string ToneWav(double seconds) {
    const int samples = int(seconds * 6000);
    std::string b = "RIFF";
    auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b += char(v >> (8 * k));
    };
    auto put16 = [&](std::uint16_t v) {
        b += char(v);
        b += char(v >> 8);
    };
    put32(36 + 2 * samples);
    b += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(6000);
    put32(12000);
    put16(2);
    put16(16);
    b += "data";
    put32(2 * samples);
    for (int k = 0; k < samples; ++k)
        put16(std::uint16_t(std::int16_t(std::lround(3000 * std::sin(2 * M_PI * 800 * k / 6000)))));
    return b;
}

enum class TEnding { ExitButton, Sigterm };

// Where the "Rec" key is, down from the window's top: at 19 in its client area, under the menu
// bar.
constexpr int RecKeyY = 52;

void PrintTo(TEnding ending, std::ostream* out) {
    *out << (ending == TEnding::ExitButton ? "Exit" : "SIGTERM");
}

class ProgramReplayRecording : public ProgramWavRecording,
                               public ::testing::WithParamInterface<TEnding> {};

TEST_P(ProgramReplayRecording, EndsWithTheRecordingClosed) {
    TXvfbDisplay x(2048, 1200);
    if (!x.Available()) GTEST_SKIP() << "no real display: " << x.Missing();
    TProgramRun run(ProgramExecutable());
    // The card is never started: the replay is all this test needs of acquisition, and a card
    // stream stopped on a busy machine could end the program with an error of its own.
    run.WriteFile("ToviV2_LastUsed.ini", Settings(device, false, ""));
    const std::string replay = (run.Folder() / "beacon.wav").string();
    const std::string copy = (run.Folder() / "copy.wav").string();
    run.WriteFile("beacon.wav", ToneWav(120));
    // The file dialogs keep their history in the run's folder, not in the user's.
    run.Start({"-platform", "xcb"},
              {{"DISPLAY", x.Name()}, {"XDG_CONFIG_HOME", run.Folder().string()}});

    const auto window = WaitForWindow(x, "^Tovi V2 - build");
    ASSERT_TRUE(window) << run.ErrorOutput();
    const std::string main = *window;
    // Each file chosen in the program's own dialog: the replay through Select Input, Open Wave
    // File (Ctrl+O), the recording through the "Rec" button.
    auto choose = [&](const std::string& title, const std::string& path) {
        const auto dialog = WaitForWindow(x, "^" + title + "$");
        return dialog &&
               XdoTool(x, "windowfocus --sync " + *dialog + " type --delay 20 '" + path + "'") &&
               XdoTool(x, "key Return");
    };
    ASSERT_TRUE(XdoTool(x, "windowfocus --sync " + main + " key ctrl+o"));
    ASSERT_TRUE(choose("Open", replay)) << run.ErrorOutput();
    ASSERT_TRUE(WaitForWindow(x, "Reading from")) << run.ErrorOutput();
    ASSERT_TRUE(
        XdoTool(x, "mousemove --window " + main + " 30 " + std::to_string(RecKeyY) + " click 1"));
    ASSERT_TRUE(choose("Save As", copy)) << run.ErrorOutput();
    // Without AutoRun the recording asks for a split size; Cancel records one whole file.
    const auto split = WaitForWindow(x, "^Tovi V2$");
    ASSERT_TRUE(split) << run.ErrorOutput();
    ASSERT_TRUE(XdoTool(x, "windowfocus --sync " + *split + " key Escape"));

    ASSERT_TRUE(WaitFor(
        [&] { return WavFiles(run.Folder())["copy.wav"].size > 44 + 4096 || !run.Running(); },
        Scaled(60s)));
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    if (GetParam() == TEnding::ExitButton) {
        // The Exit key sits at (1128, 548) of the window's client area, under the menu bar; the
        // screen is wide enough for the window where it is placed by default.
        ASSERT_TRUE(XdoTool(x, "mousemove --window " + main + " 1150 580 click 1"));
    } else {
        run.Signal(SIGTERM);
    }
    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());

    const TWavFile recording = WavFiles(run.Folder())["copy.wav"];
    ExpectHeaderStatesItsData(recording);
    EXPECT_GT(recording.data, 4096u);
}

INSTANTIATE_TEST_SUITE_P(ProgramWavRecording, ProgramReplayRecording,
                         ::testing::Values(TEnding::ExitButton, TEnding::Sigterm),
                         [](const ::testing::TestParamInfo<TEnding>& info) {
                             return std::string(info.param == TEnding::ExitButton
                                                    ? "ByItsExitButton"
                                                    : "BySigterm");
                         });

} // namespace
