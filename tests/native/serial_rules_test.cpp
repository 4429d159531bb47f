// Per-family port settings, set-up commands and record handling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "serial_rules.h"

namespace {

// Turns the first count entries of a command list into strings, so whole lists compare with
// EXPECT_EQ and print readably when they differ.
std::vector<std::string> Lines(const tp::CommandList &list)
{
    return std::vector<std::string>(list.lines, list.lines + list.count);
}

// Every type code here is looked up with 1 as the second argument, and every case expects one stop
// bit. Types 1 and 1010 share the 7-bit even-parity settings. Type 3 alone runs at 4800 baud
// without CTS output flow, with DTR enabled and RTS disabled.
TEST(SerialRules, PortSettingsPerFamily)
{
    struct Case {
        int32_t type;
        uint32_t baud;
        uint8_t bits, parity;
        bool parityCheck, cts;
        uint8_t dtr, rts;
    };
    const Case cases[] = {
        {1, 9600, 7, tp::kEvenParity, true, true, tp::kDtrDisable, tp::kRtsHandshake},
        {1010, 9600, 7, tp::kEvenParity, true, true, tp::kDtrDisable, tp::kRtsHandshake},
        {3, 4800, 8, tp::kNoParity, false, false, tp::kDtrEnable, tp::kRtsDisable},
        {6, 38400, 8, tp::kNoParity, false, true, tp::kDtrDisable, tp::kRtsHandshake},
        {60, 19200, 8, tp::kNoParity, false, true, tp::kDtrDisable, tp::kRtsHandshake},
        {71, 19200, 8, tp::kNoParity, false, true, tp::kDtrDisable, tp::kRtsHandshake},
        {47, 19200, 8, tp::kNoParity, false, true, tp::kDtrDisable, tp::kRtsHandshake},
        {50, 19200, 8, tp::kNoParity, false, true, tp::kDtrDisable, tp::kRtsHandshake},
    };
    for (const Case &c : cases) {
        // Tags each failure with the type code, so a failing row can be told apart from the others
        // in the loop.
        SCOPED_TRACE(c.type);
        tp::SerialRules r;
        // ASSERT_TRUE returns from the whole test, so a type without rules stops the cases that
        // follow it from being checked.
        ASSERT_TRUE(tp::SerialRulesFor(c.type, 1, r));
        EXPECT_EQ(r.port.baudRate, c.baud);
        EXPECT_EQ(r.port.byteSize, c.bits);
        EXPECT_EQ(r.port.parity, c.parity);
        EXPECT_EQ(r.port.stopBits, tp::kOneStopBit);
        EXPECT_EQ(r.port.parityCheck, c.parityCheck);
        EXPECT_EQ(r.port.ctsOutputFlow, c.cts);
        EXPECT_EQ(r.port.dtrControl, c.dtr);
        EXPECT_EQ(r.port.rtsControl, c.rts);
        // Only the NDA adapter drives DTR itself.
        EXPECT_EQ(r.raiseDtrAtOpen, c.type == 3);
        // Lowering DTR at close follows the same rule as raising it at open: type 3 only.
        EXPECT_EQ(r.lowerDtrAtClose, c.type == 3);
    }
}

// The second argument changes the list for some types only. With 1, types 13, 16, 17, 20 and 70
// set AT$D12=0, and with 0 they only query AT$D12. Likewise the set16 types switch to query16.
// Types 10, 14, 15 and 60 send their G commands either way. Type 50 sends the mn128 list either
// way. Types 1, 9, 3 and 5 send nothing.
TEST(SerialRules, SetupCommandsPerTypeAndCtiSet)
{
    using V = std::vector<std::string>;
    const V none;
    const V set16 = {"AT$A16=1", "AT$B16=1", "AT$C16=1"};
    const V query16 = {"AT$A16", "AT$B16", "AT$C16"};
    const V mn128 = {"ATZ", "AT&F!T2W3", "AT#H1"};
    struct Case { int32_t type; V withOne; V withZero; };
    const Case cases[] = {
        {1, none, none}, {9, none, none}, {3, none, none}, {5, none, none},
        {10, {"ATG41=0", "ATG42=0"}, {"ATG41=0", "ATG42=0"}},
        {14, {"ATG41=0", "ATG42=0", "ATG55=0"}, {"ATG41=0", "ATG42=0", "ATG55=0"}},
        {15, {"ATG41=0", "ATG42=0", "ATG55=0"}, {"ATG41=0", "ATG42=0", "ATG55=0"}},
        {60, {"ATG41=0", "ATG42=0", "ATG55=0"}, {"ATG41=0", "ATG42=0", "ATG55=0"}},
        {13, {"AT$D12=0"}, {"AT$D12"}}, {16, {"AT$D12=0"}, {"AT$D12"}},
        {17, {"AT$D12=0"}, {"AT$D12"}}, {20, {"AT$D12=0"}, {"AT$D12"}},
        {70, {"AT$D12=0"}, {"AT$D12"}},
        {18, set16, query16}, {21, set16, query16}, {71, set16, query16},
        {30, set16, query16}, {47, set16, query16},
        {50, mn128, mn128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        tp::SerialRules one, zero;
        ASSERT_TRUE(tp::SerialRulesFor(c.type, 1, one));
        ASSERT_TRUE(tp::SerialRulesFor(c.type, 0, zero));
        EXPECT_EQ(Lines(one.setup), c.withOne);
        EXPECT_EQ(Lines(zero.setup), c.withZero);
        // Only type 50 has a nonzero set-up delay (500 ms), and only it sends ATZ at close.
        EXPECT_EQ(one.setupDelayMs, c.type == 50 ? 500u : 0u);
        EXPECT_EQ(one.atzAtClose, c.type == 50);
        // usesCtiSet is checked against the family that FamilyOf reports, not a fixed list of
        // types, so it tracks whatever family each code maps to.
        const tp::Family f = tp::FamilyOf(c.type);
        EXPECT_EQ(one.usesCtiSet, f == tp::Family::INS || f == tp::Family::Aterm);
    }
}

// In these cases only the Stx-parsed types acknowledge records. Types 9 and 1010 end a record at
// Etx alone, while 1, 2, 4 and 7 use EtxStx.
TEST(SerialRules, RecordEndingAckAndParserPerFamily)
{
    using tp::RecordEnd;
    using tp::RecordParser;
    struct Case { int32_t type; RecordEnd end; bool ack; RecordParser parser; };
    const Case cases[] = {
        {1, RecordEnd::EtxStx, true, RecordParser::Stx},  {2, RecordEnd::EtxStx, true, RecordParser::Stx},
        {4, RecordEnd::EtxStx, true, RecordParser::Stx},  {7, RecordEnd::EtxStx, true, RecordParser::Stx},
        {9, RecordEnd::Etx, true, RecordParser::Stx},     {1010, RecordEnd::Etx, true, RecordParser::Stx},
        {3, RecordEnd::SlashC, false, RecordParser::SlashC},
        {8, RecordEnd::FskEnd, false, RecordParser::Fsk},
        {10, RecordEnd::Cr, false, RecordParser::KeywordRingMark},
        {29, RecordEnd::Cr, false, RecordParser::KeywordRingMark},
        {13, RecordEnd::TwoCrLf, false, RecordParser::KeywordAnalog},
        {45, RecordEnd::TwoCrLf, false, RecordParser::KeywordAnalog},
        {50, RecordEnd::RingCrLf, false, RecordParser::KeywordRing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        tp::SerialRules r;
        ASSERT_TRUE(tp::SerialRulesFor(c.type, 1, r));
        EXPECT_EQ(r.recordEnd, c.end);
        EXPECT_EQ(r.ack, c.ack);
        EXPECT_EQ(r.parser, c.parser);
    }
}

TEST(SerialRules, OnlySerialTypeCodesHaveRules)
{
    // Covers zero, gaps between serial codes, a large code and a negative one.
    for (int32_t type : {0, 11, 12, 32, 34, 36, 42, 44, 10000, -1}) {
        SCOPED_TRACE(type);
        tp::SerialRules r;
        // Presets the family so the test can see that a failed lookup writes nothing into r.
        r.family = tp::Family::ND;
        EXPECT_FALSE(tp::SerialRulesFor(type, 1, r));
        EXPECT_EQ(r.family, tp::Family::ND) << "left untouched";
    }
}

TEST(FormSetupCommand, CommandAndCrLfInAClearedTwentyByteBuffer)
{
    char out[20];
    std::memset(out, 'x', sizeof out);
    // The 9 command characters plus CR LF make the 11 bytes returned.
    EXPECT_EQ(tp::FormSetupCommand("AT&F!T2W3", out), 11u);
    // The 9 bytes after CR LF are zero, so the call overwrites the whole 20-byte buffer, including
    // the 'x' fill beyond the command.
    EXPECT_EQ(std::string(out, 20), std::string("AT&F!T2W3\r\n") + std::string(9, '\0'));
    // 19 characters plus CR LF need 21 bytes, one more than the buffer, so the call returns 0.
    EXPECT_EQ(tp::FormSetupCommand("0123456789012345678", out), 0u) << "no room for CR LF";
}

} // namespace
