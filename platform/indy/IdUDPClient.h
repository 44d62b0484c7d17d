#pragma once
// The UDP client: each Send is one datagram to Host and Port.

#include "Classes.h"
#include "IdStack.h"
#include "Property.h"

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <string_view>

class TIdUDPClient : public TComponent {
public:
    explicit TIdUDPClient(TComponent* AOwner = nullptr);
    ~TIdUDPClient() override;

    int GetPort() const { return port_; }
    // Keeps the low 16 bits of the number (70000 is port 4464).
    void SetPort(int port) { port_ = IdPortOf(port); }
    bool GetActive() const { return socket_.Valid(); }
    // Opens or closes the socket; Send opens it when needed.
    void SetActive(bool active);

    // A dotted IPv4 address (every part decimal) or a host name.
    std::string Host;
    Property<int, &TIdUDPClient::GetPort, &TIdUDPClient::SetPort> Port{this};
    Property<bool, &TIdUDPClient::GetActive, &TIdUDPClient::SetActive> Active{this};

    // Sends the bytes as one datagram. Throws EIdSocketError when the host does not resolve
    // or the system refuses the datagram. The socket is never connected, so a receiver that
    // was not listening (an ICMP "port unreachable") does not fail the sends that follow.
    void Send(std::string_view AData);

private:
    std::uint16_t port_ = 0;
    TIdHandle socket_;
    // The address last resolved, kept while Host and Port stay as they were.
    std::string resolvedHost_;
    std::uint16_t resolvedPort_ = 0;
    bool resolved_ = false;
    sockaddr_in destination_{};
};
