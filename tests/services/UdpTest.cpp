/*
 * Tests the UDP side of the program: turning command datagrams into actions, the filter on sender
 * addresses, when commands are heard at all, the start-up queue of commands, the checks on address
 * and port texts, and the sender thread. The UdpOutput fixture binds a loopback Receiver on a port
 * the kernel picks and points IPAddress and PortNumOut at it. It runs real spectrum steps through
 * SpectrumStep, so each datagram can be compared with the CSV log line of the same spectrum.
 * TearDown stops the sender and restores the shared globals.
 */
#include "SpectrumStep.h"
#include "UdpCommands.h"
#include "UdpSender.h"

#include "FileLog.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Action = TUdpCommandAction;

// Commands are trimmed of bytes at or below 32 at both ends and upper-cased. START acts only when
// acquisition is stopped and STOP only when it runs; otherwise the result is None. UDPSTART and
// UDPSTOP act in either state, and any other text, empty included, beeps.
TEST(UdpCommands, TrimmedUpperCaseCommandsStartOnlyStartAndStopOnlyStop) {
    struct Case {
        std::string text;
        bool running;
        Action action;
    };
    const Case cases[] = {
        {"START", false, Action::StartAcquisition},
        {"START", true, Action::None},
        {"STOP", true, Action::StopAcquisition},
        {"STOP", false, Action::None},
        {" start\r\n", false, Action::StartAcquisition},
        {std::string("\0\tStOp \x1f", 8), true, Action::StopAcquisition},
        {"udpstart", false, Action::StartUdpOutput},
        {"UDPSTART", true, Action::StartUdpOutput},
        {"UdpStop\n", true, Action::StopUdpOutput},
        {"UDPSTOP", false, Action::StopUdpOutput},
        {"UDP START", false, Action::Beep},
        {"STARTX", false, Action::Beep},
        {"START\x7f", false, Action::Beep}, // DEL is above 32: not trimmed
        {"ST\xc3\x84RT", false, Action::Beep},
        {"", false, Action::Beep},
        {" \r\n", true, Action::Beep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExecUDPCommand(c.text, c.running), c.action)
            << "'" << c.text << "' running " << c.running;
    // Inner spaces are kept, so "UDP START" stays a different command from UDPSTART and beeps.
    EXPECT_EQ(NormalizeUdpCommand(" \tudp start\r\n"), "UDP START");
}

TEST(UdpCommands, OnlyThisMachineAndTheOutputHostCommand) {
    // The sender and the output address are compared as host-order numbers.
    const auto ip = [](const char* text) { return ntohl(inet_addr(text)); };
    struct Case {
        const char* sender;
        const char* outputAddress;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", true},        {"127.255.255.254", "192.168.1.10", true},
        {"192.168.1.10", "192.168.1.10", true},  {"192.168.1.10", "127.0.0.1", false},
        {"192.168.1.11", "192.168.1.10", false}, {"10.0.0.1", "10.0.0.2", false},
        {"128.0.0.1", "127.0.0.1", false},       {"192.168.1.10", "not an address", false},
        {"127.0.0.1", "not an address", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UdpCommandSenderAllowed(ip(c.sender), c.outputAddress), c.allowed)
            << c.sender << " with output to " << c.outputAddress;
}

TEST(UdpCommands, CommandsAreHeardOnceTheSettingsAreLoadedAndBeforeTheExit) {
    TRecordingMainForm form;
    Exiting = false;
    form.SettingsLoaded = false;
    EXPECT_FALSE(UdpCommandsTaken(form));
    form.SettingsLoaded = true;
    EXPECT_TRUE(UdpCommandsTaken(form));
    Exiting = true;
    EXPECT_FALSE(UdpCommandsTaken(form));
    // Exiting is a global, so it is reset for the tests that follow.
    Exiting = false;
}

// During the start-up the last of START and STOP and the last of UDPSTART and UDPSTOP are kept,
// in the order in which the kept ones came; nothing else is.
TEST(UdpCommands, TheStartUpKeepsTheLastCommandOfEachPair) {
    struct Case {
        std::vector<std::string> datagrams;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{}, {}},
        {{"start"}, {"START"}},
        {{"START", "STOP"}, {"STOP"}},
        {{"STOP", " Start\r\n"}, {"START"}},
        {{"UDPSTOP", "UDPSTART", "STOP"}, {"UDPSTART", "STOP"}},
        {{"STOP", "UDPSTART", "START"}, {"UDPSTART", "START"}},
        {{"UDP START", "bogus", "", "STARTX"}, {}},
        {{"UDPSTART", "bogus", "UDPSTOP"}, {"UDPSTOP"}},
    };
    // Take returns the kept commands in their normalized form and empties the store, so a second
    // Take is empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.datagrams));
        TStartUpCommands startUp;
        for (const std::string& datagram : c.datagrams)
            startUp.Keep(datagram);
        EXPECT_EQ(startUp.Take(), c.kept);
        EXPECT_TRUE(startUp.Take().empty()) << "taken twice";
    }
    // What is not kept is the caller's to deal with (an unknown command beeps when it comes).
    TStartUpCommands startUp;
    // Keep reports whether the datagram was kept, and a false result leaves it to the caller.
    EXPECT_FALSE(startUp.Keep("bogus"));
    EXPECT_FALSE(startUp.Keep("UDP START"));
    EXPECT_TRUE(startUp.Keep(" udpstop\n"));
    EXPECT_TRUE(startUp.Keep("STOP"));
}

TEST(UdpCommands, IsValidIP) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.1.10", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"010.001.0.00", true}, // decimal, leading zeros allowed
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"256.1.1.1", false},
        {"1.2.3.4 ", false},
        {" 1.2.3.4", false},
        {"1.-2.3.4", false},
        {"+1.2.3.4", false},
        {"1..3.4", false},
        {"1.2.3.", false},
        {".1.2.3", false},
        {"1.2.3.a", false},
        {"", false},
        {"1.2.3.4" + std::string(300, '0'), false},
        {std::string(250, '0') + "1.2.3.4", false}, // 257 characters: refused unread
        {std::string(248, '0') + "1.2.3.4", true},  // 255 characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidIP(c.text), c.valid) << "'" << c.text << "'";
}

TEST(UdpCommands, PortTexts) {
    struct Case {
        const char* text;
        std::optional<int> port;
    };
    // The whole text must be a decimal int, with an optional plus sign. No port range is checked,
    // so 70000 and -1 parse, while 2147483648 overflows and gives none.
    const Case cases[] = {
        {"5678", 5678},
        {"70000", 70000},
        {"-1", -1},
        {"+8765", 8765},
        {"0", 0},
        {"", {}},
        {"12a", {}},
        {" 12", {}},
        {"2147483648", {}},
        {"0x10", {}},
        {"+-5", {}},
        {"+", {}},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseUdpPort(c.text), c.port) << "'" << c.text << "'";
}

// A socket on 127.0.0.1 that the tests receive datagrams on; closed when the test ends.
class Receiver {
public:
    // The zeroed address has port 0, so bind lets the kernel pick a free port and getsockname
    // reads it back. On any failure port_ stays 0, which the fixture asserts against.
    Receiver() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Receiver() {
        if (fd_ >= 0) ::close(fd_);
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    int Port() const { return port_; }
    // The next datagram, or none within the time.
    std::optional<std::string> Receive(int timeoutMs = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return {};
        // The buffer is larger than any UDP datagram, so a datagram is never truncated.
        std::string data(70000, '\0');
        const ssize_t n = ::recv(fd_, data.data(), data.size(), 0);
        // A failed recv reports no datagram, the same as a timeout.
        if (n < 0) return {};
        data.resize(n);
        return data;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class UdpOutput : public SpectrumStep {
protected:
    void SetUp() override {
        SpectrumStep::SetUp();
        ASSERT_NE(receiver.Port(), 0);
        IPAddress = "127.0.0.1";
        PortNumOut = receiver.Port();
        // With no sender recorded, StartUdpSender creates a new one that uses the address and port
        // set here.
        form.UdpSender = nullptr;
    }
    void TearDown() override {
        StopUdpSender(form);
        SetUdpLineQueuer(nullptr);
        IPAddress = "127.0.0.1";
        PortNumOut = 5678;
        SpectrumStep::TearDown();
    }
    // This is valid only after StartUdpSender, while form.UdpSender holds the sender thread.
    TUDPSenderThread& Sender() { return *dynamic_cast<TUDPSenderThread*>(form.UdpSender); }

    Receiver receiver;
};

TEST_F(UdpOutput, QueuedLinesGoOutOneDatagramEachInOrder) {
    StartUdpSender(form);
    ASSERT_NE(form.UdpSender, nullptr);
    for (const char* line : {"one\r\n", "two\r\n", "three\r\n"})
        Sender().Enqueue(line);
    for (const char* line : {"one\r\n", "two\r\n", "three\r\n"})
        EXPECT_EQ(receiver.Receive(), line);
    // UdpBusy clears once the queue is sent; PumpUntil keeps checking until then or until it gives
    // up.
    EXPECT_TRUE(PumpUntil([&] { return !form.UdpBusy; }));
}

TEST_F(UdpOutput, ThePortsLow16BitsAreUsed) {
    // Only the low 16 bits of the port are used. For example, port 40000 becomes 105536, and its
    // low 16 bits give 40000 again.
    PortNumOut = receiver.Port() + 65536;
    StartUdpSender(form);
    Sender().Enqueue("line\r\n");
    EXPECT_EQ(receiver.Receive(), "line\r\n");
}

TEST_F(UdpOutput, ARefusedDatagramIsDroppedAndTheOutputGoesOn) {
    StartUdpSender(form);
    // 70000 bytes exceed the UDP payload limit, so the send fails. It is counted once, and the
    // following lines are still sent.
    Sender().Enqueue(std::string(70000, 'x')); // larger than any UDP datagram
    Sender().Enqueue("after\r\n");
    EXPECT_EQ(receiver.Receive(), "after\r\n");
    EXPECT_TRUE(PumpUntil([&] { return !form.UdpBusy; }));
    EXPECT_EQ(Sender().SendFailures(), 1);
    Sender().Enqueue("later\r\n");
    EXPECT_EQ(receiver.Receive(), "later\r\n");
}

TEST_F(UdpOutput, StartKeepsARunningSenderAndStopSendsWhatIsQueued) {
    StartUdpSender(form);
    TThread* const first = form.UdpSender;
    // The second start must keep the running thread, so the changed port is never used and the
    // receiver still gets every line.
    PortNumOut = 1; // changes take effect at the next start only
    StartUdpSender(form);
    EXPECT_EQ(form.UdpSender, first);
    for (int i = 0; i < 50; ++i)
        Sender().Enqueue("line " + std::to_string(i));
    // Stopping sends everything already queued before the sender is cleared, so all 50 lines
    // arrive after StopUdpSender returns.
    StopUdpSender(form);
    EXPECT_EQ(form.UdpSender, nullptr);
    EXPECT_FALSE(form.UdpBusy);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(receiver.Receive(), "line " + std::to_string(i));
    StopUdpSender(form); // with none running: nothing to do
    EXPECT_EQ(form.UdpSender, nullptr);
}

TEST_F(UdpOutput, EqualLinesGoOutOnce) {
    // In aggregate order SYSTEMTIME's third field is wDayOfWeek, so 6 is the weekday and 7 the
    // day.
    const SYSTEMTIME fixed{2026, 3, 6, 7, 14, 5, 9, 250};
    InstallUdpOutput([&](bool) { return fixed; });
    StartUdpSender(form);
    Step(10);
    // Queuing a line clears NewUdpData.
    EXPECT_FALSE(NewUdpData);
    ASSERT_TRUE(receiver.Receive().has_value());
    ASSERT_TRUE(PumpUntil([&] { return !form.UdpBusy; }));
    // A refused line leaves NewUdpData set, and nothing arrives within 200 ms.
    Step(10); // the same spectrum at the same millisecond: not queued, the data stays new
    EXPECT_TRUE(NewUdpData);
    EXPECT_FALSE(receiver.Receive(200).has_value());
}

// Each datagram is the CSV log's line of the same spectrum, byte for byte.
TEST_F(UdpOutput, EachDatagramIsTheLogLineOfItsSpectrum) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    form.LogFileName = folder / "tovilog.csv";
    form.LogFileIntv = 0;
    form.FileLogOn = true;
    // Both outputs read the same clock: the step's number as its millisecond.
    std::atomic<int> stepNumber{0};
    // The step number as the millisecond makes each step's line differ even when the same bin
    // repeats, as 7 does.
    const TLineClock clock = [&](bool) {
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 3;
        t.wDay = 7;
        t.wMilliseconds = static_cast<WORD>(stepNumber.load());
        return t;
    };
    InstallUdpOutput(clock);
    TDoFileLog log(clock);
    StartUdpSender(form);
    std::string csv;
    for (int bin : {3, 7, 7, 20, 35}) {
        // Both outputs must be idle before a step, so the bytes the log gains belong only to that
        // step.
        ASSERT_TRUE(PumpUntil([&] { return !form.UdpBusy && !form.LogBusy; }));
        ++stepNumber;
        const std::string before = ReadWhole(form.LogFileName);
        Step(bin);
        const auto datagram = receiver.Receive();
        ASSERT_TRUE(datagram.has_value()) << "step " << stepNumber;
        // The log line is the bytes appended by this step, and it must equal the datagram exactly.
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(form.LogFileName).size() > before.size(); }));
        const std::string line = ReadWhole(form.LogFileName).substr(before.size());
        EXPECT_EQ(*datagram, line) << "step " << stepNumber;
        // The 24-character prefix ends with the step number padded to three digits, for example
        // step 3 gives "003".
        EXPECT_EQ(line.substr(0, 24),
                  "07/03/2026 ,00:00:00:00" + std::to_string(stepNumber.load()));
    }
    EXPECT_EQ(Sender().SendFailures(), 0);
}

} // namespace
