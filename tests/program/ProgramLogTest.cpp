// The real program as a remote station runs it: started offscreen with the file log set to start
// by itself, commanded over UDP from this machine, its spectrum lines read from the UDP output
// and from the CSV file.

#include "FillingDisk.h"
#include "ProgramRun.h"
#include "SoundRig.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

using namespace std::chrono_literals;

namespace {

constexpr double ToneHz = 800;

// A UDP socket on 127.0.0.1 (the system's port), closed on every path.
class UdpPeer {
public:
    UdpPeer() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); // not the program's too
        sockaddr_in a = Address(0);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~UdpPeer() { close(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int Port() const {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        return ntohs(a.sin_port);
    }
    void Send(int port, const std::string& text) const {
        sockaddr_in a = Address(port);
        sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within the limit, or none.
    std::optional<std::string> Receive(std::chrono::milliseconds limit) const {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(limit.count())) <= 0) return {};
        std::string buffer(65536, '\0');
        const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0) return {};
        buffer.resize(size_t(n));
        return buffer;
    }

private:
    static sockaddr_in Address(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    int fd_ = -1;
};

// The frequency of a spectrum line's strongest point, or NaN when the line is not one.
double PeakFrequency(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    if (fields.size() < 6) return NAN;
    const double start = std::stod(fields[2]);
    const double bin = std::stod(fields[3]);
    const size_t points = std::stoul(fields[4]);
    if (fields.size() != 5 + points) return NAN;
    size_t peak = 0;
    for (size_t k = 1; k < points; ++k)
        if (std::stod(fields[5 + k]) > std::stod(fields[5 + peak])) peak = k;
    return start + double(peak) * bin;
}

// The levels of a spectrum line (dB), as its point count gives them.
std::vector<double> Levels(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    std::vector<double> levels;
    for (size_t k = 5; k < fields.size(); ++k)
        levels.push_back(std::stod(fields[k]));
    return levels;
}

double BinWidth(const std::string& line) {
    std::stringstream in(line);
    std::string field;
    for (int i = 0; i < 4; ++i)
        std::getline(in, field, ',');
    return std::stod(field);
}

// The program is given port 0 for its command listener, so that the port it listens on cannot
// be taken by another process before it binds it: the system picks one. Before the program
// sends anything, its one UDP socket is the listener; 0 when it has none in time.
int CommandPort(TProgramRun& run) {
    std::vector<int> ports;
    WaitFor(
        [&] {
            ports = run.UdpPorts();
            return !ports.empty() || !run.Running();
        },
        Scaled(60s));
    EXPECT_EQ(ports.size(), 1u) << "the command listener's socket, and no other yet";
    return ports.empty() ? 0 : ports.front();
}

TEST(ProgramLog, UdpCommandsDriveAcquisitionAndBothOutputsCarryTheTone) {
    std::vector<float> tone(size_t(48000 * 120));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.3 * std::sin(2 * M_PI * ToneHz * double(i) / 48000));
    TSoundRig rig(TRigOptions{48000, {{InputA, tone}}, {}, true});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    int device = -1;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i)
        if (Pa_GetDeviceInfo(i)->name == InputA) device = i;
    Pa_Terminate();
    ASSERT_GE(device, 0);

    UdpPeer station; // receives the output and sends the commands
    TProgramRun run(ProgramExecutable());
    const std::string csv = (run.Folder() / "tovilog.csv").string();
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=0\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=5\nSpeed=2\nFRange=0\nVMId=" << ToneHz << "\n"
        << "LogSetup=1\nAutoStartLog=1\nLogFileIntv=0\nLogFileName=" << csv << "\n"
        << "IPAddress=127.0.0.1\nPortNumOut=" << station.Port() << "\n"
        << "PortNumIn=0\n";
    run.WriteFile("ToviV2_LastUsed.ini", ini.str());
    run.Start();
    const int commandPort = CommandPort(run);
    ASSERT_NE(commandPort, 0) << run.ErrorOutput();

    // Commands are taken once start-up has ended; START only starts, so it is simply repeated.
    std::optional<std::string> line;
    const auto until = std::chrono::steady_clock::now() + Scaled(60s);
    while (!line && run.Running() && std::chrono::steady_clock::now() < until) {
        station.Send(commandPort, "UDPSTART");
        station.Send(commandPort, "start\r\n");
        line = station.Receive(1s);
    }
    ASSERT_TRUE(line) << run.ErrorOutput();
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();

    // Lines of a settled spectrum: the first ones may come before the tone fills the FFT.
    std::string udpLine;
    for (int i = 0; i < 40; ++i) {
        const auto next = station.Receive(Scaled(5s));
        ASSERT_TRUE(next) << "the output stopped while acquisition runs";
        udpLine = *next;
        if (std::abs(PeakFrequency(udpLine) - ToneHz) < 5) break;
    }
    ASSERT_GE(udpLine.size(), 2u);
    EXPECT_EQ(udpLine.substr(udpLine.size() - 2), "\r\n");
    // The file holds lines too, each ended as the datagrams are.
    const std::string file = run.ReadFile("tovilog.csv");
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    const size_t lastStart = file.rfind("\r\n", file.size() - 3);
    const std::string lastLine = file.substr(lastStart == std::string::npos ? 0 : lastStart + 2);

    // STOP ends acquisition, and with it the sound stream's and the workers' threads: after what
    // was on its way, no further line comes.
    const int acquiring = run.ThreadCount();
    station.Send(commandPort, "STOP");
    ASSERT_TRUE(
        WaitFor([&] { return run.ThreadCount() < acquiring || !run.Running(); }, Scaled(30s)))
        << "acquisition's threads still run after STOP";
    while (station.Receive(1s)) {
    }
    const size_t fileSize = run.ReadFile("tovilog.csv").size();
    EXPECT_FALSE(station.Receive(3s)) << "lines after STOP";
    EXPECT_EQ(run.ReadFile("tovilog.csv").size(), fileSize) << "the file grew after STOP";
    // A second STOP must not start it again.
    station.Send(commandPort, "STOP");
    EXPECT_FALSE(station.Receive(3s)) << "STOP while stopped started acquisition";
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();

    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(30s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());

    // The tone at its frequency in both outputs, every level a number, the tone's well above
    // the rest of the line.
    for (const std::string* line : {static_cast<const std::string*>(&udpLine), &lastLine}) {
        std::vector<double> levels = Levels(*line);
        ASSERT_FALSE(levels.empty());
        for (double level : levels)
            ASSERT_TRUE(std::isfinite(level)) << line->substr(0, 120);
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        const double median = levels[levels.size() / 2];
        EXPECT_GT(*std::max_element(levels.begin(), levels.end()), median + 30)
            << line->substr(0, 120);
    }
    const double bin = BinWidth(udpLine);
    EXPECT_NEAR(PeakFrequency(udpLine), ToneHz, std::max(2 * bin, 1.0)) << udpLine.substr(0, 80);
    EXPECT_NEAR(PeakFrequency(lastLine), ToneHz, std::max(2 * bin, 1.0)) << lastLine.substr(0, 80);
}

// A controller that starts the program and commands it as soon as its command port is bound,
// while the program is still starting: the START and the UDPSTART are carried out once the
// start-up has ended, and spectrum lines follow without a second command.
TEST(ProgramLog, CommandsSentWhileTheProgramStartsAreCarriedOutOnceItHasStarted) {
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneSamples(ToneHz, 60)}}, {}, true});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int device = DeviceIndex(InputA);
    EndPortAudio();
    ASSERT_GE(device, 0);

    UdpPeer station;
    TProgramRun run(ProgramExecutable());
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=0\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=4\nSpeed=4\nFRange=0\n"
        << "IPAddress=127.0.0.1\nPortNumOut=" << station.Port() << "\n"
        << "PortNumIn=0\n";
    run.WriteFile("ToviV2_LastUsed.ini", ini.str());
    run.Start();
    const int commandPort = CommandPort(run);
    ASSERT_NE(commandPort, 0) << run.ErrorOutput();
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    // Sent once each, at once: nothing is sent again.
    station.Send(commandPort, "START");
    station.Send(commandPort, "UDPSTART");

    const std::optional<std::string> line = station.Receive(Scaled(60s));
    ASSERT_TRUE(line) << "no spectrum line after the commands sent during the start-up\n"
                      << run.ErrorOutput();
    EXPECT_GT(Levels(*line).size(), 100u) << line->substr(0, 120);
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();

    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(30s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());
}

// ---- warnings of the file log without a screen ----

const std::string LogWarning = "[Tovi V2] Error while writing the log file...";

// A grabber that runs from its start, its file log set to start with it and to take a line for
// every spectrum, its UDP output to the station.
std::string LoggingGrabber(int device, const std::string& log, int stationPort) {
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=1\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=5\nSpeed=2\nFRange=0\nVMId=" << ToneHz << "\n"
        << "LogSetup=1\nAutoStartLog=1\nLogFileIntv=0\nLogFileName=" << log << "\n"
        << "IPAddress=127.0.0.1\nPortNumOut=" << stationPort << "\nPortNumIn=0\n";
    return ini.str();
}

// Spectrum lines of the program by UDP (asked for with UDPSTART on its command port): `count`
// of them, each a step whose line the file log is asked for. False when they stop coming.
bool ReceiveLines(TProgramRun& run, const UdpPeer& station, int commandPort, int count) {
    std::optional<std::string> line;
    const auto until = std::chrono::steady_clock::now() + Scaled(60s);
    while (!line && run.Running() && std::chrono::steady_clock::now() < until) {
        station.Send(commandPort, "UDPSTART");
        line = station.Receive(1s);
    }
    for (int i = 1; line && i < count; ++i)
        line = station.Receive(Scaled(5s));
    return line.has_value();
}

// SIGTERM, as a service manager stops the program: it ends with status 0. What it said on
// stderr.
std::string EndOnSigterm(TProgramRun& run) {
    run.Signal(SIGTERM);
    if (!run.WaitExit(Scaled(30s))) ADD_FAILURE() << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());
    return run.ErrorOutput();
}

// The lines of the text that are exactly `line`.
int LinesEqualTo(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        n += l == line;
    return n;
}

// The lines of the text that begin with `start`.
std::vector<std::string> LinesBeginningWith(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) found.push_back(l);
    return found;
}

struct OddLogFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

// At the log's name something no line can be written to: the start says so once, on stderr,
// never waits (a named pipe without a reader), and the log stays off while the program runs on
// and is asked for a line at every spectrum (a log that ran would fail, and warn, at each).
TEST(ProgramLog, AnOddFileAtTheLogsNameWarnsOnceAtTheStartAndTheLogStaysOff) {
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneSamples(ToneHz, 120)}}, {}, true});
    const int device = DeviceIndexForAProgram(InputA);
    ASSERT_GE(device, 0);
    namespace fs = std::filesystem;
    const OddLogFile cases[] = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }},
        {"a read-only file",
         [](const fs::path& p) {
             std::ofstream(p) << "an earlier line\r\n";
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read);
         }},
    };
    for (const OddLogFile& c : cases) {
        SCOPED_TRACE(c.name);
        UdpPeer station;
        TProgramRun run(ProgramExecutable());
        const fs::path log = run.Folder() / "odd.csv";
        c.make(log);
        const auto type = fs::symlink_status(log).type();
        ASSERT_TRUE(run.ObeyFilePermissions());
        run.WriteFile("ToviV2_LastUsed.ini", LoggingGrabber(device, log.string(), station.Port()));
        run.Start();
        const int commandPort = CommandPort(run);
        ASSERT_NE(commandPort, 0) << run.ErrorOutput();
        ASSERT_TRUE(ReceiveLines(run, station, commandPort, 20)) << run.ErrorOutput();
        ASSERT_TRUE(run.Running()) << run.ErrorOutput();

        const std::string said = EndOnSigterm(run);
        EXPECT_EQ(LinesEqualTo(said, LogWarning), 1) << said;
        EXPECT_TRUE(LinesBeginningWith(said, "ToviV2: \"" + LogWarning).empty())
            << "the log ran and failed line after line\n"
            << said;
        EXPECT_EQ(fs::symlink_status(log).type(), type);
        if (fs::is_regular_file(fs::symlink_status(log))) {
            EXPECT_EQ(run.ReadFile("odd.csv"), "an earlier line\r\n");
        }
    }
}

// A full disk under a log that takes a line for every spectrum: the warning of each line that
// fails is printed once and then counted; the count is said when the program ends.
TEST(ProgramLog, OnAFullDiskTheLogsWarningIsPrintedOnceAndCounted) {
    TFillingDisk disk(TDiskKind::SmallDisk, 0);
    if (!disk.Available()) GTEST_SKIP() << disk.Missing();
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneSamples(ToneHz, 120)}}, {}, true});
    const int device = DeviceIndexForAProgram(InputA);
    ASSERT_GE(device, 0);

    UdpPeer station;
    TProgramRun run(ProgramExecutable());
    run.WriteFile("ToviV2_LastUsed.ini",
                  LoggingGrabber(device, disk / "tovilog.csv", station.Port()));
    run.Start();
    const int commandPort = CommandPort(run);
    ASSERT_NE(commandPort, 0) << run.ErrorOutput();
    ASSERT_TRUE(ReceiveLines(run, station, commandPort, 1)) << run.ErrorOutput();
    ASSERT_TRUE(WaitFor([&] { return run.ErrorOutput().find(LogWarning) != std::string::npos; },
                        Scaled(30s)))
        << run.ErrorOutput();
    // Every spectrum from here on asks for a line that fails.
    ASSERT_TRUE(ReceiveLines(run, station, commandPort, 40)) << run.ErrorOutput();

    const std::string said = EndOnSigterm(run);
    EXPECT_EQ(LinesEqualTo(said, LogWarning), 1) << said;
    const std::vector<std::string> counts = LinesBeginningWith(said, "ToviV2: \"" + LogWarning);
    ASSERT_EQ(counts.size(), 1u) << said;
    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(counts[0], match, std::regex(R"(.*" came (\d+) more times in \d+ s)")))
        << counts[0];
    EXPECT_GE(std::stoi(match[1]), 10) << counts[0];
    EXPECT_EQ(std::filesystem::file_size(disk / "tovilog.csv"), 0u);
}

} // namespace
