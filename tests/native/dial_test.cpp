// Dial-out: the digits kept from the host's number, the dial method per device, the
// serial command sequences with their timings, and the USB and ITMUX dial requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../printable.h"
#include "dial.h"
#include "kinds.h"

namespace {

// out has 20 bytes, room for 19 digits and the NUL. Filling it with 'x' first makes a missing
// terminator or a stray write show up. Shift-JIS lead byte 0x82 and trail bytes 0x4F to 0x58 all
// lie outside '0' to '9', so no byte of a full-width digit gets through.
TEST(DialDigits, OnlyAsciiDigitsSurviveAndAtMost19)
{
    struct Case {
        const char *name;
        const char *number;
        std::string digits;
    };
    // The literals are split as "\x82\x52" "1" because a hex escape would otherwise swallow the
    // digit that follows it.
    const Case cases[] = {
        {"separators", "12-34", "1234"},
        {"brackets and blanks", "(03) 1234-5678", "0312345678"},
        {"no digits", "abc-", ""},
        {"empty", "", ""},
        {"null", nullptr, ""},
        // "０３１２" in Shift-JIS: 82 4F 82 52 82 50 82 51.
        {"full-width digits", "\x82\x4F\x82\x52\x82\x50\x82\x51", ""},
        {"mixed widths", "0\x82\x52" "1-\x82\x58" "9", "019"},
        {"full-width digits as UTF-8 literal", "０３", ""},
        {"19 digits", "1234567890123456789", "1234567890123456789"},
        {"25 digits: first 19", "1234567890123456789012345", "1234567890123456789"},
        {"20 digits with separators", "1234-5678-9012-3456-7890", "1234567890123456789"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char out[20];
        std::memset(out, 'x', sizeof out);
        const size_t n = tp::DialDigits(c.number, out);
        EXPECT_EQ(std::string(out, n), c.digits);
        EXPECT_EQ(out[n], '\0');
    }
}

// The kinds table marks exactly the dialing types with DialFlags.
TEST(DialMethod, MatchesTheKindsTable)
{
    // For every row of the kinds table, a nonzero dialFlags value and a dial method other than
    // None go together.
    for (const tp::KindRow &row : tp::KindRows()) {
        SCOPED_TRACE(row.typeCode);
        EXPECT_EQ(row.dialFlags != 0, tp::DialMethodFor(row.typeCode) != tp::DialMethod::None);
    }
    struct Case {
        int32_t type;
        tp::DialMethod method;
    };
    // Spot checks by type code. Codes 0 and -1, outside the table, give None.
    const Case cases[] = {
        {14, tp::DialMethod::AtBackslashD}, {60, tp::DialMethod::AtBackslashD},
        {10, tp::DialMethod::None}, {13, tp::DialMethod::None}, {16, tp::DialMethod::None},
        {21, tp::DialMethod::None}, {35, tp::DialMethod::None}, {71, tp::DialMethod::None},
        {17, tp::DialMethod::AtBangD}, {70, tp::DialMethod::AtBangD}, {30, tp::DialMethod::AtBangD},
        {47, tp::DialMethod::AtBangD}, {50, tp::DialMethod::Mn128}, {32, tp::DialMethod::Usb},
        {34, tp::DialMethod::Usb}, {36, tp::DialMethod::Itmux}, {42, tp::DialMethod::Itmux},
        {1, tp::DialMethod::None}, {0, tp::DialMethod::None}, {-1, tp::DialMethod::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(tp::DialMethodFor(c.type), c.method);
    }
}

// A line that logs every step; one step may be told to fail.
class LoggingPort : public tp::DialPort {
public:
    // failOn is compared with the log text after Printable escaping, so a write step must be
    // written as, for example, "write AT!D1;5\x0D\x0A".
    std::string failOn; // the log entry of the step that fails
    std::vector<std::string> log;
    uint32_t sleptMs = 0;

    bool Write(const void *bytes, size_t length) override
    {
        // In the expected logs, Printable shows CR LF as \x0D\x0A and a backslash as \x5C.
        return Step("write " + Printable(std::string(static_cast<const char *>(bytes), length)));
    }
    bool Purge() override { return Step("purge"); }
    bool SetDtr(bool high) override { return Step(high ? "dtr+" : "dtr-"); }
    // Waiting cannot fail. Each wait is added to sleptMs so the tests can check the total time of
    // a sequence.
    void Sleep(uint32_t ms) override
    {
        sleptMs += ms;
        log.push_back("wait " + std::to_string(ms));
    }
    std::string Joined() const
    {
        std::string out;
        for (const std::string &s : log)
            out += (out.empty() ? "" : " | ") + s;
        return out;
    }

private:
    // The entry is logged before failure is reported, so the failing step still appears in the
    // log.
    bool Step(const std::string &entry)
    {
        log.push_back(entry);
        return entry != failOn;
    }
};

TEST(SerialDial, CommandSequencesAndTimings)
{
    struct Case {
        const char *name;
        tp::DialMethod method;
        int32_t port;
        const char *digits;
        std::string steps;
        uint32_t totalMs;
    };
    // The totals are the sums of the waits. For AT!D that is 200 + 200 + 5000 + 100 = 5500; for
    // MN128 it is 100 + 200 + 5000 = 5300. The sequence writes the port number as given, even when
    // it is negative.
    const Case cases[] = {
        {"AT\\D", tp::DialMethod::AtBackslashD, 2, "0312345678",
         "write AT\\x5CD2/0312345678\\x0D\\x0A | wait 100 | purge", 100},
        {"AT\\D without digits", tp::DialMethod::AtBackslashD, 1, "", "write AT\\x5CD1/\\x0D\\x0A | wait 100 | purge", 100},
        {"AT!D", tp::DialMethod::AtBangD, 1, "1234",
         "dtr+ | wait 200 | purge | write AT!D1;1234\\x0D\\x0A | wait 200 | purge | wait 5000 | dtr- | wait 100 | purge",
         5500},
        {"AT!D port 4", tp::DialMethod::AtBangD, 4, "1234",
         "dtr+ | wait 200 | purge | write AT!D4;1234\\x0D\\x0A | wait 200 | purge | wait 5000 | dtr- | wait 100 | purge",
         5500},
        {"MN128", tp::DialMethod::Mn128, 3, "0312345678",
         "write AT!T2\\x0D\\x0A | wait 100 | purge | write ATD0312345678;3\\x0D\\x0A | wait 200 | purge | wait 5000",
         5300},
        {"19 digits at most", tp::DialMethod::AtBackslashD, 1, "12345678901234567890123",
         "write AT\\x5CD1/1234567890123456789\\x0D\\x0A | wait 100 | purge", 100},
        {"a negative port is written as given", tp::DialMethod::AtBangD, -12, "1",
         "dtr+ | wait 200 | purge | write AT!D-12;1\\x0D\\x0A | wait 200 | purge | wait 5000 | dtr- | wait 100 | purge",
         5500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tp::DialSequence sequence;
        ASSERT_TRUE(tp::BuildSerialDialSequence(c.method, c.port, c.digits, sequence));
        LoggingPort port;
        EXPECT_TRUE(tp::RunDialSequence(sequence, port));
        EXPECT_EQ(port.Joined(), c.steps);
        EXPECT_EQ(port.sleptMs, c.totalMs);
    }
    tp::DialSequence sequence;
    // USB and ITMUX dialing is not a serial command sequence, so building one is refused, as it is
    // for None.
    for (tp::DialMethod m : {tp::DialMethod::None, tp::DialMethod::Usb, tp::DialMethod::Itmux})
        EXPECT_FALSE(tp::BuildSerialDialSequence(m, 1, "1", sequence));
}

// An AT!D device's DTR goes down however the sequence is left.
TEST(SerialDial, DtrDropsEvenWhenAStepFails)
{
    struct Case {
        const char *failOn;
        std::string steps;
    };
    // After a failing step the rest of the sequence is skipped, but "dtr-, wait 100, purge" still
    // runs. When "purge" fails, it is the first purge that fails, so the final purge also matches
    // failOn and is logged all the same.
    const Case cases[] = {
        {"dtr+", "dtr+ | dtr- | wait 100 | purge"},
        {"write AT!D1;5\\x0D\\x0A", "dtr+ | wait 200 | purge | write AT!D1;5\\x0D\\x0A | dtr- | wait 100 | purge"},
        {"purge", "dtr+ | wait 200 | purge | dtr- | wait 100 | purge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failOn);
        tp::DialSequence sequence;
        ASSERT_TRUE(tp::BuildSerialDialSequence(tp::DialMethod::AtBangD, 1, "5", sequence));
        LoggingPort port;
        port.failOn = c.failOn;
        EXPECT_FALSE(tp::RunDialSequence(sequence, port));
        EXPECT_EQ(port.Joined(), c.steps);
    }
}

// Two upper-case hex digits per byte, so the 31-byte USB request becomes 62 characters.
std::string Hex(const uint8_t *bytes, size_t n)
{
    static const char d[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += d[bytes[i] >> 4];
        out += d[bytes[i] & 15];
    }
    return out;
}

TEST(UsbDialRequest, PackedDigitsAndPortBit)
{
    struct Case {
        const char *name;
        const char *number;
        int32_t port;
        bool built;
        std::string hex; // all 31 bytes
    };
    // 26 zero bytes. Together with byte 0 (0x08), the count byte and the two packed-digit bytes
    // above, they fill the 28-byte digit field that comes before the final port byte.
    const std::string z(2 * 26, '0');
    // Digits are packed two per byte, high nibble first, and an odd count is padded with a zero
    // nibble, as in "123" becoming 12 30. The count byte is binary, so 19 is 0x13. Ports 1, 2 and
    // 3 set the bits 0x01, 0x04 and 0x10. For ports 0 and 4 the function returns false and the
    // whole buffer, first filled with 0xEE, reads back as zero.
    const Case cases[] = {
        {"odd count", "123", 1, true, "0803" "1230" + z + "01"},
        {"even count", "12-34", 2, true, "0804" "1234" + z + "04"},
        {"port 3", "9", 3, true, "0801" "9000" + z + "10"},
        {"no digits", "--", 1, true, "0800" "0000" + z + "01"},
        {"19 digits", "1234567890123456789", 1, true,
         "0813" "12345678901234567890" + std::string(2 * 18, '0') + "01"},
        {"port 0", "123", 0, false, std::string(62, '0')},
        {"port 4", "123", 4, false, std::string(62, '0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[31];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(tp::BuildUsbDialRequest(c.number, c.port, out), c.built);
        EXPECT_EQ(Hex(out, sizeof out), c.hex);
    }
}

// Byte 0 holds the digit count and the ASCII digits follow. Bytes up to 52 are zero and byte 53
// holds the port minus one. A refused port leaves everything zero.
TEST(TaDialRequest, AsciiDigitsAndPortIndex)
{
    struct Case {
        const char *number;
        int32_t port;
        bool built;
        uint8_t count;
        std::string digits;
        uint8_t index;
    };
    const Case cases[] = {
        {"03-1234-5678", 1, true, 10, "0312345678", 0},
        {"123", 2, true, 3, "123", 1},
        {"123", 3, true, 3, "123", 2},
        {"", 1, true, 0, "", 0},
        {"12345678901234567890", 1, true, 19, "1234567890123456789", 0},
        {"123", 4, false, 0, "", 0},
        {"123", -1, false, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " port " << c.port);
        uint8_t out[54];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(tp::BuildTaDialRequest(c.number, c.port, out), c.built);
        EXPECT_EQ(out[0], c.count);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(out + 1), c.digits.size()), c.digits);
        // ASSERT stops at the first stray byte instead of reporting every remaining one.
        for (size_t i = 1 + c.digits.size(); i < 53; ++i)
            ASSERT_EQ(out[i], 0) << "byte " << i;
        EXPECT_EQ(out[53], c.index);
    }
}

} // namespace
