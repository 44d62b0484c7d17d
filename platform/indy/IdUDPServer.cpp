/*
 * Runs a UDP listener on its own thread. SetActive(true) binds the socket, copies the handlers and
 * settings into a shared Listener and starts the thread. Run waits for a datagram or the stop
 * wake-up and copies each datagram with its sender. Deliver filters it through AcceptSender and
 * hands it to OnUDPRead in the listener's or the GUI thread. SetActive(false) marks stopping,
 * raises the wake-up and waits a bounded time for the thread's promise, then joins the thread or
 * detaches it.
 */
#include "IdUDPServer.h"

#include "IdException.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

// Everything the listener's thread touches. The thread holds it too, so a thread that outlives
// a bounded stop (a handler that would not return) never reaches a destroyed server.
struct TIdUDPServer::Listener {
    TIdHandle socket;
    TIdWakeup stop;
    std::atomic<bool> stopping{false};
    TIdUDPServer* server = nullptr;
    TUDPReadEvent handler;
    TUDPAcceptSender acceptSender;
    bool threaded = false;
    std::size_t bufferSize = 0;
    std::uint16_t port = 0;
    std::thread thread;
    std::future<void> ended;

    void Run();
    void Deliver(const TIdBytes& data, const TIdSocketHandle& sender);
};

void TIdUDPServer::Listener::Run() {
    TIdBytes buffer(bufferSize);
    // The wait has no deadline; only the stop wake-up or a datagram ends it.
    while (!stopping) {
        const auto woke =
            IdWaitSocket(socket.Get(), POLLIN, stop, std::chrono::steady_clock::time_point::max());
        if (woke == TIdWaitResult::WokenUp) return;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT makes sure a readiness that brings no datagram never blocks the thread
        // where a stop cannot reach it.
        const ssize_t n = ::recvfrom(socket.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            // Nothing a bound UDP socket should report; do not spin on it.
            if (errno != EAGAIN && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // A datagram longer than the buffer arrives cut; an empty one is delivered as empty data.
        const TIdBytes data(buffer.begin(), buffer.begin() + n);
        TIdSocketHandle sender;
        sender.PeerAddress = ntohl(from.sin_addr.s_addr);
        sender.PeerIP = IdIPv4ToText(sender.PeerAddress);
        sender.PeerPort = ntohs(from.sin_port);
        Deliver(data, sender);
    }
}

void TIdUDPServer::Listener::Deliver(const TIdBytes& data, const TIdSocketHandle& sender) {
    if (!handler) return;
    try {
        // Inside the try, so an exception from AcceptSender is also passed on to the GUI thread.
        if (stopping || (acceptSender && !acceptSender(sender))) return;
        if (threaded) {
            if (!stopping) handler(server, data, sender);
        } else {
            // Looked at again in the GUI thread: a stop may have come while the call waited.
            TThread::Synchronize(nullptr, [&] {
                if (!stopping) handler(server, data, sender);
            });
        }
    } catch (...) {
        // Rethrown by a queued call, so it is shown in the GUI thread while the listener goes on.
        TThread::Queue(nullptr,
                       [error = std::current_exception()] { std::rethrow_exception(error); });
    }
}

TIdUDPServer::TIdUDPServer(TComponent* AOwner) : TComponent(AOwner) {}

TIdUDPServer::~TIdUDPServer() {
    SetActive(false);
}

int TIdUDPServer::BoundPort() const {
    return listener_ ? listener_->port : 0;
}

void TIdUDPServer::SetActive(bool active) {
    // Activating twice neither rebinds nor starts a second thread.
    if (active == GetActive()) return;
    if (active) {
        const auto what = "Could not bind the UDP port " + std::to_string(port_) + ": ";
        auto listener = std::make_shared<Listener>();
        listener->socket = TIdHandle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!listener->socket.Valid())
            throw EIdCouldNotBindSocket(what + IdErrorText(errno), errno);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        // A throw here drops the only reference to the Listener, which closes the socket; no
        // thread has started yet.
        if (::bind(listener->socket.Get(), reinterpret_cast<const sockaddr*>(&address),
                   sizeof address) != 0)
            throw EIdCouldNotBindSocket(what + IdErrorText(errno), errno);
        socklen_t length = sizeof address;
        ::getsockname(listener->socket.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        listener->port = ntohs(address.sin_port);
        listener->server = this;
        listener->handler = OnUDPRead;
        listener->acceptSender = AcceptSender;
        listener->threaded = ThreadedEvent;
        // For example 0 becomes 1 and 100000 becomes 65536.
        listener->bufferSize = static_cast<std::size_t>(std::clamp(BufferSize, 1, 65536));
        std::promise<void> ended;
        listener->ended = ended.get_future();
        // The thread holds its own reference, and the promise lets the stop wait with a limit,
        // which join cannot do.
        listener->thread = std::thread([listener, ended = std::move(ended)]() mutable {
            listener->Run();
            ended.set_value();
        });
        // Set only after the thread has started, so a failed activation leaves the server
        // inactive.
        listener_ = std::move(listener);
        return;
    }

    // Moved out first, so GetActive is false at once.
    const auto listener = std::move(listener_);
    listener->stopping = true;
    listener->stop.Raise();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopWaitMs);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // A handler may be waiting for the GUI thread: serve it when that is us.
        if (InMainThread()) CheckSynchronize();
        ended = listener->ended.wait_for(std::chrono::milliseconds(InMainThread() ? 5 : 50)) ==
                std::future_status::ready;
    }
    // A detached thread keeps the Listener alive through its own reference; with stopping set, it
    // calls no handler afterwards.
    if (ended)
        listener->thread.join();
    else
        listener->thread.detach();
}
