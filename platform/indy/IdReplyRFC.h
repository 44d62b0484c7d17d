#pragma once
// FTP replies (RFC 959) read from the bytes a server sent, within fixed bounds, so that a
// server sending an endless line or endless continuation lines is refused, not buffered.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TIdReplyRFC {
    int Code = 0;
    // The reply's lines as received, without their line ends ("250-first", ..., "250 last").
    std::vector<std::string> Lines;

    // The lines joined by "\n", codes included: what a server message pane shows.
    std::string FormattedReply() const;
    // The lines without the code and its separator ("250-", "250 "), joined by "\n": the
    // message of an error reply.
    std::string Text() const;
};

enum class TIdReplyParse { Incomplete, Complete };

constexpr std::size_t IdMaxReplyLine = 4096;   // bytes of one line, line end included
constexpr std::size_t IdMaxReplyBytes = 65536; // bytes of one whole reply

// Reads the reply at the start of input. Complete: reply holds it and consumed the number of
// bytes it took (what follows belongs to the next reply). Incomplete: the bytes so far may
// still become a reply; call again with more. Lines end with CR LF or LF. Throws
// EIdProtocolError when the bytes cannot begin a reply (no three-digit code 100..599 followed
// by a blank, "-" or the line end) or pass the bounds above.
TIdReplyParse IdParseReply(std::string_view input, TIdReplyRFC& reply, std::size_t& consumed);

// Reads the address and port of a reply to PASV ("227 Entering Passive Mode
// (h1,h2,h3,h4,p1,p2)"): the first six comma-separated numbers 0..255 in the text. False when
// there are none or the port is 0. The address is in host byte order.
bool IdParsePassiveReply(std::string_view text, std::uint32_t& address, std::uint16_t& port);
