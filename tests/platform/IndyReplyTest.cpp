// The FTP reply reader: complete, incomplete, malformed and oversized replies, and the address
// of a passive reply.

#include "IdException.h"
#include "IdReplyRFC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// consumed is how many input bytes the reply took, so a following reply starts there. text is the
// lines without their codes, joined by LF.
struct ReplyCase {
    const char* name;
    std::string input;
    int code;
    std::vector<std::string> lines;
    size_t consumed;
    std::string text;
};

TEST(IndyReply, CompleteRepliesAreReadUpToTheirLastLine) {
    const std::string multi = "230-Welcome\r\n230-  to the server\r\n230 Login successful.\r\n";
    // The counts follow from the input. "150 go\r\n" is 8 bytes, so the 226 after it is left
    // alone. The help case is 10+18+15+14+9 = 66 bytes, and only "214 " with the same code ends
    // it, not "220 " or "2140". Inner lines lose the code only in the form "250-".
    const ReplyCase cases[] = {
        {"single line", "220 ready\r\n", 220, {"220 ready"}, 11, "ready"},
        {"bare LF", "200 ok\n", 200, {"200 ok"}, 7, "ok"},
        {"code alone", "226\r\n", 226, {"226"}, 5, ""},
        {"next reply follows", "150 go\r\n226 done\r\n", 150, {"150 go"}, 8, "go"},
        {"multi-line",
         multi,
         230,
         {"230-Welcome", "230-  to the server", "230 Login successful."},
         multi.size(),
         "Welcome\n  to the server\nLogin successful."},
        {"inner lines of any form",
         "214-Help\r\n 220 not the end\r\n2140 nor this\r\n"
         "220 nor this\r\n214 end\r\n",
         214,
         {"214-Help", " 220 not the end", "2140 nor this", "220 nor this", "214 end"},
         66,
         "Help\n 220 not the end\n2140 nor this\n220 nor this\nend"},
        {"inner line with the code and a dash",
         "250-a\r\n250-b\r\n250 c\r\n",
         250,
         {"250-a", "250-b", "250 c"},
         21,
         "a\nb\nc"},
        {"empty inner line", "211-x\r\n\r\n211 y\r\n", 211, {"211-x", "", "211 y"}, 16, "x\n\ny"},
        {"text with a CR inside", "500 a\rb\r\n", 500, {"500 a\rb"}, 9, "a\rb"},
    };
    // Each case checks code, lines, bytes consumed and text. A failure names the case.
    for (const ReplyCase& c : cases) {
        TIdReplyRFC reply;
        size_t consumed = 0;
        ASSERT_EQ(IdParseReply(c.input, reply, consumed), TIdReplyParse::Complete) << c.name;
        EXPECT_EQ(reply.Code, c.code) << c.name;
        EXPECT_EQ(reply.Lines, c.lines) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
        EXPECT_EQ(reply.Text(), c.text) << c.name;
    }
}

// FormattedReply keeps each line whole, codes included, joined by LF without the CR.
TEST(IndyReply, FormattedReplyKeepsTheCodes) {
    TIdReplyRFC reply;
    size_t consumed = 0;
    ASSERT_EQ(IdParseReply("220-pyftpdlib ready.\r\n220 hello\r\n", reply, consumed),
              TIdReplyParse::Complete);
    EXPECT_EQ(reply.FormattedReply(), "220-pyftpdlib ready.\n220 hello");
}

// Every proper prefix of a complete reply, from the empty string on, is Incomplete. The sentinels
// 999 and 77 show an incomplete read leaves its outputs untouched.
TEST(IndyReply, TheBeginningsOfAReplyAreIncomplete) {
    const std::string whole = "230-Welcome\r\n230-more\r\n230 done\r\n";
    for (size_t n = 0; n < whole.size(); ++n) {
        TIdReplyRFC reply;
        reply.Code = 999;
        size_t consumed = 77;
        EXPECT_EQ(IdParseReply(whole.substr(0, n), reply, consumed), TIdReplyParse::Incomplete)
            << n;
        EXPECT_EQ(reply.Code, 999) << "an incomplete reply changed the output";
        EXPECT_EQ(consumed, 77u);
    }
    // "220\r" is incomplete because only LF ends a line. "220-x\r\n220" waits for the end of its
    // last line.
    for (const std::string part : {"2", "22", "220", "220 ", "220-", "220-x\r\n220", "220\r"}) {
        TIdReplyRFC reply;
        size_t consumed = 0;
        EXPECT_EQ(IdParseReply(part, reply, consumed), TIdReplyParse::Incomplete) << part;
    }
}

// A first line needs three digits from 100 to 599, followed by a space, a dash or the line end.
// "2200" and "220\t" are refused there, though a four-digit inner line is allowed.
TEST(IndyReply, MalformedRepliesAreRefusedAsSoonAsTheyShow) {
    const std::vector<std::string> inputs = {
        "HTTP/1.1 200 OK\r\n",
        "600 too high\r\n",
        "099 too low\r\n",
        "2x0 letters\r\n",
        "2200 four digits\r\n",
        "220x\r\n",
        " 220 leading blank\r\n",
        "\r\n",
        "\n",
        "22\r\n",
        "220\t tab\r\n",
        std::string("\0\0\0\0", 4),
        // Known bad from the first bytes, before any line end came.
        "SSH-2.0-OpenSSH",
        "6",
        "1a",
    };
    // Every input throws EIdProtocolError, even those still lacking a line end.
    for (const std::string& input : inputs) {
        TIdReplyRFC reply;
        size_t consumed = 0;
        EXPECT_THROW(IdParseReply(input, reply, consumed), EIdProtocolError) << input;
    }
}

TEST(IndyReply, OversizedRepliesAreRefusedBeforeTheyEnd) {
    struct Case {
        const char* name;
        std::string input;
    };
    // Short, valid continuation lines are added until the total passes IdMaxReplyBytes, so only
    // the total size can refuse it.
    std::string manyLines = "220-start\r\n";
    while (manyLines.size() <= IdMaxReplyBytes)
        manyLines += "220-continued without end\r\n";
    // IdMaxReplyLine counts the line end too. "220 " plus max-5 characters plus CR LF is max+1
    // bytes and is refused, while the same line with a bare LF is exactly max.
    const Case cases[] = {
        {"endless first line", "220 " + std::string(IdMaxReplyLine, 'a')},
        {"endless inner line", "220-x\r\n" + std::string(IdMaxReplyLine + 1, 'b')},
        {"endless continuation lines", manyLines},
        {"first line one byte too long", "220 " + std::string(IdMaxReplyLine - 5, 'c') + "\r\n"},
    };
    for (const Case& c : cases) {
        TIdReplyRFC reply;
        size_t consumed = 0;
        EXPECT_THROW(IdParseReply(c.input, reply, consumed), EIdProtocolError) << c.name;
    }
    // The longest line allowed passes.
    const std::string longest = "220 " + std::string(IdMaxReplyLine - 5, 'c') + "\n";
    ASSERT_EQ(longest.size(), IdMaxReplyLine);
    TIdReplyRFC reply;
    size_t consumed = 0;
    EXPECT_EQ(IdParseReply(longest, reply, consumed), TIdReplyParse::Complete);
}

// Six comma-separated numbers give the address big-endian and the port as p1*256+p2. 127,0,0,1
// gives 0x7F000001, and 195,80 gives 50000. Parentheses are optional and text before them is
// skipped.
TEST(IndyReply, PassiveRepliesGiveAddressAndPort) {
    struct Case {
        const char* text;
        bool valid;
        uint32_t address;
        uint16_t port;
    };
    // Refused: five numbers, a number over 255, port 0, a blank after a comma, an empty last
    // number and no numbers. A group with an oversized number is skipped for the next valid one,
    // 9,8,7,6,0,1.
    const Case cases[] = {
        {"Entering Passive Mode (127,0,0,1,195,80).", true, 0x7F000001, 195 * 256 + 80},
        {"Entering Passive Mode 10,1,2,3,0,21", true, 0x0A010203, 21},
        {"=192,168,0,10,255,255", true, 0xC0A8000A, 65535},
        {"227 is skipped (1,2,3,4,5,6)", true, 0x01020304, 5 * 256 + 6},
        {"(1,2,3,4,5)", false, 0, 0},
        {"(1,2,3,4,5,256)", false, 0, 0},
        {"(1,2,3,4,0,0)", false, 0, 0},
        {"(1, 2,3,4,5,6)", false, 0, 0},
        {"(1,2,3,4,5,)", false, 0, 0},
        {"no numbers at all", false, 0, 0},
        {"", false, 0, 0},
        {"(99999999999999,2,3,4,5,6) then (9,8,7,6,0,1)", true, 0x09080706, 1},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(IdParsePassiveReply(c.text, address, port), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

} // namespace
