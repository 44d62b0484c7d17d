// The UDP command path over any datagram and sender: the bytes as the window's listener hands
// them over (a real datagram through the listener set up as the window sets it up: its buffer
// cuts what is longer, NUL bytes and all other bytes arrive as sent, the sender rule runs in the
// listener's thread, the handler in the GUI thread), the command's action on them (START only
// starts, STOP only stops), what the start-up keeps of them, the sender rule (this machine is
// always heard) and the address and port checks of the UDP settings.

#include "IdStack.h"
#include "IdUDPServer.h"
#include "UdpCommands.h"

#include "FuzzSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <vector>

namespace {

// The longest payload of one IPv4 datagram.
constexpr std::size_t MaxDatagram = 65507;

// The window's listener on a port of the system's choice, and a socket that sends to it from
// this machine. This thread is the GUI thread.
class ListenerRig {
public:
    ListenerRig() {
        SetMainThread();
        senders_.SetOutputAddress("192.0.2.1");
        server_.BufferSize = UdpCommandBufferSize;
        server_.ThreadedEvent = false;
        server_.AcceptSender = [this](const TIdSocketHandle& peer) {
            return senders_.Allowed(peer.PeerAddress);
        };
        server_.OnUDPRead = [this](TIdUDPServer*, const TIdBytes& data, const TIdSocketHandle&) {
            if (!InMainThread() || received_) std::abort();
            received_.emplace(data.begin(), data.end());
        };
        server_.Active = true;
        socket_ = TIdHandle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!socket_.Valid()) std::abort();
        to_.sin_family = AF_INET;
        to_.sin_port = htons(static_cast<std::uint16_t>(server_.BoundPort()));
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }

    // The datagram's bytes as the window's handler gets them.
    std::string RoundTrip(std::string_view datagram) {
        received_.reset();
        if (::sendto(socket_.Get(), datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to_),
                     sizeof to_) != static_cast<ssize_t>(datagram.size()))
            std::abort();
        // Loopback loses no datagram while one at a time is in flight; the bound is for a
        // machine under heavy load.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!received_) {
            if (std::chrono::steady_clock::now() > end) std::abort();
            CheckSynchronize(10);
        }
        return *received_;
    }

private:
    TUdpCommandSenders senders_;
    TIdUDPServer server_;
    TIdHandle socket_;
    sockaddr_in to_{};
    std::optional<std::string> received_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = AsText(data, size);

    if (size <= MaxDatagram) {
        static ListenerRig listener;
        const std::string handed = listener.RoundTrip(text);
        if (handed != text.substr(0, UdpCommandBufferSize)) std::abort();
        for (const bool running : {false, true})
            if (ExecUDPCommand(handed, running) !=
                ExecUDPCommand(text.substr(0, UdpCommandBufferSize), running))
                std::abort();
    }

    for (const bool running : {false, true}) {
        const TUdpCommandAction action = ExecUDPCommand(text, running);
        if (running && action == TUdpCommandAction::StartAcquisition) std::abort();
        if (!running && action == TUdpCommandAction::StopAcquisition) std::abort();
    }
    const std::string command = NormalizeUdpCommand(text);
    if (command.size() > text.size()) std::abort();
    if (!command.empty() && (static_cast<unsigned char>(command.front()) <= ' ' ||
                             static_cast<unsigned char>(command.back()) <= ' '))
        std::abort();

    // Kept while the program starts: the four commands of the two pairs, and nothing else; the
    // later of a pair replaces the earlier.
    const bool pair =
        command == "START" || command == "STOP" || command == "UDPSTART" || command == "UDPSTOP";
    TStartUpCommands startUp;
    if (startUp.Keep(text) != pair) std::abort();
    if (startUp.Keep(text) != pair) std::abort();
    const std::vector<std::string> kept = startUp.Take();
    if (kept != (pair ? std::vector<std::string>{command} : std::vector<std::string>{}))
        std::abort();
    if (!startUp.Take().empty()) std::abort();

    // The sender: the first four bytes; the output address: the rest.
    if (size >= 4) {
        std::uint32_t sender;
        std::memcpy(&sender, data, 4);
        const std::string output(text.substr(4));
        const bool allowed = UdpCommandSenderAllowed(sender, output);
        if ((sender >> 24) == 127 && !allowed) std::abort();
        if (!IsValidIP(output) && (sender >> 24) != 127 && allowed) std::abort();
    }
    (void)IsValidIP(text);
    (void)ParseUdpPort(text);
    return 0;
}
