/*
 * Turns command datagrams into window actions and checks the UDP settings' texts. Each text is
 * normalized once (trimmed, upper-cased) before any comparison. TUdpCommandSenders packs the
 * output address and a has-address flag into one atomic word, written by the GUI thread and read
 * by the listener. TStartUpCommands keeps one slot per command pair, numbered by arrival, until
 * Take hands them back in order.
 */
#include "UdpCommands.h"

#include "IdStack.h"
#include "MainState.h"

#include <algorithm>
#include <charconv>
#include <utility>

std::string NormalizeUdpCommand(std::string_view text) {
    // The cast to unsigned char keeps bytes above 127 from reading as negative and being trimmed
    // as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::string command(text);
    // ASCII only: a byte above 127 can never match a command, whatever it stands for.
    for (char& c : command)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return command;
}

TUdpCommandAction ExecUDPCommand(std::string_view text, bool running) {
    const std::string command = NormalizeUdpCommand(text);
    if (command == "START")
        return running ? TUdpCommandAction::None : TUdpCommandAction::StartAcquisition;
    if (command == "STOP")
        return running ? TUdpCommandAction::StopAcquisition : TUdpCommandAction::None;
    if (command == "UDPSTART") return TUdpCommandAction::StartUdpOutput;
    if (command == "UDPSTOP") return TUdpCommandAction::StopUdpOutput;
    return TUdpCommandAction::Beep;
}

bool UdpCommandSenderAllowed(std::uint32_t sender, const std::string& outputAddress) {
    TUdpCommandSenders senders;
    senders.SetOutputAddress(outputAddress);
    return senders.Allowed(sender);
}

void TUdpCommandSenders::SetOutputAddress(std::string_view outputAddress) {
    std::uint32_t output = 0;
    output_ = IdParseIPv4(outputAddress, output) ? HasOutput | output : 0;
}

bool TUdpCommandSenders::Allowed(std::uint32_t sender) const {
    if ((sender >> 24) == 127) return true;
    const std::uint64_t output = output_;
    // The word is loaded once, so the flag and the address always come from the same store.
    return (output & HasOutput) && sender == static_cast<std::uint32_t>(output);
}

bool UdpCommandsTaken(const TMainFormState& form) {
    return form.SettingsLoaded && !Exiting;
}

bool TStartUpCommands::Keep(std::string_view text) {
    std::string command = NormalizeUdpCommand(text);
    TKept* kept = nullptr;
    if (command == "START" || command == "STOP")
        kept = &acquisition_;
    else if (command == "UDPSTART" || command == "UDPSTOP")
        kept = &output_;
    if (!kept) return false;
    *kept = {std::move(command), ++count_};
    return true;
}

std::vector<std::string> TStartUpCommands::Take() {
    std::vector<TKept> kept;
    for (TKept* k : {&acquisition_, &output_})
        if (k->Order != 0) kept.push_back(std::exchange(*k, {}));
    std::sort(kept.begin(), kept.end(),
              [](const TKept& a, const TKept& b) { return a.Order < b.Order; });
    std::vector<std::string> commands;
    for (TKept& k : kept)
        commands.push_back(std::move(k.Command));
    count_ = 0;
    return commands;
}

bool IsValidIP(std::string_view text) {
    std::uint32_t address = 0;
    return text.size() <= 255 && IdParseIPv4(text, address);
}

std::optional<int> ParseUdpPort(std::string_view text) {
    // from_chars takes no '+', so one leading plus is dropped; "+-5" keeps it and fails, and a
    // lone "+" fails.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text ("80x") and values beyond the int range are refused.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return {};
    return value;
}
