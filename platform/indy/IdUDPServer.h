#pragma once
// The UDP listener: binds DefaultPort on every IPv4 interface and hands each datagram, with its
// sender, to OnUDPRead. Without SO_REUSEADDR, so a second listener on the same port is refused
// instead of silently sharing (or taking) the datagrams.

#include "Classes.h"
#include "IdStack.h"
#include "Property.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TIdBytes = std::vector<std::uint8_t>;

// The sender of a datagram.
struct TIdSocketHandle {
    std::string PeerIP;          // dotted
    std::uint32_t PeerAddress{}; // host byte order
    std::uint16_t PeerPort{};
};

class TIdUDPServer;
using TUDPReadEvent = std::function<void(TIdUDPServer* Sender, const TIdBytes& AData,
                                         const TIdSocketHandle& ABinding)>;
using TUDPAcceptSender = std::function<bool(const TIdSocketHandle& ABinding)>;

class TIdUDPServer : public TComponent {
public:
    explicit TIdUDPServer(TComponent* AOwner = nullptr);
    // Deactivates.
    ~TIdUDPServer() override;

    int GetDefaultPort() const { return port_; }
    // Keeps the low 16 bits of the number; takes effect at the next activation.
    void SetDefaultPort(int port) { port_ = IdPortOf(port); }
    bool GetActive() const { return listener_ != nullptr; }
    // Activation binds the port and starts the listener's thread; it throws
    // EIdCouldNotBindSocket, naming the port, when the port is taken or not allowed.
    // Deactivation stops the thread: it lets a handler that runs end (the GUI thread serves
    // the calls handed to it meanwhile), waits at most StopWaitMs for that, and calls no
    // handler afterwards.
    void SetActive(bool active);

    Property<int, &TIdUDPServer::GetDefaultPort, &TIdUDPServer::SetDefaultPort> DefaultPort{this};
    Property<bool, &TIdUDPServer::GetActive, &TIdUDPServer::SetActive> Active{this};
    // The longest datagram read, in bytes (1 to 65536); a longer one is cut to this length.
    int BufferSize = 8192;
    // false: OnUDPRead runs in the GUI thread (TThread::Synchronize; the listener waits for
    // it). true: OnUDPRead runs in the listener's thread. An exception a handler throws is
    // shown in the GUI thread (as a queued call's is) and the listener goes on.
    bool ThreadedEvent = false;
    TUDPReadEvent OnUDPRead;
    // Asked in the listener's thread for each datagram, before any hand-over: false drops the
    // datagram there, so that a flood from unwanted senders never reaches the GUI thread.
    // Unset: every datagram is handed on. Like OnUDPRead, taken when the server is activated.
    TUDPAcceptSender AcceptSender;

    // The port bound while active (the system's choice when DefaultPort is 0), else 0.
    int BoundPort() const;

    static constexpr int StopWaitMs = 5000;

private:
    struct Listener;
    int port_ = 0;
    std::shared_ptr<Listener> listener_;
};
