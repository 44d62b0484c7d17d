// The UDP client and listener through real sockets on the loopback interface.

#include "IdException.h"
#include "IdStack.h"
#include "IdUDPClient.h"
#include "IdUDPServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A plain UDP socket of the test's own, bound to an address of the loopback range.
class RawUdp {
public:
    // Binds at once in the constructor. Port 0 lets the system choose, and getsockname then reads
    // back the port really bound. A failed bind is not thrown but kept in bound_, so tests that
    // bind unusual loopback addresses can check Bound() first.
    explicit RawUdp(const char* ip = "127.0.0.1", int port = 0) {
        socket_ = TIdHandle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, ip, &address.sin_addr);
        bound_ = ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        // sin_port comes back in network order; ntohs gives the plain number the tests pass to
        // SendTo and to the client's Port.
        port_ = ntohs(address.sin_port);
    }
    bool Bound() const { return bound_; }
    int Port() const { return port_; }

    // The next datagram, or nothing within the time.
    std::optional<std::string> Receive(std::chrono::milliseconds within = 2000ms) {
        // poll returns 1 only when this one descriptor is readable; a timeout (0) and an error
        // (-1) both end in nullopt.
        pollfd p{socket_.Get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) != 1) return std::nullopt;
        // 70000 bytes is more than any UDP payload, so recv never cuts a datagram; the resize then
        // keeps exactly the bytes received, embedded NULs included.
        std::string data(70000, '\0');
        const ssize_t n = ::recv(socket_.Get(), data.data(), data.size(), 0);
        if (n < 0) return std::nullopt;
        data.resize(static_cast<size_t>(n));
        return data;
    }

    void SendTo(int port, const std::string& data) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::sendto(socket_.Get(), data.data(), data.size(), 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(data.size()));
    }

private:
    TIdHandle socket_;
    bool bound_ = false;
    int port_ = 0;
};

// Each of the 256 byte values once, in ascending order, so NUL, CR, LF and bytes above 127 all
// pass through the code under test.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Addresses

TEST(IndyAddress, DottedAddressesAreReadAsDecimal) {
    // address is the expected result in host byte order, and it is checked only when valid is
    // true.
    struct Case {
        const char* text;
        bool valid;
        uint32_t address;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"010.0.0.1", true, 0x0A000001},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"192.168.001.010", true, 0xC0A8010A},
        {"0000000010.0.0.1", true, 0x0A000001},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.4 ", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.-3.4", false, 0},
        {"1..3.4", false, 0},
        {"1.2.3.", false, 0},
        {"", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"99999999999999999999.1.1.1", false, 0},
    };
    for (const Case& c : cases) {
        // The initial value is only read back for valid texts, where the parser must have
        // overwritten it.
        uint32_t address = 0xDEADBEEF;
        EXPECT_EQ(IdParseIPv4(c.text, address), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(address, c.address) << c.text;
        char text[INET_ADDRSTRLEN];
        const in_addr network{htonl(c.address)};
        EXPECT_EQ(IdIPv4ToText(address), ::inet_ntop(AF_INET, &network, text, sizeof text));
    }
}

TEST(IndyAddress, NumericFormsTheResolverWouldReadOtherwiseAreRefused) {
    // getaddrinfo and inet_aton take these as 1.2.0.3, 127.0.0.1, 127.0.0.8 ...: a user who
    // typed them meant something else, so they are no address at all.
    for (const char* text : {"1.2.3", "0x7f.0.0.1", "2130706433", "127.1", "256.1.1.1"})
        EXPECT_THROW(IdResolveIPv4(text, 1), EIdSocketError) << text;
    EXPECT_THROW(IdResolveIPv4("", 1), EIdSocketError);
    EXPECT_THROW(IdResolveIPv4("no-such-host.invalid", 1), EIdSocketError);

    // The resolver follows the parser's decimal rule and writes the port in network order, hence
    // the ntohs before comparing with 7.
    const sockaddr_in octal = IdResolveIPv4("010.0.0.1", 7);
    EXPECT_EQ(ntohl(octal.sin_addr.s_addr), 0x0A000001u);
    EXPECT_EQ(ntohs(octal.sin_port), 7);
    const sockaddr_in named = IdResolveIPv4("localhost", 21);
    EXPECT_EQ(ntohl(named.sin_addr.s_addr) >> 24, 127u);
}

// ---------------------------------------------------------------------------------------------
// Client

TEST(IndyUdpClient, EachSendIsOneDatagramWithExactlyTheBytes) {
    // All four payloads are sent before any is read, so they wait in the receiver's queue; each
    // Send must arrive as one datagram of exactly its bytes and in send order. The 16384-byte
    // payload and the single NUL check that neither size nor content changes the datagram.
    RawUdp receiver;
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = receiver.Port();
    client.Active = true;
    const std::string line = "07/03/2026 ,14:05:09:250,1000.000,0.366211,3, -95.125,-96.500,"
                             "-140.000\r\n";
    const std::vector<std::string> payloads = {line, AllByteValues(), std::string(16384, 'x'),
                                               std::string(1, '\0')};
    for (const std::string& payload : payloads)
        client.Send(payload);
    for (const std::string& payload : payloads) {
        const auto got = receiver.Receive();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, payload);
    }
    // A Send that split its payload would leave a fifth datagram to show up here.
    EXPECT_FALSE(receiver.Receive(100ms).has_value()) << "more datagrams than sends";
}

// A port above 65535 keeps only its low 16 bits: 65536 + p, 131072 + p and 262144 + p all read
// back as p and reach the receiver. Active is never set on these clients, so Send works on an
// inactive client as well.
TEST(IndyUdpClient, PortsKeepTheirLow16Bits) {
    RawUdp receiver;
    for (const int high : {0, 65536, 131072, 4 * 65536}) {
        TIdUDPClient client;
        client.Host = "127.0.0.1";
        client.Port = high + receiver.Port();
        EXPECT_EQ(client.Port(), receiver.Port());
        client.Send("to " + std::to_string(high));
        const auto got = receiver.Receive();
        ASSERT_TRUE(got.has_value()) << high;
        EXPECT_EQ(*got, "to " + std::to_string(high));
    }
    TIdUDPClient client;
    client.Port = 70000;
    // 70000 - 65536 = 4464.
    EXPECT_EQ(client.Port(), 4464);
}

TEST(IndyUdpClient, ADottedPartWithALeadingZeroIsDecimalNotOctal) {
    // "127.0.0.010" is 127.0.0.10; read as octal it would be 127.0.0.8.
    RawUdp decimal("127.0.0.10");
    // Both sockets share one port on two loopback addresses, so a misread host can only change
    // which of them gets the datagram.
    RawUdp octal("127.0.0.8", decimal.Port());
    // These asserts stop the test early if an address cannot be bound, so a failed bind is not
    // mistaken for a misread host.
    ASSERT_TRUE(decimal.Bound());
    ASSERT_TRUE(octal.Bound());
    TIdUDPClient client;
    client.Host = "127.0.0.010";
    client.Port = decimal.Port();
    client.Send("decimal");
    const auto got = decimal.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "decimal");
    EXPECT_FALSE(octal.Receive(200ms).has_value());
}

TEST(IndyUdpClient, ASendToAPortWithoutListenerLeavesTheNextSendsWorking) {
    // Takes the port of a socket that is closed again at the end of the block, so nothing is
    // expected to listen there when the client sends.
    int port = 0;
    {
        RawUdp closed;
        port = closed.Port();
    }
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = port;
    client.Active = true;
    // The "port unreachable" that comes back would fail the next send of a connected socket.
    for (int i = 0; i < 3; ++i) {
        // The 20 ms pause gives each "port unreachable" reply time to come back before the next
        // send.
        EXPECT_NO_THROW(client.Send("nobody"));
        std::this_thread::sleep_for(20ms);
    }
    // Binding the same port afterwards shows that the client still reaches it after the refused
    // sends.
    RawUdp receiver("127.0.0.1", port);
    ASSERT_TRUE(receiver.Bound());
    EXPECT_NO_THROW(client.Send("now someone"));
    const auto got = receiver.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "now someone");
}

TEST(IndyUdpClient, FailuresThrowAndTheClientGoesOn) {
    RawUdp receiver;
    TIdUDPClient client;
    // "1.2.3" is refused by the address parser, so Send throws before anything is sent.
    client.Host = "1.2.3";
    client.Port = receiver.Port();
    EXPECT_THROW(client.Send("x"), EIdSocketError);
    client.Host = "127.0.0.1";
    try {
        // 70000 bytes exceeds 65507, the largest payload of a UDP datagram over IPv4, and the
        // exception text must name the size.
        client.Send(std::string(70000, 'x'));
        FAIL() << "a datagram above 65507 bytes was sent";
    } catch (const EIdSocketError& e) {
        EXPECT_NE(std::string(e.what()).find("70000"), std::string::npos) << e.what();
    }
    // After both failures the same client still delivers once the host is valid again.
    client.Send("after");
    EXPECT_EQ(receiver.Receive().value_or(""), "after");
    // A host changed while active takes effect at the next send.
    RawUdp other("127.0.0.2");
    client.Host = "127.0.0.2";
    client.Port = other.Port();
    client.Send("moved");
    EXPECT_EQ(other.Receive().value_or(""), "moved");
    // Clearing Active is read back at once.
    client.Active = false;
    EXPECT_FALSE(client.Active());
}

// ---------------------------------------------------------------------------------------------
// Listener

struct Received {
    // The bytes are kept as a string, so tests compare them with == NULs included.
    std::string data;
    TIdSocketHandle peer;
    // The thread the handler ran in, compared with the test's own thread to tell the listener's
    // thread from the GUI thread.
    std::thread::id thread;
};

// Collects what the handler is given.
class Collector {
public:
    TUDPReadEvent Handler() {
        // The handler captures this, so the Collector must outlive every call the server makes.
        // Each test declares its collector before its server, so the collector is destroyed last.
        // notify_all wakes a WaitFor that is blocked outside the main thread.
        return [this](TIdUDPServer*, const TIdBytes& data, const TIdSocketHandle& peer) {
            std::lock_guard lock(mutex_);
            items_.push_back(
                {std::string(data.begin(), data.end()), peer, std::this_thread::get_id()});
            changed_.notify_all();
        };
    }
    // Waits (bounded) for the count; in the GUI thread it serves the hand-over meanwhile.
    bool WaitFor(size_t count, std::chrono::milliseconds within = 3000ms) {
        // The deadline is fixed once, so repeated rounds of the loop do not extend the wait.
        const auto end = std::chrono::steady_clock::now() + within;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                // The count is checked before the deadline, so enough items return true even when
                // the time has just run out.
                if (items_.size() >= count) return true;
                if (std::chrono::steady_clock::now() > end) return false;
                // Outside the GUI thread the handler runs in another thread and the condition
                // variable is enough; continue goes back to the checks with the lock taken afresh.
                if (!InMainThread()) {
                    changed_.wait_until(lock, end, [&] { return items_.size() >= count; });
                    continue;
                }
            }
            // In the GUI thread a non-threaded handler runs only while queued calls are served, so
            // blocking on the condition variable would never see it. The lock is released before
            // CheckSynchronize because the handler takes the same mutex.
            CheckSynchronize(10);
        }
    }
    std::vector<Received> Items() {
        // Returns a copy made under the lock, so the caller may index it while the listener keeps
        // appending.
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> items_;
};

// Activates the server on a port of the system's choice, its datagrams going to the collector.
void Listen(TIdUDPServer& server, Collector& collector, bool threaded, int bufferSize = 16384) {
    // Every setting is made before Active is set to true. The ASSERTs in this void helper end only
    // the helper, not the calling test.
    server.BufferSize = bufferSize;
    server.ThreadedEvent = threaded;
    server.OnUDPRead = collector.Handler();
    server.Active = true;
    ASSERT_TRUE(server.Active());
    // A nonzero BoundPort means a port was chosen and bound.
    ASSERT_NE(server.BoundPort(), 0);
}

TEST(IndyUdpServer, HandsEachDatagramWithItsSenderToTheHandler) {
    Collector collector;
    TIdUDPServer server;
    Listen(server, collector, true);

    // Two senders on different loopback addresses, so each datagram's peer must name its own
    // sender.
    RawUdp local("127.0.0.1"), other("127.0.0.5");
    local.SendTo(server.BoundPort(), " start\r\n");
    other.SendTo(server.BoundPort(), AllByteValues());
    local.SendTo(server.BoundPort(), std::string(16384, 'y'));
    ASSERT_TRUE(collector.WaitFor(3));
    const auto items = collector.Items();
    EXPECT_EQ(items[0].data, " start\r\n");
    EXPECT_EQ(items[0].peer.PeerIP, "127.0.0.1");
    EXPECT_EQ(items[0].peer.PeerAddress, 0x7F000001u);
    EXPECT_EQ(items[0].peer.PeerPort, local.Port());
    EXPECT_EQ(items[1].data, AllByteValues());
    EXPECT_EQ(items[1].peer.PeerIP, "127.0.0.5");
    EXPECT_EQ(items[1].peer.PeerAddress, 0x7F000005u);
    EXPECT_EQ(items[1].peer.PeerPort, other.Port());
    EXPECT_EQ(items[2].data, std::string(16384, 'y'));
    // With ThreadedEvent set, the handler runs in the listener's thread, not in the test's.
    EXPECT_NE(items[0].thread, std::this_thread::get_id());
}

TEST(IndyUdpServer, ADatagramLongerThanTheBufferIsCut) {
    Collector collector;
    TIdUDPServer server;
    // With a buffer of 10 bytes, the 16-byte datagram arrives as its first 10 bytes. The rest is
    // not delivered as a second item, since the next item is "short".
    Listen(server, collector, true, 10);
    RawUdp sender;
    sender.SendTo(server.BoundPort(), "0123456789abcdef");
    sender.SendTo(server.BoundPort(), "short");
    ASSERT_TRUE(collector.WaitFor(2));
    EXPECT_EQ(collector.Items()[0].data, "0123456789");
    EXPECT_EQ(collector.Items()[1].data, "short");
}

TEST(IndyUdpServer, WithoutThreadedEventTheHandlerRunsInTheGuiThread) {
    // Marks the test's thread as the GUI thread, so InMainThread() is true in WaitFor and it
    // serves the hand-overs.
    SetMainThread();
    Collector collector;
    TIdUDPServer server;
    Listen(server, collector, false);
    RawUdp sender;
    sender.SendTo(server.BoundPort(), "one");
    sender.SendTo(server.BoundPort(), "two");
    ASSERT_TRUE(collector.WaitFor(2));
    const auto items = collector.Items();
    EXPECT_EQ(items[0].data, "one");
    EXPECT_EQ(items[1].data, "two");
    // Both handler calls ran in the test's thread, inside the CheckSynchronize calls of WaitFor.
    for (const Received& item : items)
        EXPECT_EQ(item.thread, std::this_thread::get_id());
}

TEST(IndyUdpServer, RefusedSendersAreDroppedInTheListenersThreadWithoutAHandOver) {
    SetMainThread();
    Collector collector;
    TIdUDPServer server;
    RawUdp stranger("127.0.0.7"), friendly("127.0.0.1");
    ASSERT_TRUE(stranger.Bound());
    std::atomic<int> refused{0}, askedInGuiThread{0};
    server.AcceptSender = [&](const TIdSocketHandle& peer) {
        askedInGuiThread += InMainThread();
        if (peer.PeerAddress != 0x7F000007u) return true;
        ++refused;
        return false;
    };
    Listen(server, collector, false);

    // This thread, the GUI thread, serves no hand-over meanwhile: the stranger's datagrams are
    // dropped all the same.
    constexpr int flood = 50;
    // Meanwhile the test only sleeps and never calls CheckSynchronize, so all 50 refusals must
    // come from the listener's thread.
    for (int i = 0; i < flood; ++i)
        stranger.SendTo(server.BoundPort(), "START");
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (refused < flood && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(refused, flood) << "the listener waited for the GUI thread";

    friendly.SendTo(server.BoundPort(), "STOP");
    ASSERT_TRUE(collector.WaitFor(1));
    // Serves any further pending hand-over, so a stranger's datagram that had been queued instead
    // of dropped would show up as a second item.
    CheckSynchronize(50);
    const auto items = collector.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].data, "STOP");
    EXPECT_EQ(items[0].thread, std::this_thread::get_id());
    // AcceptSender never ran in the GUI thread.
    EXPECT_EQ(askedInGuiThread, 0);
}

TEST(IndyUdpServer, TheLowBitsOfDefaultPortAreBound) {
    int port = 0;
    {
        RawUdp probe;
        // A port that was just free, since the probe's socket closes at the end of the block.
        port = probe.Port();
    }
    TIdUDPServer server;
    // 65536 + port keeps its low 16 bits, both in the value read back and in the port bound.
    server.DefaultPort = 65536 + port;
    EXPECT_EQ(server.DefaultPort(), port);
    server.Active = true;
    EXPECT_EQ(server.BoundPort(), port);
}

TEST(IndyUdpServer, ABusyPortIsRefusedWithAMessageNamingIt) {
    RawUdp holder("0.0.0.0");
    TIdUDPServer server;
    server.DefaultPort = holder.Port();
    try {
        server.Active = true;
        FAIL() << "bound a busy port";
    } catch (const EIdCouldNotBindSocket& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(std::to_string(holder.Port())), std::string::npos) << text;
        EXPECT_NE(text.find("in use"), std::string::npos) << text;
        // LastError carries the errno of the failed bind.
        EXPECT_EQ(e.LastError, EADDRINUSE);
    }
    EXPECT_FALSE(server.Active());
}

TEST(IndyUdpServer, ASecondListenerCannotTakeThePort) {
    Collector collector;
    TIdUDPServer first;
    Listen(first, collector, true);

    TIdUDPServer second;
    second.DefaultPort = first.BoundPort();
    // EXPECT_THROW takes the assignment as its statement: activating on the occupied port throws.
    EXPECT_THROW(second.Active = true, EIdCouldNotBindSocket);
    // Neither can a program that asks for address reuse.
    const TIdHandle reuser(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(reuser.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(first.BoundPort()));
    EXPECT_NE(::bind(reuser.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    RawUdp sender;
    sender.SendTo(first.BoundPort(), "still mine");
    ASSERT_TRUE(collector.WaitFor(1));
    // The first listener still gets datagrams after both failed attempts.
    EXPECT_EQ(collector.Items()[0].data, "still mine");
}

TEST(IndyUdpServer, APrivilegedPortIsRefusedWithAMessageNamingIt) {
    int unprivilegedStart = 1024;
    // If the file cannot be read, the value stays 1024. A start of 999 or lower allows port 999,
    // so there is nothing to test.
    std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> unprivilegedStart;
    if (unprivilegedStart <= 999) GTEST_SKIP() << "every port is allowed on this machine";
    // As root, try it in a child that has given up its privileges.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Every path of the child ends in _exit, so the forked copy runs no exit handlers and flushes
    // nothing it shares with the parent.
    if (child == 0) {
        // A child running as root changes its user first, and exits with 10 if that fails.
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(10);
        TIdUDPServer server;
        server.DefaultPort = 999;
        try {
            server.Active = true;
        } catch (const EIdCouldNotBindSocket& e) {
            const std::string text = e.what();
            ::_exit(text.find("999") != std::string::npos && e.LastError == EACCES ? 0 : 11);
        }
        ::_exit(12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED rules out a child that was ended by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no setuid, 11: wrong message, 12: bound";
}

TEST(IndyUdpServer, DeactivationFreesThePortAndEndsTheDeliveries) {
    Collector collector;
    TIdUDPServer server;
    Listen(server, collector, true);
    // The port is saved before deactivating, since BoundPort reads 0 afterwards.
    const int port = server.BoundPort();
    server.Active = false;
    EXPECT_FALSE(server.Active());
    EXPECT_EQ(server.BoundPort(), 0);
    RawUdp sender;
    sender.SendTo(port, "after the stop");
    // The datagram sent to the closed listener is not delivered; WaitFor gives up after 200 ms.
    EXPECT_FALSE(collector.WaitFor(1, 200ms));
    // The port is free again, for another listener or the same one.
    server.DefaultPort = port;
    // Reactivating on the same port works. "again" is item 0 because the earlier datagram never
    // reached the handler.
    server.Active = true;
    EXPECT_EQ(server.BoundPort(), port);
    sender.SendTo(port, "again");
    ASSERT_TRUE(collector.WaitFor(1));
    EXPECT_EQ(collector.Items()[0].data, "again");
}

TEST(IndyUdpServer, DeactivationInTheGuiThreadDoesNotWaitForAHandOverItMustServe) {
    SetMainThread();
    std::atomic<bool> queued{false};
    // The wake hook runs when the listener queues a hand-over for the GUI thread. Here it only
    // sets a flag, and the test never serves the queue.
    SetWakeMainThread([&] { queued = true; });
    Collector collector;
    {
        TIdUDPServer server;
        Listen(server, collector, false);
        RawUdp sender;
        sender.SendTo(server.BoundPort(), "pending");
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (!queued && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        // A hand-over is now queued and nothing has served it.
        ASSERT_TRUE(queued) << "the listener never handed the datagram over";
        // The listener waits for us; the stop must serve it, not deadlock.
        server.Active = false;
    }
    // Clears the hook, whose lambda refers to this test's local flag.
    SetWakeMainThread({});
    // The queued datagram's handler never runs, neither during the stop nor after it.
    EXPECT_TRUE(collector.Items().empty()) << "a handler ran after the stop began";
}

TEST(IndyUdpServer, AHandlerThatThrowsIsReportedAndTheListenerGoesOn) {
    SetMainThread();
    std::vector<std::string> reported;
    // An exception from a queued call arrives as an exception_ptr, and rethrowing it recovers the
    // message.
    SetQueuedCallExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.emplace_back(e.what());
        }
    });
    Collector collector;
    const TUDPReadEvent collect = collector.Handler();
    TIdUDPServer server;
    server.ThreadedEvent = true;
    server.OnUDPRead = [&](TIdUDPServer* sender, const TIdBytes& data,
                           const TIdSocketHandle& peer) {
        // "boom" is 4 bytes and throws. "after" is 5 bytes and reaches the collector, which shows
        // the listener goes on after the throw.
        if (data.size() == 4) throw std::runtime_error("handler failed");
        collect(sender, data, peer);
    };
    server.Active = true;
    RawUdp client;
    client.SendTo(server.BoundPort(), "boom");
    client.SendTo(server.BoundPort(), "after");
    ASSERT_TRUE(collector.WaitFor(1));
    EXPECT_EQ(collector.Items()[0].data, "after");
    const auto end = std::chrono::steady_clock::now() + 3s;
    // The report is itself a queued call, so the loop serves the queue until it arrives or 3 s
    // pass.
    while (reported.empty() && std::chrono::steady_clock::now() < end)
        CheckSynchronize(10);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "handler failed");
    // Removes the reporter, whose lambda refers to this test's local vector.
    SetQueuedCallExceptionHandler({});
}

TEST(IndyUdpServer, AHandlerThatNeverReturnsDelaysTheStopOnlyByTheBound) {
    // Shared with the handler, which goes on running in the abandoned thread after the stop.
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::atomic<int> calls{0};
        std::atomic<bool> inside{false};
    };
    // The handler keeps its own copy of the pointer, so the gate stays alive while the abandoned
    // handler still waits on it.
    const auto gate = std::make_shared<Gate>();
    auto server = std::make_unique<TIdUDPServer>();
    server->ThreadedEvent = true;
    server->OnUDPRead = [gate](TIdUDPServer*, const TIdBytes&, const TIdSocketHandle&) {
        ++gate->calls;
        gate->inside = true;
        std::unique_lock lock(gate->mutex);
        // Blocks the listener's handler call until release is set.
        gate->released.wait(lock, [&] { return gate->release; });
    };
    server->Active = true;
    const int port = server->BoundPort();
    RawUdp sender;
    sender.SendTo(port, "stuck");
    const auto end = std::chrono::steady_clock::now() + 3s;
    // Waits until the handler is inside, so the second datagram is sent while the handler is
    // blocked.
    while (!gate->inside && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(gate->inside);
    sender.SendTo(port, "queued behind");
    const auto before = std::chrono::steady_clock::now();
    // Destroying the server deactivates it, and the stop waits for the stuck handler for at most
    // StopWaitMs.
    server.reset(); // deactivates
    const auto waited = std::chrono::steady_clock::now() - before;
    // The lower bound has 100 ms of slack and the upper bound 5 s: the stop waited about
    // StopWaitMs and then went on without the handler.
    EXPECT_GE(waited, std::chrono::milliseconds(TIdUDPServer::StopWaitMs - 100));
    EXPECT_LT(waited, std::chrono::milliseconds(TIdUDPServer::StopWaitMs + 5000));
    {
        std::lock_guard lock(gate->mutex);
        gate->release = true;
    }
    // Releases the abandoned handler; the 200 ms sleep gives it time to return and gives any
    // further delivery time to happen.
    gate->released.notify_all();
    std::this_thread::sleep_for(200ms);
    // The "queued behind" datagram never reached the handler.
    EXPECT_EQ(gate->calls, 1) << "a handler ran after the stop";
}

} // namespace
