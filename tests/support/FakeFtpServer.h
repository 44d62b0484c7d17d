#pragma once
// A fake FTP server for tests: one control connection, driven by a script in a thread of its
// own, to play servers that stall, reset or send what no FTP server should. Every wait is
// bounded, and the destructor ends the script's waits and closes every socket.

#include "IdStack.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

class FakeFtpServer {
public:
    using Clock = std::chrono::steady_clock;
    using Script = std::function<void(FakeFtpServer&)>;

    explicit FakeFtpServer(Script script, int backlog = 4) {
        listener_ = Listen(backlog);
        thread_ = std::thread([this, script = std::move(script)] {
            try {
                script(*this);
            } catch (...) {
            }
        });
    }
    ~FakeFtpServer() {
        stop_.Raise();
        thread_.join();
    }
    int Port() const { return PortOf(listener_.Get()); }

    // --- the script's side
    bool Accept() { return AcceptOn(listener_, control_); }
    void Send(const std::string& line) {
        const std::string text = line + "\r\n";
        [[maybe_unused]] auto sent = ::send(control_.Get(), text.data(), text.size(), MSG_NOSIGNAL);
    }
    // The next command line; empty when the client closed, or at the stop, or after 10 s.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        while (Wait(control_.Get()) && ::recv(control_.Get(), &c, 1, 0) == 1) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::lock_guard lock(mutex_);
                commands_.push_back(line);
                return line;
            }
            line += c;
        }
        return {};
    }
    // Greeting and login, each command answered as a server that accepts it.
    void Login() {
        Accept();
        Send("220 fake ready");
        ReadLine();
        Send("331 password please");
        ReadLine();
        Send("230 in");
        ReadLine();
        Send("200 binary");
    }
    // Opens the data listener (receive buffer small, so a client that sends fills it soon)
    // and answers PASV.
    void Passive() {
        ReadLine();
        dataListener_ = Listen(1, 4096);
        const int port = PortOf(dataListener_.Get());
        Send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
             std::to_string(port % 256) + ")");
    }
    bool AcceptData() { return AcceptOn(dataListener_, data_); }
    int Control() const { return control_.Get(); }
    // Drops a connection with a reset, as a server that fails or is killed does.
    void ResetData() { Reset(data_); }
    void ResetControl() { Reset(control_); }
    void WaitForStop() { Wait(stop_.Fd(), std::chrono::seconds(60)); }
    // Waits for the time; false when the stop comes first.
    bool Pause(std::chrono::milliseconds span) {
        return IdWaitSocket(stop_.Fd(), POLLIN, stop_, Clock::now() + span) ==
               TIdWaitResult::TimedOut;
    }
    // Drains the data connection: "eof" for a close, "reset" for a reset, "open" at the stop.
    std::string DataEnd() {
        char buffer[65536];
        while (Wait(data_.Get())) {
            const ssize_t n = ::recv(data_.Get(), buffer, sizeof buffer, 0);
            if (n == 0) return "eof";
            if (n < 0) return errno == ECONNRESET ? "reset" : "error";
        }
        return "open";
    }

    // --- the test's side
    std::vector<std::string> Commands() {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    bool WaitForCommand(const std::string& prefix,
                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            for (const std::string& c : Commands())
                if (c.rfind(prefix, 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The control connection's port on the client's side.
    int ClientPort() {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(control_.Get(), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            return 0;
        return ntohs(peer.sin_port);
    }

private:
    static TIdHandle Listen(int backlog, int receiveBuffer = 0) {
        TIdHandle s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (receiveBuffer > 0)
            ::setsockopt(s.Get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(s.Get(), backlog) != 0)
            throw std::runtime_error("fake server cannot listen");
        return s;
    }
    static void Reset(TIdHandle& connection) {
        const linger reset{1, 0};
        ::setsockopt(connection.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        connection.Close();
    }
    static int PortOf(int fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    bool Wait(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return IdWaitSocket(fd, POLLIN, stop_, Clock::now() + limit) == TIdWaitResult::Ready;
    }
    bool AcceptOn(const TIdHandle& listener, TIdHandle& connection) {
        if (!Wait(listener.Get())) return false;
        connection = TIdHandle(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        return connection.Valid();
    }

    TIdWakeup stop_;
    TIdHandle listener_, control_, dataListener_, data_;
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

// A server that takes every connection, counts it and never says a word (a server that hangs).
inline FakeFtpServer::Script CountsAndNeverGreets(std::atomic<int>& connections) {
    return [&connections](FakeFtpServer& f) {
        for (;;) {
            if (f.Accept())
                ++connections;
            else if (!f.Pause(std::chrono::milliseconds(0)))
                return; // the stop
        }
    };
}
