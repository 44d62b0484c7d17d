/*
 * Turns the raw bytes of an FTP control connection into replies, and reads the address of a PASV
 * reply. IdParseReply walks the input line by line and checks the size bounds and the first bytes
 * before it waits for a line end, so a runaway or non-FTP line is refused while still unfinished.
 * It stops at the first line that ends the reply, and the caller keeps the bytes after it for the
 * next call. FormattedReply and Text render a parsed reply; Text also strips each line's own code.
 */
#include "IdReplyRFC.h"

#include "IdException.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The code when the line begins one: three digits, the first 1..5, then a blank, "-" or the end.
int CodeOf(std::string_view line) {
    if (line.size() < 3 || line[0] < '1' || line[0] > '5' || !IsDigit(line[1]) || !IsDigit(line[2]))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Whether the first bytes of a reply (as many as have come, up to four) can begin one.
bool CanBeginReply(std::string_view start) {
    // Each byte is compared with the same place in "100" and "599": "6" fails at once, while "42"
    // passes because more bytes may still come.
    static constexpr std::string_view lowest = "100", highest = "599";
    for (std::size_t i = 0; i < start.size() && i < 4; ++i) {
        const char c = start[i];
        // The fourth byte may also be a line end, since a bare "220\r\n" is a whole reply.
        if (i == 3) return c == ' ' || c == '-' || c == '\r' || c == '\n';
        if (c < lowest[i] || c > highest[i]) return false;
    }
    return true;
}

// A line "nnn" or "nnn text": the last line of a reply whose code is nnn.
bool EndsReply(std::string_view line, std::string_view code) {
    // Only a blank ends the reply; "250-more" is a continuation line even inside a multi-line
    // reply.
    return line.substr(0, 3) == code && (line.size() == 3 || line[3] == ' ');
}

} // namespace

std::string TIdReplyRFC::FormattedReply() const {
    std::string text;
    for (const std::string& line : Lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

std::string TIdReplyRFC::Text() const {
    const std::string code = std::to_string(Code);
    std::string text;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string_view line = Lines[i];
        // Only lines that begin with the reply's own code are stripped; other continuation lines
        // stay whole.
        if (line.substr(0, 3) == code && (line.size() == 3 || line[3] == ' ' || line[3] == '-'))
            line.remove_prefix(std::min<std::size_t>(line.size(), 4));
        if (i > 0) text += '\n';
        text += line;
    }
    return text;
}

TIdReplyParse IdParseReply(std::string_view input, TIdReplyRFC& reply, std::size_t& consumed) {
    TIdReplyRFC result;
    std::string_view code;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = input.find('\n', pos);
        // Counts the newline, or all bytes so far when none has come, so 5000 bytes without a
        // newline throw at once.
        const std::size_t lineBytes =
            (end == std::string_view::npos ? input.size() : end + 1) - pos;
        if (lineBytes > IdMaxReplyLine)
            throw EIdProtocolError("The server sent a reply line longer than " +
                                   std::to_string(IdMaxReplyLine) + " bytes");
        // pos + lineBytes is the reply's length so far, its earlier lines included.
        if (pos + lineBytes > IdMaxReplyBytes)
            throw EIdProtocolError("The server sent a reply longer than " +
                                   std::to_string(IdMaxReplyBytes) + " bytes");
        std::string_view line = input.substr(pos, lineBytes);
        // Refused as soon as its first bytes show it, not after a whole line has come.
        if (result.Lines.empty() && !CanBeginReply(line))
            throw EIdProtocolError("The server sent no FTP reply");
        // Comes after the checks, so an invalid or oversized prefix throws even while incomplete.
        if (end == std::string_view::npos) return TIdReplyParse::Incomplete;
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        result.Lines.emplace_back(line);
        if (result.Lines.size() == 1) {
            result.Code = CodeOf(line);
            if (result.Code == 0) throw EIdProtocolError("The server sent no FTP reply");
            // A view into input, valid for this call; the first line always starts at offset 0.
            code = input.substr(0, 3);
            // "220 ready" or "220" is the whole reply; "220-" goes on until a line "220 ..." or
            // "220".
            if (line.size() == 3 || line[3] == ' ') break;
        } else if (EndsReply(line, code)) {
            break;
        }
    }
    reply = std::move(result);
    // Includes the last line's CR LF, so the next reply begins exactly there.
    consumed = pos;
    return TIdReplyParse::Complete;
}

bool IdParsePassiveReply(std::string_view text, std::uint32_t& address, std::uint16_t& port) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!IsDigit(text[start])) continue;
        unsigned parts[6];
        std::size_t i = start;
        int n = 0;
        for (; n < 6; ++n) {
            unsigned value = 0;
            std::size_t digits = 0;
            // Reading stops once a value passes 255, so a long digit run cannot overflow: "1000"
            // stops at 1000 and is refused.
            for (; i < text.size() && IsDigit(text[i]) && value <= 255; ++i, ++digits)
                value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (digits == 0 || value > 255) break;
            parts[n] = value;
            if (n < 5) {
                // Nothing has to follow the sixth number, so the ")" of "(10,0,0,1,4,1)" is never
                // looked at; that gives port 4*256+1 = 1025.
                if (i >= text.size() || text[i] != ',') break;
                ++i;
            }
        }
        if (n == 6) {
            address = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
            port = static_cast<std::uint16_t>(parts[4] << 8 | parts[5]);
            // A zero port ends the search with false; later numbers are not tried.
            return port != 0;
        }
        // Numbers before the six (the reply code among them) are skipped: go on past them.
        while (start + 1 < text.size() && IsDigit(text[start + 1]))
            ++start;
    }
    return false;
}
