// The real program recording WAV files as a user leaves it: in step with its captures while it
// grabs the sound card unattended (offscreen), and during a replay opened through its own file
// dialog on a real display (an Xvfb the test starts, keys and clicks sent by xdotool), ended by
// its Exit button or by SIGTERM. Every file it leaves must have a header that states its data.

#include "ProgramRun.h"
#include "SoundRig.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>
#include <portaudio.h>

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

// A UDP port nobody uses now, for the program's command listener: the default one may be
// taken by another program on the machine, and on a real display its warning would be a box.
int FreeUdpPort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0) ::close(s);
    return port;
}

// The sound card chosen, the command listener on a free port; `more` adds its lines. With
// `autoRun`, acquisition starts at once and a recording asks for no split size.
std::string Settings(int device, bool autoRun, const std::string& more) {
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=" << autoRun << "\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=5\nSpeed=2\nFRange=0\nVMId=800\nPortNumIn=" << FreeUdpPort() << "\n"
        << more;
    return ini.str();
}

// An unattended grabber with synchronised WAV saving: it captures every three seconds, and
// each capture begins the next WAV file.
std::string SyncSettings(const std::string& prefix) {
    return "CaptSet=1\nAutoCapt=1\nAutoSync=1\nCaptInt=3\nImgType=2\nCaptFile=" + prefix + "\n";
}

struct TWavFile {
    std::string name;
    std::uintmax_t size = 0;
    std::uint32_t riff = 0, data = 0;
};

std::uint32_t LE32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The WAV files in the folder, by name.
std::map<std::string, TWavFile> WavFiles(const fs::path& folder) {
    std::map<std::string, TWavFile> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != ".wav") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        TWavFile file{entry.path().filename().string(), bytes.size()};
        if (bytes.size() >= 44) {
            file.riff = LE32(bytes, 4);
            file.data = LE32(bytes, 40);
        }
        files[file.name] = file;
    }
    return files;
}

void ExpectHeaderStatesItsData(const TWavFile& file) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(file.riff, file.data + 36);
    EXPECT_EQ(file.size, file.data + 44u);
}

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
        90s);
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    EXPECT_TRUE(fifth) << "no WAV file of the fifth capture";
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(60s)) << "the program did not end after SIGTERM";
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

// ---- a replay on a real display ----

// Runs xdotool on the display; its output, or nullopt when it failed or took too long.
std::optional<std::string> XdoTool(const TXvfbDisplay& x, const std::string& arguments) {
    const std::string command =
        "DISPLAY=" + x.Name() + " timeout 30 /usr/bin/xdotool " + arguments + " 2>&1";
    FILE* output = ::popen(command.c_str(), "r");
    if (!output) return std::nullopt;
    std::string text;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, output))
        text.append(buffer, n);
    if (::pclose(output) != 0) return std::nullopt;
    return text;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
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

    const auto window = XdoTool(x, "search --sync --onlyvisible --name '^Tovi V2 - build'");
    ASSERT_TRUE(window) << run.ErrorOutput();
    const std::string main = FirstLine(*window);
    // Each file chosen in the program's own dialog: the replay through Select Input, Open Wave
    // File (Ctrl+O), the recording through the "Rec" button.
    auto choose = [&](const std::string& title, const std::string& path) {
        const auto dialog = XdoTool(x, "search --sync --onlyvisible --name '^" + title + "$'");
        return dialog &&
               XdoTool(x, "windowfocus --sync " + FirstLine(*dialog) + " type --delay 20 '" + path +
                              "'") &&
               XdoTool(x, "key Return");
    };
    ASSERT_TRUE(XdoTool(x, "windowfocus --sync " + main + " key ctrl+o"));
    ASSERT_TRUE(choose("Open", replay)) << run.ErrorOutput();
    ASSERT_TRUE(XdoTool(x, "search --sync --onlyvisible --name 'Reading from'"));
    ASSERT_TRUE(
        XdoTool(x, "mousemove --window " + main + " 30 " + std::to_string(RecKeyY) + " click 1"));
    ASSERT_TRUE(choose("Save As", copy)) << run.ErrorOutput();
    // Without AutoRun the recording asks for a split size; Cancel records one whole file.
    const auto split = XdoTool(x, "search --sync --onlyvisible --name '^Tovi V2$'");
    ASSERT_TRUE(split) << run.ErrorOutput();
    ASSERT_TRUE(XdoTool(x, "windowfocus --sync " + FirstLine(*split) + " key Escape"));

    ASSERT_TRUE(WaitFor(
        [&] { return WavFiles(run.Folder())["copy.wav"].size > 44 + 4096 || !run.Running(); },
        60s));
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    if (GetParam() == TEnding::ExitButton) {
        // The Exit key sits at (1128, 548) of the window's client area, under the menu bar; the
        // screen is wide enough for the window where it is placed by default.
        ASSERT_TRUE(XdoTool(x, "mousemove --window " + main + " 1150 580 click 1"));
    } else {
        run.Signal(SIGTERM);
    }
    ASSERT_TRUE(run.WaitExit(60s)) << "the program did not end";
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
