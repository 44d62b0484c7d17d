#pragma once
// What the components share below their interfaces: owned descriptors, IPv4 addresses read the
// way a user means them, a wake-up another thread can raise, and bounded waits on a socket.

#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <string_view>

// Reads a dotted IPv4 address: exactly four parts of one or more decimal digits, each 0..255.
// Every part is decimal, also with leading zeros ("010" is 10), unlike inet_aton, which reads
// such a part as octal. The address is returned in host byte order.
bool IdParseIPv4(std::string_view text, std::uint32_t& address);
std::string IdIPv4ToText(std::uint32_t address);

// The IPv4 socket address of a host and port. A text of digits and dots must be a dotted
// address as IdParseIPv4 reads it (never handed to the resolver, which reads "1.2.3" or "010"
// its own way); anything else is a host name, resolved by the system's resolver. Throws
// EIdSocketError when neither gives an address.
sockaddr_in IdResolveIPv4(const std::string& host, std::uint16_t port);

// The port number of a 16-bit port property: the low 16 bits of the number given.
constexpr std::uint16_t IdPortOf(int port) {
    return static_cast<std::uint16_t>(port & 0xFFFF);
}

// A text for an errno value (thread-safe).
std::string IdErrorText(int error);

// An owned file descriptor, closed when it goes.
class TIdHandle {
public:
    TIdHandle() = default;
    explicit TIdHandle(int fd) : fd_(fd) {}
    TIdHandle(TIdHandle&& other) noexcept : fd_(other.Release()) {}
    TIdHandle& operator=(TIdHandle&& other) noexcept;
    TIdHandle(const TIdHandle&) = delete;
    TIdHandle& operator=(const TIdHandle&) = delete;
    ~TIdHandle() { Close(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Close();

private:
    int fd_ = -1;
};

// A wake-up that any thread may raise; it stays raised until cleared, so a wait that begins
// after it was raised ends at once as well.
class TIdWakeup {
public:
    TIdWakeup();
    void Raise();
    void Clear();
    int Fd() const { return fd_.Get(); }

private:
    TIdHandle fd_;
};

enum class TIdWaitResult { Ready, TimedOut, WokenUp };

// Waits until the socket is ready for events (POLLIN, POLLOUT; an error or hang-up counts as
// ready, so that the next call reports it), the deadline passes or the wake-up is raised.
TIdWaitResult IdWaitSocket(int fd, short events, const TIdWakeup& wakeup,
                           std::chrono::steady_clock::time_point deadline);
