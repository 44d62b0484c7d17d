// The FTP reply reader over any bytes a server may send: replies are read one after another
// until the bytes run out or are refused; a reply read is whole (a code of 100 to 599, at
// least one line, bytes consumed within what was given and within the bounds), and the
// passive-mode reader never gives port 0.

#include "IdException.h"
#include "IdReplyRFC.h"

#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = AsText(data, size);
    try {
        while (!input.empty()) {
            TIdReplyRFC reply;
            std::size_t consumed = 0;
            if (IdParseReply(input, reply, consumed) == TIdReplyParse::Incomplete) break;
            if (consumed == 0 || consumed > input.size() || consumed > IdMaxReplyBytes ||
                reply.Code < 100 || reply.Code > 599 || reply.Lines.empty())
                std::abort();
            (void)reply.FormattedReply();
            const std::string text = reply.Text();
            std::uint32_t address = 0;
            std::uint16_t port = 0;
            if (IdParsePassiveReply(text, address, port) && port == 0) std::abort();
            input.remove_prefix(consumed);
        }
    } catch (const EIdProtocolError&) {
    }
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    if (IdParsePassiveReply(AsText(data, size), address, port) && port == 0) std::abort();
    return 0;
}
