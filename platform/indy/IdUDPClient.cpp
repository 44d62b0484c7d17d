/*
 * Sends datagrams from an unconnected IPv4 socket that opens on first use. Send resolves Host and
 * Port only when they differ from the pair resolved last, keeps the address in destination_, and
 * retries a send interrupted by a signal.
 */
#include "IdUDPClient.h"

#include "IdException.h"

#include <cerrno>
#include <sys/socket.h>

TIdUDPClient::TIdUDPClient(TComponent* AOwner) : TComponent(AOwner) {}

TIdUDPClient::~TIdUDPClient() = default;

void TIdUDPClient::SetActive(bool active) {
    if (!active) {
        socket_.Close();
        return;
    }
    if (socket_.Valid()) return;
    socket_ = TIdHandle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket_.Valid())
        throw EIdSocketError("Cannot open a UDP socket: " + IdErrorText(errno), errno);
}

void TIdUDPClient::Send(std::string_view AData) {
    SetActive(true);
    // resolved_ is cleared first, so a failed resolution leaves no old address marked as current;
    // the next Send resolves again.
    if (!resolved_ || resolvedHost_ != Host || resolvedPort_ != port_) {
        resolved_ = false;
        destination_ = IdResolveIPv4(Host, port_);
        resolvedHost_ = Host;
        resolvedPort_ = port_;
        resolved_ = true;
    }
    for (;;) {
        const ssize_t sent =
            ::sendto(socket_.Get(), AData.data(), AData.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
        if (sent == static_cast<ssize_t>(AData.size())) return;
        if (sent < 0 && errno == EINTR) continue;
        // A send that took fewer bytes than given sets no errno and is reported as EMSGSIZE.
        const int error = sent < 0 ? errno : EMSGSIZE;
        throw EIdSocketError("Cannot send a datagram of " + std::to_string(AData.size()) +
                                 " bytes to " + Host + ":" + std::to_string(port_) + ": " +
                                 IdErrorText(error),
                             error);
    }
}
