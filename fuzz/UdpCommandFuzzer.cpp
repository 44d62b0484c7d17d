// The UDP command path over any datagram and sender: the command's action (START only starts,
// STOP only stops), the sender rule (this machine is always heard) and the address and port
// checks of the UDP settings.

#include "UdpCommands.h"

#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = AsText(data, size);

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
