// The serial families' framing and caller-number parsers, case by case, and a
// fixed-seed garbage run over all of them (meant for the sanitizer build).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../printable.h"
#include "record_parsers.h"

namespace {

using tp::CallerFields;

// The parsers see the receive buffer: 301 bytes, zero after the text.
struct ReceiveBuffer {
    explicit ReceiveBuffer(const std::string &text)
    {
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, text.data(), text.size() < 300 ? text.size() : 300);
    }
    char bytes[301];
};

CallerFields Filled(unsigned char pattern)
{
    CallerFields f;
    std::memset(&f, pattern, sizeof f);
    return f;
}

// Each ending on its own bytes: whether a record is complete, and where it ends (what
// follows it is the start of the next record and must stay).
TEST(IsRecordComplete, EachEndingOnItsOwnBytes)
{
    using tp::RecordEnd;
    const std::string nd = "\x02" "0123 1045" "0312345678          " "\x03";
    struct Case { RecordEnd end; std::string text; size_t length; };
    const Case cases[] = {
        {RecordEnd::EtxStx, "\x02" "0123 1045" "0312345678" "\x03", 0},
        {RecordEnd::EtxStx, "\x02" "0123 1045" "0312345678" "\x03\x02", 22},
        {RecordEnd::EtxStx, nd + "\x02" + nd + "\x02", 32},
        {RecordEnd::EtxStx, "\x02\x03", 0},
        {RecordEnd::Etx, "\x02" "0123 1045" "0312345678" "\x03", 21},
        {RecordEnd::Etx, nd + nd, 31},
        {RecordEnd::Etx, "\x02" "0123 1045", 0},
        {RecordEnd::SlashC, "\r\n0312345678 01/23 10:45/", 0},
        {RecordEnd::SlashC, "\r\n0312345678 01/23 10:45/c", 0},
        {RecordEnd::SlashC, "\r\n0312345678 01/23 10:45/C", 26},
        {RecordEnd::SlashC, "\r\n0312345678 01/23 10:45/C\r\n\r\n04", 26},
        {RecordEnd::FskEnd, "CID:0312345678:OK\r\nFSKEN", 0},
        {RecordEnd::FskEnd, "CID:0312345678:OK\r\nFSKEND", 25},
        {RecordEnd::FskEnd, "CID:0312345678:OK\r\nFSKEND\r\n\r\nFSK", 25},
        {RecordEnd::Cr, "RING : 0312345678\n", 0},
        {RecordEnd::Cr, "\r", 1},
        {RecordEnd::Cr, "RING : 0312345678\rRING : 04", 18},
        {RecordEnd::TwoCrLf, "\r\nANALOG:0312345678", 0},
        {RecordEnd::TwoCrLf, "\r\nANALOG:0312345678\r", 0},
        {RecordEnd::TwoCrLf, "\r\nANALOG:0312345678\r\n", 21},
        {RecordEnd::TwoCrLf, "\r\nANALOG:P\r\n\r\nANA", 12},
        {RecordEnd::TwoCrLf, "\r\n\r\n", 4},
        {RecordEnd::TwoCrLf, "\r\r\n\n", 0},
        {RecordEnd::RingCrLf, "\r\nRING : 0312345678", 0},
        {RecordEnd::RingCrLf, "\r\n\r\nRING : 0312345678", 0}, // CR LF only before RING
        {RecordEnd::RingCrLf, "\r\nRING : 0312345678\r\n", 21},
        {RecordEnd::RingCrLf, "RING\r\n", 6},
        {RecordEnd::RingCrLf, "RING\r\n\r\nRING : 04", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        ReceiveBuffer b(c.text);
        EXPECT_EQ(tp::IsRecordComplete(c.end, b.bytes, sizeof b.bytes), c.length != 0);
        EXPECT_EQ(tp::RecordLength(c.end, b.bytes, sizeof b.bytes), c.length);
    }
}

TEST(IsRecordComplete, StopsAtTheFirstZeroByte)
{
    using tp::RecordEnd;
    const struct { RecordEnd end; std::string text; } cases[] = {
        {RecordEnd::EtxStx, std::string("\x02" "0123", 5) + std::string("\0\x03\x02", 3)},
        {RecordEnd::Cr, std::string("RING\0\r", 6)},
        {RecordEnd::SlashC, std::string("12\0/C", 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        ReceiveBuffer b(c.text);
        EXPECT_FALSE(tp::IsRecordComplete(c.end, b.bytes, sizeof b.bytes));
        // Without the zero the same bytes complete the record.
        std::string whole = c.text;
        whole.erase(whole.find('\0'), 1);
        ReceiveBuffer w(whole);
        EXPECT_TRUE(tp::IsRecordComplete(c.end, w.bytes, sizeof w.bytes));
    }
}

TEST(ParseStxRecord, FixedPlacesAfterTheFirstStx)
{
    struct Case { std::string text; const char *number; const char *date; const char *time; };
    const Case cases[] = {
        // types 1, 2, 4, 7 end in ETX STX, types 9 and 1010 in ETX
        {"\x02" "0123 1045" "0312345678          " "\x03\x02", "0312345678", "0123", "1045"},
        {"\x02" "1231 2359" "0312345678          " "\x03", "0312345678", "1231", "2359"},
        {"\x02" "0101 0000" "01234567890123456789" "\x03", "01234567890123456789", "0101", "0000"},
        // a short number runs straight into ETX STX: control bytes are trimmed too
        {"\x02" "0123 1045" "0312" "\x03\x02", "0312", "0123", "1045"},
        {"\x02" "0123 1045" "P                   " "\x03\x02", "P", "0123", "1045"},
        // a zero inside the field ends the text there
        {std::string("\x02" "0123 1045" "031", 13) + std::string("\0" "2345", 5), "031", "0123", "1045"},
        // bytes before the STX are skipped; only the first STX counts
        {"junk\x02" "0204 0930" "0451112222          " "\x03\x02", "0451112222", "0204", "0930"},
        // the record is cut short: what is missing reads as zero
        {"\x02" "012", "", "012", ""},
        {"\x02" "0123 10", "", "0123", "10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        for (unsigned char fill : {0x00, 0xFF}) {
            ReceiveBuffer b(c.text);
            CallerFields f = Filled(fill);
            tp::ParseStxRecord(b.bytes, sizeof b.bytes, f);
            EXPECT_STREQ(f.Number, c.number);
            EXPECT_STREQ(f.DateText, c.date);
            EXPECT_STREQ(f.TimeText, c.time);
        }
    }
}

TEST(ParseStxRecord, WithoutStxAllThreeStayEmpty)
{
    for (const std::string text : {"0123 1045 0312345678\x03", "", "\x03\x03"}) {
        SCOPED_TRACE(Printable(text));
        ReceiveBuffer b(text);
        CallerFields f = Filled(0xFF);
        tp::ParseStxRecord(b.bytes, sizeof b.bytes, f);
        EXPECT_STREQ(f.Number, "");
        EXPECT_STREQ(f.DateText, "");
        EXPECT_STREQ(f.TimeText, "");
    }
}

TEST(ParseStxRecord, StxNearTheEndOfTheBufferReadsZerosBeyondIt)
{
    // A buffer without a terminating zero: the parser must not read past its end.
    std::vector<char> exact(12, 'x');
    exact[3] = 0x02;
    std::memcpy(&exact[4], "0123 10", 7);
    exact[11] = '4';
    CallerFields f = Filled(0xFF);
    tp::ParseStxRecord(exact.data(), exact.size(), f);
    EXPECT_STREQ(f.DateText, "0123");
    EXPECT_STREQ(f.TimeText, "104");
    EXPECT_STREQ(f.Number, "");
}

TEST(ParseSlashCRecord, WalksBackFromThirteenBytesBeforeSlashC)
{
    struct Case { std::string text; const char *number; };
    const Case cases[] = {
        {"\r\n0312345678 01/23 10:45/C\r\n", "0312345678"},
        {"\r\n03-1234-5678 01/23 10:45/C\r\n", "0312345678"},
        {"\r\n-03--1234-5678- 01/23 10:45/C\r\n", "0312345678"},
        {"0312345678 01/23 10:45/C", "0312345678"}, // the walk reaches the buffer's start
        {"\r\nﾋﾂｳﾁ 01/23 10:45/C\r\n", "P"},
        {"\r\nﾋｮｳｼﾞｹﾝｶﾞｲ 01/23 10:45/C\r\n", "O"},
        {"\r\nｺｳｼｭｳﾃﾞﾝﾜ 01/23 10:45/C\r\n", "C"},
        {"\r\nﾋﾂｳﾁｱﾘ 01/23 10:45/C\r\n", "P"},        // the text begins with the reason
        {"\r\nｱｲｳ 01/23 10:45/C\r\n", "ｱｲｳ"},           // other katakana pass through
        {"\r\nｦﾟ 01/23 10:45/C\r\n", "ｦﾟ"},             // 0xA6 and 0xDF are the ends of the range
        {"\r\n12･34 01/23 10:45/C\r\n", "34"},          // 0xA5 is not in it: the walk stops
        {"\r\n12a34 01/23 10:45/C\r\n", "34"},
        {"\r\nabc 01/23 10:45/C\r\n", ""},
        {"012345678901/C", ""},                         // "/" 12 bytes in: nothing before it
        {"0123456789012/C", "0"},                       // exactly 13: only byte 0
        {"\r\n0312345678 01/23 10:45\r\n", ""},         // no "/C"
        // a run longer than 20 keeps the 20 nearest "/C"
        {"\r\n0000011111222223333344444 01/23 10:45/C\r\n", "11111222223333344444"},
        {"\r\n00000-11111-22222-33333-44444 01/23 10:45/C\r\n", "11111222223333344444"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        for (unsigned char fill : {0x00, 0xFF}) {
            ReceiveBuffer b(c.text);
            CallerFields f = Filled(fill);
            tp::ParseSlashCRecord(b.bytes, sizeof b.bytes, f);
            EXPECT_STREQ(f.Number, c.number);
        }
    }
}

TEST(ParseSlashCRecord, ReasonTextsAreSingleShiftJisBytes)
{
    // The literals above must be the adapter's bytes, not UTF-8.
    EXPECT_EQ(std::string("ﾋﾂｳﾁ"), "\xCB\xC2\xB3\xC1");
    EXPECT_EQ(std::string("ｺｳｼｭｳﾃﾞﾝﾜ"), "\xBA\xB3\xBC\xAD\xB3\xC3\xDE\xDD\xDC");
}

TEST(ParseFskRecord, LastCidBeforeFskEndWithAColonAfterIt)
{
    struct Case { std::string text; const char *number; };
    const Case cases[] = {
        {"\r\nFSK\r\nDATE:01231045\r\nCID:0312345678:OK\r\nFSKEND\r\n", "0312345678"},
        {"CID:P:OK\r\nFSKEND", "P"},
        {"CID:0312345678:e\r\nFSKEND", ""},          // ":e" refuses the number
        {"CID:0312345678:end\r\nFSKEND", ""},
        {"CID:0312345678:E\r\nFSKEND", "0312345678"}, // only a lower-case e refuses
        // a later CID: without any ":" after it is passed over
        {"CID:0311111111:OK\r\nCID:0322222222\r\nFSKEND\r\n", "0311111111"},
        // the later one wins when it has its ":"
        {"CID:0311111111:OK\r\nCID:0322222222:OK\r\nFSKEND\r\n", "0322222222"},
        // a CID: after FSKEND is not looked at
        {"CID:0311111111:OK\r\nFSKEND\r\nCID:0322222222:OK", "0311111111"},
        // the ":" may lie past FSKEND
        {"CID:0312\r\nFSKEND:x", "0312\r\nFSKEND"},
        {"cid:0312345678:OK\r\nFSKEND", ""},          // exact, case-sensitive
        {"CID:0312345678:OK\r\nFSKEN", ""},           // no FSKEND
        {"CID:::FSKEND", ""},                         // an empty field
        // longer than 20: the first 20
        {"CID:0123456789012345678901234:OK\r\nFSKEND", "01234567890123456789"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        for (unsigned char fill : {0x00, 0xFF}) {
            ReceiveBuffer b(c.text);
            CallerFields f = Filled(fill);
            tp::ParseFskRecord(b.bytes, sizeof b.bytes, f);
            EXPECT_STREQ(f.Number, c.number);
        }
    }
}

TEST(ParseKeywordLine, DigitsFromTheEighthByteOfTheKeyword)
{
    struct Case { std::string text; const char *keyword; bool mark; const char *number; };
    const Case cases[] = {
        // ALEXON: "RING" and 3 bytes skipped, "$" for a ring without number
        {"RING : 0312345678\r", "RING", true, "0312345678"},
        {"RING\r", "RING", true, "$"},
        {"RING : \r", "RING", true, "$"},
        {"RING : P\r", "RING", true, "P"},
        {"RING : X0312\r", "RING", true, "$"},
        {"\r", "RING", true, ""},                    // no keyword: no mark either
        {"ring : 0312345678\r", "RING", true, ""},
        // INS and Aterm: "ANALOG" and 1 byte skipped
        {"\r\nANALOG:0312345678\r\n", "ANALOG", false, "0312345678"},
        {"\r\nANALOG:P\r\n", "ANALOG", false, "P"},
        {"\r\nANALOG:\r\n", "ANALOG", false, ""},
        {"\r\nANALOG:0123456789012345678901234\r\n", "ANALOG", false, "01234567890123456789"},
        {"\r\nANALOG:01234567890123456789P\r\n", "ANALOG", false, "01234567890123456789"},
        {"\r\nANALOG:0123456789012345678P\r\n", "ANALOG", false, "0123456789012345678P"},
        // MN128: "RING" and 3 bytes skipped
        {"\r\nRING : 0312345678\r\n", "RING", false, "0312345678"},
        {"\r\nRING : \r\n", "RING", false, ""},
        // letters, tested as O, S, C, P: one is taken and ends the number
        {"RING : O\r", "RING", false, "O"},
        {"RING : S\r", "RING", false, "S"},
        {"RING : C\r", "RING", false, "C"},
        {"RING : 0312P45\r", "RING", false, "0312P"},
        {"RING : 03-12\r", "RING", false, "03"},
        // only the first keyword counts
        {"RING : \rRING : 0312\r", "RING", true, "$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text) + " keyword " + c.keyword);
        for (unsigned char fill : {0x00, 0xFF}) {
            ReceiveBuffer b(c.text);
            CallerFields f = Filled(fill);
            tp::ParseKeywordLine(b.bytes, sizeof b.bytes, c.keyword, c.mark, f);
            EXPECT_STREQ(f.Number, c.number);
        }
    }
}

TEST(ParseKeywordLine, KeywordAtTheBufferEndReadsZerosBeyondIt)
{
    const char exact[4] = {'R', 'I', 'N', 'G'}; // no terminator
    CallerFields f = Filled(0xFF);
    tp::ParseKeywordLine(exact, sizeof exact, "RING", true, f);
    EXPECT_STREQ(f.Number, "$");
}

TEST(ParseRecord, EachParserKindReachesItsParser)
{
    using tp::RecordParser;
    struct Case { RecordParser parser; std::string text; const char *number; };
    const Case cases[] = {
        {RecordParser::Stx, "\x02" "0123 1045" "0312345678\x03", "0312345678"},
        {RecordParser::SlashC, "\r\n0312345678 01/23 10:45/C", "0312345678"},
        {RecordParser::Fsk, "CID:0312345678:OK\r\nFSKEND", "0312345678"},
        {RecordParser::KeywordRing, "RING\r\n", ""},
        {RecordParser::KeywordRingMark, "RING\r", "$"},
        {RecordParser::KeywordAnalog, "\r\nANALOG:0312345678\r\n", "0312345678"},
        {RecordParser::KeywordAnalog, "RING : 0312345678\r", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        ReceiveBuffer b(c.text);
        CallerFields f = Filled(0xFF);
        tp::ParseRecord(c.parser, b.bytes, sizeof b.bytes, f);
        EXPECT_STREQ(f.Number, c.number);
    }
}

// Random buffers, biased towards the bytes the parsers look for, fed to every parser
// in a heap block of exactly their size: the sanitizers catch any read past the end,
// and the fields must always come back terminated and within their size.
TEST(RecordParsersGarbage, NeverOverrunAndAlwaysTerminate)
{
    static const char *const pieces[] = {"\x02", "\x03", "\r", "\n", "/C", "FSKEND", "CID:", ":",
                                         ":e", "RING", "ANALOG", "-", "P", "O", "0123456789",
                                         "\xCB\xC2\xB3\xC1", " ", "\xA6", "\xDF", "\x00"};
    std::mt19937 random(20261214u);
    for (int round = 0; round < 20000; ++round) {
        const size_t size = random() % 302;
        std::vector<char> bytes;
        while (bytes.size() < size) {
            if (random() % 3 == 0) {
                bytes.push_back(static_cast<char>(random() & 0xFF));
            } else {
                const char *p = pieces[random() % (sizeof pieces / sizeof pieces[0])];
                const size_t n = *p ? std::strlen(p) : 1;
                bytes.insert(bytes.end(), p, p + n);
            }
        }
        bytes.resize(size);
        std::unique_ptr<char[]> exact(new char[size ? size : 1]);
        if (size)
            std::memcpy(exact.get(), bytes.data(), size);

        for (int parser = 0; parser <= static_cast<int>(tp::RecordParser::KeywordAnalog); ++parser) {
            CallerFields f = Filled(0xAA);
            tp::ParseRecord(static_cast<tp::RecordParser>(parser), exact.get(), size, f);
            ASSERT_NE(std::memchr(f.Number, 0, sizeof f.Number), nullptr) << "round " << round;
            if (parser == static_cast<int>(tp::RecordParser::Stx)) {
                ASSERT_NE(std::memchr(f.DateText, 0, sizeof f.DateText), nullptr);
                ASSERT_NE(std::memchr(f.TimeText, 0, sizeof f.TimeText), nullptr);
            }
        }
        for (int end = 0; end <= static_cast<int>(tp::RecordEnd::RingCrLf); ++end)
            tp::IsRecordComplete(static_cast<tp::RecordEnd>(end), exact.get(), size);
    }
}

} // namespace
