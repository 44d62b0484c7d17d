// The real program, started offscreen as an unattended grabber would be: its settings file
// beside it, its sound from the paced test sound card, ended with SIGTERM.

#include "ProgramRun.h"
#include "ProgramWavFiles.h"
#include "SoundRig.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A settings set that selects the device and, with autoRun, starts acquisition at once.
std::string Settings(int device, const std::string& name, bool autoRun) {
    std::ostringstream ini;
    ini << "[GenParms]\n"
        << "Version=V2_056\n"
        << "Sanity_Level=5\n"
        << "AutoRun=" << (autoRun ? 1 : 0) << "\n"
        << "InCardNameW=" << name << "\n"
        << "DevIdInvW=" << device << "\n"
        << "IBoxIdW=0\n"
        << "QRSMode=5\n"
        << "Speed=2\n"
        << "FRange=0\n"
        << "VMId=800\n";
    return ini.str();
}

class Program : public ::testing::Test {
protected:
    void StartRig() {
        rig = std::make_unique<TSoundRig>(
            TRigOptions{48000, {{InputA, ToneSamples(800, 120)}}, {}, true});
        ASSERT_EQ(Pa_Initialize(), paNoError);
        device = DeviceIndex(InputA);
        EndPortAudio();
        ASSERT_GE(device, 0);
    }
    std::unique_ptr<TSoundRig> rig;
    int device = -1;
};

TEST_F(Program, RunsFromItsSettingsAndEndsCleanlyOnSigterm) {
    StartRig();
    TProgramRun run(ProgramExecutable());
    run.WriteFile("ToviV2_LastUsed.ini", Settings(device, InputA, true));
    run.Start();
    // The stream opened: the program keeps the set "Wine" after every successful opening.
    ASSERT_TRUE(
        WaitFor([&] { return run.Exists("ToviV2_Wine.ini") || !run.Running(); }, Scaled(30s)))
        << run.ErrorOutput();
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    int threads = 0;
    WaitFor(
        [&] {
            threads = run.ThreadCount();
            return threads > 4 || !run.Running();
        },
        Scaled(30s));
    EXPECT_GT(threads, 4) << "timers, processing, capture, log and upload threads";
    // Acquiring, it runs on.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();

    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(30s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.TermSignal(), 0);
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive()) << "a process of the program outlived it";
    const std::string saved = run.ReadFile("ToviV2_LastUsed.ini");
    EXPECT_NE(saved.find("Version=V2_056"), std::string::npos) << saved;
    EXPECT_NE(saved.find("InCardNameW=" + InputA), std::string::npos) << saved;
    EXPECT_NE(saved.find("AutoRun=1"), std::string::npos) << saved;
}

// A grabber started without a screen whose settings choose no card it can open cannot go on:
// it ends at once with a status of its own (a service manager then shows it as failed and may
// start it again), the card question and the reason on stderr, its settings saved.
TEST_F(Program, WithoutItsDeviceAndNobodyToAskItEndsWithItsReason) {
    StartRig();
    struct Case {
        const char* what;
        std::string settings;
        std::string reason;
    };
    const Case cases[] = {
        {"its card is gone", Settings(device + 40, "A card that is gone", true),
         "ToviV2: cannot start: the sound card \"A card that is gone\" is not there, and "
         "without a screen none can be chosen (the settings set \"LastUsed\" names it)\n"},
        // Its number now belongs to another card, and no input bears its name.
        {"its number is another card's", Settings(device, "A card that is gone", true),
         "ToviV2: cannot start: the sound card \"A card that is gone\" is not there, and "
         "without a screen none can be chosen (the settings set \"LastUsed\" names it)\n"},
        // Kept aside as ".invalid" and replaced by the defaults, which choose no card.
        {"its settings are invalid", "[GenParms]\nVersion=V1_000\nSanity_Level=5\n",
         "ToviV2: cannot start: no sound card is chosen, and without a screen none can be "
         "chosen (the settings set \"LastUsed\" names it)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProgramRun run(ProgramExecutable());
        run.WriteFile("ToviV2_LastUsed.ini", c.settings);
        run.Start();
        ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "a headless start must not wait for a dialog";
        EXPECT_EQ(run.TermSignal(), 0);
        EXPECT_EQ(run.ExitStatus(), 2) << run.ErrorOutput();
        const std::string said = run.ErrorOutput();
        ASSERT_GE(said.size(), c.reason.size()) << said;
        EXPECT_EQ(said.substr(said.size() - c.reason.size()), c.reason) << said;
        EXPECT_NE(said.find("Tovi V2 - Audio Devices selection / Input Audio Device: answered "
                            "Cancel without a screen"),
                  std::string::npos)
            << said;
        EXPECT_FALSE(run.GroupAlive());
        EXPECT_NE(run.ReadFile("ToviV2_LastUsed.ini").find("Version=V2_056"), std::string::npos);
    }
}

// Device numbers shift whenever another card is plugged in. Without a screen nobody can choose
// the card again, so the one the settings name is taken by its name, and the program says so.
TEST_F(Program, WithoutAScreenARenumberedCardIsTakenByItsName) {
    StartRig();
    ASSERT_EQ(device, 0) << "the rig's input is expected first";
    for (const long long number : {2LL, 99LL, -3LL, 2147483647LL}) {
        SCOPED_TRACE(number);
        TProgramRun run(ProgramExecutable());
        run.WriteFile("ToviV2_LastUsed.ini", Settings(int(number), InputA, true) + "PortNumIn=0\n");
        run.Start();
        ASSERT_TRUE(
            WaitFor([&] { return run.Exists("ToviV2_Wine.ini") || !run.Running(); }, Scaled(30s)))
            << run.ErrorOutput();
        ASSERT_TRUE(run.Running()) << "the stream did not open: " << run.ErrorOutput();
        EXPECT_NE(run.ErrorOutput().find("ToviV2: the sound card \"" + InputA +
                                         "\" is device 0 now, not " + std::to_string(number) +
                                         ": taken by its name\n"),
                  std::string::npos)
            << run.ErrorOutput();
        EXPECT_EQ(run.ErrorOutput().find("answered Cancel"), std::string::npos)
            << "the card question was still asked: " << run.ErrorOutput();

        run.Signal(SIGTERM);
        ASSERT_TRUE(run.WaitExit(Scaled(30s))) << "the program did not end after SIGTERM";
        EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
        const std::string saved = run.ReadFile("ToviV2_LastUsed.ini");
        EXPECT_NE(saved.find("DevIdInvW=0\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("InCardNameW=" + InputA + "\n"), std::string::npos) << saved;
    }
}

// The lines of a CSV log that are not whole spectrum lines (a field count that disagrees with
// the point count the line gives), and whether the file ends with a whole line.
std::vector<std::string> BrokenLogLines(const std::string& log) {
    std::vector<std::string> broken;
    std::stringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');)
            fields.push_back(field);
        const bool counted = fields.size() >= 6 && !fields[4].empty() &&
                             fields[4].find_first_not_of("0123456789") == std::string::npos &&
                             fields.size() == 5 + std::stoul(fields[4]);
        if (!counted) broken.push_back(line.substr(0, 80));
    }
    if (!log.empty() && log.back() != '\n') broken.push_back("(no end of line at the end)");
    return broken;
}

// An unattended grabber whose sound input dies (the sound server crashes or is stopped): the
// program notices within the watch's ten seconds, says why, and ends with status 1 as a failure
// of the sound library ends it, its settings saved and its files whole. Nothing of the sound
// library's own teardown (which asserts once the JACK server has gone) takes the exit with it.
TEST_F(Program, ASoundInputThatDiesEndsTheProgramWithItsReason) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        StartRig();
        TProgramRun run(ProgramExecutable());
        const std::string log = (run.Folder() / "tovilog.csv").string();
        const std::string settings =
            Settings(device, InputA, true) + "PortNumIn=0\n" +
            "LogSetup=1\nAutoStartLog=1\nLogFileIntv=0\nLogFileName=" + log + "\n" +
            "CaptSet=1\nAutoCapt=1\nAutoSync=1\nCaptInt=3\nImgType=2\nCaptFile=" +
            (run.Folder() / "grab").string() + "\n";
        run.WriteFile("ToviV2_LastUsed.ini", settings);
        run.Start();
        // Grabbing: spectrum lines in the log, and a recording with sound in it.
        ASSERT_TRUE(WaitFor(
            [&] {
                bool recording = false;
                for (const auto& [name, file] : WavFiles(run.Folder()))
                    recording |= file.size > 44 + 6000;
                return (recording && !run.ReadFile("tovilog.csv").empty()) || !run.Running();
            },
            Scaled(60s)))
            << run.ErrorOutput();
        ASSERT_TRUE(run.Running()) << run.ErrorOutput();

        rig->KillServer(signal);
        ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not notice its input had died";
        const std::string said = run.ErrorOutput();
        EXPECT_EQ(run.TermSignal(), 0) << said;
        EXPECT_EQ(run.ExitStatus(), 1) << said;
        EXPECT_EQ(said.find("Assertion"), std::string::npos) << said;
        EXPECT_NE(said.find(std::string("[Tovi V2] ") + Pa_GetVersionText() +
                            "\n\nPortAudio error: Wait timed out\n\n\tTry to Restart Tovi\n"),
                  std::string::npos)
            << said;
        const std::string reason = "ToviV2: the sound input \"" + InputA +
                                   "\" delivered nothing for 10 seconds (PortAudio error: Wait "
                                   "timed out)\n";
        ASSERT_GE(said.size(), reason.size()) << said;
        EXPECT_EQ(said.substr(said.size() - reason.size()), reason) << said;
        EXPECT_FALSE(run.GroupAlive());

        const std::string saved = run.ReadFile("ToviV2_LastUsed.ini");
        EXPECT_NE(saved, settings) << "the exit saved no settings";
        EXPECT_NE(saved.find("Version=V2_056"), std::string::npos) << saved;
        const std::string lines = run.ReadFile("tovilog.csv");
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(BrokenLogLines(lines), std::vector<std::string>{});
        const auto recordings = WavFiles(run.Folder());
        EXPECT_FALSE(recordings.empty());
        for (const auto& [name, file] : recordings)
            ExpectHeaderStatesItsData(file);
        rig.reset();
    }
}

// An end asked for soon after the input died, before the watch has told: the stop does not wait
// for a block that never comes, nor does the sound library's teardown abort the exit.
TEST_F(Program, AnEndAskedForJustAfterTheSoundInputDiedIsClean) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        StartRig();
        TProgramRun run(ProgramExecutable());
        const std::string settings = Settings(device, InputA, true) + "PortNumIn=0\n";
        run.WriteFile("ToviV2_LastUsed.ini", settings);
        run.Start();
        ASSERT_TRUE(
            WaitFor([&] { return run.Exists("ToviV2_Wine.ini") || !run.Running(); }, Scaled(30s)))
            << run.ErrorOutput();
        ASSERT_TRUE(run.Running()) << run.ErrorOutput();

        rig->KillServer(signal);
        // Long enough for the input to count as dead at the stop (a second without a block),
        // well within the watch's ten seconds: a span of time, not a state to wait for.
        std::this_thread::sleep_for(3s);
        ASSERT_TRUE(run.Running()) << run.ErrorOutput();
        run.Signal(SIGTERM);
        // A stop of the stream that waited for the input would wait until the sound library
        // itself gives up on it, some 25 seconds later.
        ASSERT_TRUE(run.WaitExit(Scaled(10s))) << "the stop waits for the dead input";
        EXPECT_EQ(run.TermSignal(), 0) << run.ErrorOutput();
        EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
        EXPECT_EQ(run.ErrorOutput().find("Assertion"), std::string::npos) << run.ErrorOutput();
        EXPECT_FALSE(run.GroupAlive());
        EXPECT_NE(run.ReadFile("ToviV2_LastUsed.ini"), settings) << "the exit saved no settings";
        rig.reset();
    }
}

// A SIGTERM or SIGINT that comes while the window is still reading its settings (a slow disk:
// here the program is held in the opening of its settings file until the signal has been sent)
// does not kill the program: once the forms are made it ends as the close box ends it, with
// status 0 and the set it loaded saved, although that set would have it run on.
TEST_F(Program, ASignalWhileTheSettingsAreReadEndsTheProgramCleanly) {
    StartRig();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TProgramRun run(ProgramExecutable());
        const std::string settings = Settings(device, InputA, true);
        run.WriteFile("ToviV2_LastUsed.ini", settings);
        const std::string release = (run.Folder() / "release").string();
        ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
        const char* asan = std::getenv("ASAN_OPTIONS");
        run.Start({},
                  {{"LD_PRELOAD", TOVI_HOLD_OPEN_LIBRARY},
                   {"TOVI_HOLD_OPEN", "ToviV2_LastUsed.ini"},
                   {"TOVI_HOLD_RELEASE", release},
                   // The runtime of an AddressSanitizer build now comes second.
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
        // A writer that asks not to wait gets in only while a reader is there: the program,
        // held in the opening of its settings file.
        int writer = -1;
        ASSERT_TRUE(WaitFor(
            [&] {
                writer = open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0 || !run.Running();
            },
            Scaled(30s)))
            << run.ErrorOutput();
        ASSERT_GE(writer, 0) << "the program was not held: " << run.ErrorOutput();
        run.Signal(signal);
        close(writer);
        ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after the signal";
        EXPECT_EQ(run.TermSignal(), 0) << "killed by the signal";
        EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
        EXPECT_FALSE(run.GroupAlive());
        const std::string saved = run.ReadFile("ToviV2_LastUsed.ini");
        EXPECT_NE(saved.find("Version=V2_056"), std::string::npos) << saved;
        EXPECT_NE(saved.find("InCardNameW=" + InputA), std::string::npos) << saved;
        EXPECT_NE(saved.find("AutoRun=1"), std::string::npos) << saved;
    }
}

// A log line stuck on its file (a hung network mount: here the log thread is held in the opening
// of the file for its first line, for good) cannot keep the program alive at its end: the exit
// waits its bound for the log thread, then the process ends, on a failure that names it.
TEST_F(Program, ALogThreadStuckOnItsFileDoesNotKeepTheProgramAlive) {
    StartRig();
    TProgramRun run(ProgramExecutable());
    const std::string log = (run.Folder() / "tovilog.csv").string();
    std::string settings = Settings(device, InputA, true);
    settings += "LogSetup=1\nAutoStartLog=1\nLogFileIntv=0\nLogFileName=" + log + "\n";
    run.WriteFile("ToviV2_LastUsed.ini", settings);
    const std::string release = (run.Folder() / "release").string();
    ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The start command's trial opening, in the window's thread, goes through; the log thread's
    // opening for the first line is held.
    run.Start({}, {{"LD_PRELOAD", TOVI_HOLD_OPEN_LIBRARY},
                   {"TOVI_HOLD_OPEN", "tovilog.csv"},
                   {"TOVI_HOLD_SKIP", "1"},
                   {"TOVI_HOLD_RELEASE", release},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
    struct Writer {
        int fd = -1;
        ~Writer() {
            if (fd >= 0) close(fd);
        }
    } writer; // held open (the log thread never let go) until the program has ended
    ASSERT_TRUE(WaitFor(
        [&] {
            writer.fd = open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer.fd >= 0 || !run.Running();
        },
        Scaled(60s)))
        << run.ErrorOutput();
    ASSERT_GE(writer.fd, 0) << "the log thread was not held: " << run.ErrorOutput();
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();

    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(90s))) << "the program waits for its stuck log thread for good";
    EXPECT_EQ(run.TermSignal(), 0);
    EXPECT_EQ(run.ExitStatus(), 1) << run.ErrorOutput();
    const std::string said = run.ErrorOutput();
    const std::string reason = "ToviV2: the file-log thread did not end when told to\n";
    EXPECT_TRUE(said.ends_with(reason)) << said;
    EXPECT_FALSE(run.GroupAlive());
    EXPECT_NE(run.ReadFile("ToviV2_LastUsed.ini"), settings) << "the exit saved no settings";
}

} // namespace
