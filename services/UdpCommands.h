#pragma once
// The UDP commands and the UDP settings' checks, as the main window uses them: which sender is
// heard, what a datagram asks for, whether an address or port text is valid, and the texts the
// window shows. The window does what the answer says (the start and stop of acquisition and of
// the output, the beep).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMainFormState;

// What a command datagram asks of the window.
enum class TUdpCommandAction {
    None,             // nothing to do (START while running, STOP while stopped)
    StartAcquisition, // BStartStopClick while stopped
    StopAcquisition,  // BStartStopClick while running
    StartUdpOutput,   // StartUDPlogClick
    StopUdpOutput,    // StopUDPlogClick
    Beep,             // an unknown command: a beep of 800 Hz for 500 ms, which must not block
};

// The longest command datagram the window's listener reads; a longer one is cut to it.
inline constexpr std::size_t UdpCommandBufferSize = 16384;

// The datagram's text without leading and trailing characters of code 32 or below, in upper
// case.
std::string NormalizeUdpCommand(std::string_view text);

// The action of a command datagram. START only starts and STOP only stops: a remote STOP never
// starts acquisition.
TUdpCommandAction ExecUDPCommand(std::string_view text, bool running);

// Whether a datagram from the sender (an IPv4 address in host byte order) is heard: only this
// machine (the loopback range 127.0.0.0/8) and the host the UDP output sends to (outputAddress,
// IPAddress) may command the program. Others are dropped without a beep.
bool UdpCommandSenderAllowed(std::uint32_t sender, const std::string& outputAddress);

// The same rule, asked in the listener's thread for each datagram, so that strangers are
// dropped there. The GUI thread gives it the output address whenever IPAddress may have changed
// (a settings set loaded, the address command); the address is kept whole in one atomic word,
// so neither side ever waits for the other.
class TUdpCommandSenders {
public:
    void SetOutputAddress(std::string_view outputAddress);
    bool Allowed(std::uint32_t sender) const;

private:
    static constexpr std::uint64_t HasOutput = std::uint64_t(1) << 32;
    std::atomic<std::uint64_t> output_{0}; // the address in the low 32 bits, with HasOutput
};

// Whether the window hears commands now: from the first show, which binds the listener, until
// the exit sequence begins.
bool UdpCommandsTaken(const TMainFormState& form);

// The commands that come while the program is still starting (before the first idle turn has
// readied the sound card): the last of START and STOP and the last of UDPSTART and UDPSTOP are
// kept, and carried out once the start-up has ended, as if they came then. A START carried out
// at once could only fail before the sound library is ready, and during the start-up's card
// question it would open a card nobody has confirmed.
class TStartUpCommands {
public:
    // Keeps the datagram's command when it is one of the four (a later one of its pair replaces
    // it); false for any other text, which is not kept.
    bool Keep(std::string_view text);
    // The kept commands, normalized, in the order in which they came; none are kept after.
    std::vector<std::string> Take();

private:
    struct TKept {
        std::string Command;
        unsigned Order = 0; // 0: none kept
    };
    TKept acquisition_, output_;
    unsigned count_ = 0;
};

// A dotted IPv4 address: exactly four parts of one or more decimal digits, each 0 to 255. A
// text longer than 255 characters is refused unread.
bool IsValidIP(std::string_view text);

// A port text as the port commands read it: an optional sign and decimal digits within the int
// range; anything else gives none. Any number is stored (the sockets use its low 16 bits).
std::optional<int> ParseUdpPort(std::string_view text);

// The texts of the UDP setting commands (caption "Tovi V2"; errors with the error icon, owned
// by MsgOwner).
inline constexpr const char* UdpCaption = "Tovi V2";
inline constexpr const char* UdpAddressPrompt = "Specify the IP address for UDP sending";
inline constexpr const char* UdpPortOutPrompt = "Specify the port number for UDP sending";
inline constexpr const char* UdpPortInPrompt = "Specify the port number for UDP input";
inline constexpr const char* UdpInvalidAddressText = "Invalid IP address...";
inline constexpr const char* UdpInvalidPortText = "Invalid, non numeric, value...";
