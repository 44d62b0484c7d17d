/*
 * Supplies the socket pieces the FTP and UDP components use: strict IPv4 parsing and formatting,
 * name resolution that never lets the resolver read a numeric text its own way, owned descriptors,
 * an eventfd wake-up, and a poll loop that waits on a socket and that wake-up together.
 * IdWaitSocket looks at the wake-up first, so a raised wake-up wins over a ready socket. It also
 * works out the time left on every round, so interruptions never stretch the deadline.
 */
#include "IdStack.h"

#include "IdException.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

bool IdParseIPv4(std::string_view text, std::uint32_t& address) {
    std::uint32_t result = 0;
    int parts = 0;
    std::size_t i = 0;
    for (;;) {
        unsigned value = 0;
        std::size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            // Checked after each digit: "256" fails at its third digit, while "0000000010" is 10.
            if (value > 255) return false;
        }
        // An empty part, as in "1..2.3" or a trailing dot, is refused.
        if (digits == 0) return false;
        result = (result << 8) | value;
        if (++parts == 4) break;
        if (i >= text.size() || text[i] != '.') return false;
        ++i;
    }
    if (i != text.size()) return false;
    address = result;
    return true;
}

std::string IdIPv4ToText(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

sockaddr_in IdResolveIPv4(const std::string& host, std::uint16_t port) {
    if (host.empty()) throw EIdSocketError("No host address given", 0);
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    std::uint32_t address = 0;
    if (IdParseIPv4(host, address)) {
        result.sin_addr.s_addr = htonl(address);
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, whatever the caller's socket type
    // IdParseIPv4 has already failed, so any success of this numeric-only lookup means a numeric
    // form it refuses, such as three parts.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    // The resolver would read the other numeric forms (octal and hex parts, fewer than four
    // parts) where the user most likely meant a decimal address: refuse them instead.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
        ::freeaddrinfo(found);
        throw EIdSocketError("\"" + host + "\" is no valid IPv4 address", 0);
    }
    hints.ai_flags = 0;
    found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        // EAI_SYSTEM leaves the reason in errno; the other codes have their own text.
        const std::string reason =
            status == EAI_SYSTEM ? IdErrorText(errno) : std::string(::gai_strerror(status));
        throw EIdSocketError("Cannot resolve the host name \"" + host + "\": " + reason, 0);
    }
    // Only the first entry is used; with AF_INET it is an IPv4 address.
    result.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return result;
}

std::string IdErrorText(int error) {
    return std::system_category().message(error);
}

TIdHandle& TIdHandle::operator=(TIdHandle&& other) noexcept {
    if (this != &other) {
        // The self check keeps a self-assignment from closing its own descriptor.
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int TIdHandle::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TIdHandle::Close() {
    // Resetting to -1 makes a second Close, or the destructor after it, do nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Non-blocking, so a Raise on a full counter and a Clear on a zero one return instead of hanging.
TIdWakeup::TIdWakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_.Valid()) throw EIdSocketError("Cannot create an event descriptor", errno);
}

void TIdWakeup::Raise() {
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is raised already.
    [[maybe_unused]] const auto written = ::write(fd_.Get(), &one, sizeof one);
}

void TIdWakeup::Clear() {
    std::uint64_t count = 0;
    // One read sets the counter to zero however many Raises came.
    [[maybe_unused]] const auto read = ::read(fd_.Get(), &count, sizeof count);
}

TIdWaitResult IdWaitSocket(int fd, short events, const TIdWakeup& wakeup,
                           std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const bool bounded = deadline != steady_clock::time_point::max();
    for (;;) {
        int timeout = -1;
        if (bounded) {
            const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
            // ceil makes 0.3 ms left a 1 ms poll, never early; the clamp keeps a passed deadline
            // from becoming -1, which poll would take as no limit.
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        }
        pollfd fds[2] = {{wakeup.Fd(), POLLIN, 0}, {fd, events, 0}};
        const int n = ::poll(fds, 2, timeout);
        // The wake-up is checked before the socket, so an abort or stop is never hidden by pending
        // data.
        if (n > 0 && fds[0].revents) return TIdWaitResult::WokenUp;
        if (n > 0 && fds[1].revents) return TIdWaitResult::Ready;
        // Not expected to fail but by a signal; if it does, neither spin nor overstay.
        if (n < 0 && errno != EINTR) std::this_thread::sleep_for(milliseconds(1));
        // Reached after a timeout, a signal or a failure; an unbounded wait simply polls again.
        if (bounded && steady_clock::now() >= deadline) return TIdWaitResult::TimedOut;
    }
}
