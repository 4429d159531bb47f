// Stored calls of each family as THistoryRecord: the year rule, ND replies, NDA
// entries, USB pages and the ITMUX buffer, and the reversal of the USB/ITMUX lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../printable.h"
#include "history.h"
#include "record_parsers.h"

namespace {

using tp::LocalDate;

// Copies every byte of the record. Comparing the result with Expected therefore fails if
// THistoryRecord is not exactly 34 bytes, or if any byte the converter should have set still holds
// the fill.
std::string Bytes(const THistoryRecord &r)
{
    return std::string(reinterpret_cast<const char *>(&r), sizeof r);
}

// The 34 bytes a record must hold: number zero-padded to 16, "YYYYMMDD", two zeros,
// "hhmmss", two zeros.
std::string Expected(const std::string &number, const std::string &yyyymmdd, const std::string &hhmmss)
{
    // The number is cut or zero-padded to 16 bytes, so it keeps at most 16 characters. For
    // example, Expected("P", "20260103", "120000") is "P" and 15 zeros, then "20260103", two
    // zeros, "120000" and two zeros.
    std::string out = number;
    out.resize(16, '\0');
    out += yyyymmdd;
    out += std::string(2, '\0');
    out += hhmmss;
    out += std::string(2, '\0');
    return out;
}

// Tests fill the record with 0x00 and again with 0xFF. A field the converter forgot to write then
// differs from the expected bytes under at least one of the two fills.
THistoryRecord Filled(unsigned char byte)
{
    THistoryRecord r;
    std::memset(&r, byte, sizeof r);
    return r;
}

// ---- the year of month-and-day records --------------------------------------------------

TEST(HistoryYear, CallsAfterTodayBelongToLastYear)
{
    // One row per case: the reading date, the call's month and day, and the year HistoryYear must
    // give.
    struct Case {
        LocalDate today;
        int month, day;
        int year;
    };
    // A month and day later than today fall in last year; today or earlier fall in this year. For
    // example, on 2026-06-10 a call on 6/11 is 2025, while 5/31 is 2026.
    const Case cases[] = {
        // Read on New Year's Day (local time): today's calls are this year's...
        {{2026, 1, 1}, 1, 1, 2026},
        // ...and December's calls last year's.
        {{2026, 1, 1}, 12, 31, 2025},
        {{2026, 1, 15}, 12, 24, 2025},
        {{2026, 1, 15}, 1, 16, 2025},
        {{2026, 1, 15}, 1, 15, 2026},
        {{2026, 12, 31}, 1, 1, 2026},
        {{2026, 12, 31}, 12, 31, 2026},
        {{2026, 6, 10}, 6, 11, 2025},
        {{2026, 6, 10}, 5, 31, 2026},
        // 29 February is a date; month 13 and day 0 are not: this year.
        {{2028, 3, 1}, 2, 29, 2028},
        {{2026, 3, 1}, 13, 1, 2026},
        {{2026, 3, 1}, 12, 0, 2026},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.today.year << "-" << c.today.month << "-" << c.today.day
                                        << " call " << c.month << "/" << c.day);
        // Month 13 and day 0 are rows where the month and day do not form a date; they get this
        // year rather than the usual rule.
        EXPECT_EQ(tp::HistoryYear(c.today, c.month, c.day), c.year);
    }
}

// ---- ND adapters ------------------------------------------------------------------------

TEST(NdHistory, QueriesAddressRecordsOneTo99)
{
    struct Case {
        int32_t record;
        std::string bytes;
    };
    // A valid record number 1 to 99 becomes STX, 'M', two digits and ETX, exactly five bytes,
    // which is why out holds five. Any other number makes the call return 0.
    const Case cases[] = {
        {1, "\x02M01\x03"}, {3, "\x02M03\x03"}, {10, "\x02M10\x03"}, {99, "\x02M99\x03"},
        {0, ""}, {100, ""}, {-1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        char out[5] = {};
        const size_t n = tp::FormNdHistoryQuery(c.record, out);
        // n bytes are compared, so a rejected record number must report length 0.
        EXPECT_EQ(Printable(std::string(out, n)), Printable(c.bytes));
    }
    // NdRecordsToQuery clamps to 0..99. So -5 gives 0, 30 stays 30 and 150 gives 99.
    EXPECT_EQ(tp::NdRecordsToQuery(-5), 0);
    EXPECT_EQ(tp::NdRecordsToQuery(0), 0);
    EXPECT_EQ(tp::NdRecordsToQuery(30), 30);
    EXPECT_EQ(tp::NdRecordsToQuery(99), 99);
    EXPECT_EQ(tp::NdRecordsToQuery(150), 99);
}

// Replies as the adapter sends them, through the receive thread's parser.
TEST(NdHistory, RepliesBecomeRecords)
{
    // Today is January 5, so the reply dated 12/31 lies after today and is stamped 2025.
    const LocalDate today = {2026, 1, 5};
    struct Case {
        const char *name;
        std::string reply;
        bool record;
        std::string expected;
    };
    const Case cases[] = {
        {"number", "\x02" "0104 0930" "0312345678          \x03", true,
         Expected("0312345678", "20260104", "093000")},
        {"December call read in January", "\x02" "1231 2359" "09012345678         \x03", true,
         Expected("09012345678", "20251231", "235900")},
        {"withheld", "\x02" "0103 1200" "P                   \x03", true, Expected("P", "20260103", "120000")},
        {"number field full: first 15 kept", "\x02" "0102 0800" "12345678901234567890\x03", true,
         Expected("123456789012345", "20260102", "080000")},
        {"short reply: number ends at ETX", "\x02" "0101 0001" "0451234567\x03", true,
         Expected("0451234567", "20260101", "000100")},
        {"blank number: end of the list", "\x02" "0000 0000" "                    \x03", false, ""},
        {"nothing but control bytes", "\x02" "0104 0930" "\x01\x01\x03", false, ""},
        {"no STX at all", "M01\x03", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer(c.reply.begin(), c.reply.end());
        // Padded with zeros to 301 bytes, the size of the receive buffer the parser sees in the
        // receive thread.
        buffer.resize(301, '\0');
        tp::CallerFields fields;
        // The reply goes through ParseStxRecord first, so these cases check the parser and
        // NdReplyToRecord together.
        tp::ParseStxRecord(buffer.data(), buffer.size(), fields);
        // Each reply is converted twice, once into a record of 0x00 bytes and once into 0xFF
        // bytes.
        for (unsigned char fill : {0x00, 0xFF}) {
            SCOPED_TRACE(static_cast<int>(fill));
            THistoryRecord out = Filled(fill);
            ASSERT_EQ(tp::NdReplyToRecord(fields, today, out), c.record);
            if (c.record) {
                EXPECT_EQ(Printable(Bytes(out)), Printable(c.expected));
            } else {
                // When the conversion returns false, the record must be left byte for byte as it
                // was filled.
                EXPECT_EQ(Bytes(out), Bytes(Filled(fill))) << "a blank reply writes nothing";
            }
        }
    }
}

// ---- NDA adapter ------------------------------------------------------------------------

tp::TNdaHistoryEntry NdaEntry(const std::string &text, const char *mmddhhmm)
{
    // The entry starts zeroed. Text longer than the Text field is cut to the field's size, and the
    // eight date characters are split two each into month, day, hour and minute.
    tp::TNdaHistoryEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.Text, text.data(), text.size() < sizeof e.Text ? text.size() : sizeof e.Text);
    std::memcpy(e.Month, mmddhhmm, 2);
    std::memcpy(e.Day, mmddhhmm + 2, 2);
    std::memcpy(e.Hour, mmddhhmm + 4, 2);
    std::memcpy(e.Minute, mmddhhmm + 6, 2);
    e.Gap1 = e.Gap2 = e.Gap3 = e.Gap4 = '/'; // not read
    return e;
}

TEST(NdaHistory, EntryTexts)
{
    struct Case {
        std::string text;
        std::string record; // "" for no record
    };
    const Case cases[] = {
        {"0312345678", "0312345678"},
        {"123456789", "123456789"},  // 9 characters: a number
        {"12345678", ""},            // 8: no record
        {"1234567", ""},
        {"", ""},
        {"ﾋﾂｳﾁ", "P"},
        {"ﾋｮｳｼﾞｹﾝｶﾞｲ", "O"},
        {"ｺｳｼｭｳﾃﾞﾝﾜ", "C"},
        {"ﾋﾂｳﾁ ｱﾘ", "P"},            // begins with the reason
        {"ﾋﾂ", ""},                  // a reason's start only, and short
        {"0123456789012345678", "012345678901234"},       // longer than 15: first 15
        {"012345678901234567890123", "012345678901234"},  // fills the field, no zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Printable(c.text));
        char text[16];
        // The text buffer holds 16 bytes: at most 15 characters and the terminator.
        const size_t n = tp::NdaEntryText(NdaEntry(c.text, "01021030"), text);
        EXPECT_EQ(std::string(text, n), c.record);
        // A terminator is written even when nothing is kept, so n = 0 still leaves text[0] as
        // zero.
        EXPECT_EQ(text[n], '\0');
    }
}

TEST(NdaHistory, RecordsFillConsecutiveSlotsAndStayWithinCount)
{
    // Today is January 10, so the entry dated 12/31 becomes 2025-12-31, while 01/09 and 01/10 stay
    // 2026.
    const LocalDate today = {2026, 1, 10};
    std::vector<tp::TNdaHistoryEntry> entries = {
        NdaEntry("0312345678", "01091230"),
        NdaEntry("1234567", "01091231"), // 7 digits: skipped
        NdaEntry("ﾋﾂｳﾁ", "12311800"),    // December: last year
        NdaEntry("0451234567", "01100005"),
        NdaEntry("ｺｳｼｭｳﾃﾞﾝﾜ", "01020304"),
    };
    // The remaining slots are filled with empty-text entries, which give no record, so only the
    // five entries above can produce output.
    entries.resize(tp::kNdaEntryCount, NdaEntry("", "00000000"));

    struct Case {
        int32_t count;
        std::vector<std::string> records;
    };
    // With count 3, only entries 0 to 2 are looked at. Entry 1 is skipped, so two records are
    // written and the 0451234567 entry is never reached.
    const Case cases[] = {
        {10, {Expected("0312345678", "20260109", "123000"), Expected("P", "20251231", "180000"),
              Expected("0451234567", "20260110", "000500"), Expected("C", "20260102", "030400")}},
        // count bounds the entries looked at, not only the records written.
        {3, {Expected("0312345678", "20260109", "123000"), Expected("P", "20251231", "180000")}},
        {1, {Expected("0312345678", "20260109", "123000")}},
        {0, {}},
        {-3, {}},
        {50, {Expected("0312345678", "20260109", "123000"), Expected("P", "20251231", "180000"),
              Expected("0451234567", "20260110", "000500"), Expected("C", "20260102", "030400")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // The caller's buffer of count records and guard records behind it.
        const size_t room = c.count > 0 ? static_cast<size_t>(c.count) : 0;
        std::vector<THistoryRecord> buffer(room + 2, Filled(0));
        buffer[room] = buffer[room + 1] = Filled(0xAA);
        // The return value is the number of records written. Records fill consecutive slots from
        // 0, with no gaps where entries were skipped.
        const size_t n = tp::ConvertNdaEntries(entries.data(), entries.size(), c.count, today, buffer.data());
        ASSERT_EQ(n, c.records.size());
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(Printable(Bytes(buffer[i])), Printable(c.records[i])) << "record " << i;
        EXPECT_EQ(Bytes(buffer[room]), Bytes(Filled(0xAA)));
        EXPECT_EQ(Bytes(buffer[room + 1]), Bytes(Filled(0xAA)));
    }
}

// ---- USB family -------------------------------------------------------------------------

std::vector<uint8_t> UsbEntry(uint8_t kind, std::vector<uint8_t> bcd = {}, uint8_t digits = 0,
                              std::vector<uint8_t> stamp = {0x26, 0x01, 0x23, 0x00, 0x10, 0x45, 0x30})
{
    // Entry layout as the cases read it: byte 0 is the kind, byte 1 the digit count, and bytes 2
    // to 29 hold packed digits, up to 28 bytes. The stamp starts at byte 30. The default stamp
    // gives year 2026, 01-23 and 10:45:30 in the expected records. Byte 33 lies between the date
    // and the time.
    std::vector<uint8_t> e(tp::kUsbEntrySize, 0);
    e[0] = kind;
    e[1] = digits;
    for (size_t i = 0; i < bcd.size() && i < 28; ++i)
        e[2 + i] = bcd[i];
    for (size_t i = 0; i < stamp.size(); ++i)
        e[30 + i] = stamp[i];
    e[33] = 0x77; // not read
    e[37] = e[38] = 0x77;
    return e;
}

TEST(UsbHistory, EntriesByKind)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> entry;
        tp::EntryOutcome outcome;
        std::string record;
    };
    // Kind 0xFF carries digits, two to a byte with the high nibble first, and at most 15 are kept.
    // Kinds 1 and 3 give "P" and "C". Kinds 0, 2 and 0xFE give "O", 0x4E ends the list, and other
    // kinds are skipped.
    const Case cases[] = {
        {"ten digits", UsbEntry(0xFF, {0x03, 0x12, 0x34, 0x56, 0x78}, 10), tp::EntryOutcome::Record,
         Expected("0312345678", "20260123", "104530")},
        {"odd count: last low nibble unused", UsbEntry(0xFF, {0x12, 0x3F}, 3), tp::EntryOutcome::Record,
         Expected("123", "20260123", "104530")},
        {"nibble 0xA becomes ':'", UsbEntry(0xFF, {0x1A}, 2), tp::EntryOutcome::Record,
         Expected("1:", "20260123", "104530")},
        {"20 digits: first 15", UsbEntry(0xFF, std::vector<uint8_t>(10, 0x12), 20), tp::EntryOutcome::Record,
         Expected("121212121212121", "20260123", "104530")},
        {"digit count beyond the field", UsbEntry(0xFF, std::vector<uint8_t>(28, 0x99), 255),
         tp::EntryOutcome::Record, Expected("999999999999999", "20260123", "104530")},
        {"no digits: nothing", UsbEntry(0xFF, {}, 0), tp::EntryOutcome::Skip, ""},
        {"withheld", UsbEntry(1), tp::EntryOutcome::Record, Expected("P", "20260123", "104530")},
        {"public phone", UsbEntry(3), tp::EntryOutcome::Record, Expected("C", "20260123", "104530")},
        {"kind 0", UsbEntry(0), tp::EntryOutcome::Record, Expected("O", "20260123", "104530")},
        {"kind 2", UsbEntry(2), tp::EntryOutcome::Record, Expected("O", "20260123", "104530")},
        {"kind 0xFE", UsbEntry(0xFE), tp::EntryOutcome::Record, Expected("O", "20260123", "104530")},
        {"kind 0x4E: end", UsbEntry(0x4E, {0x12}, 2), tp::EntryOutcome::End, ""},
        {"other kind", UsbEntry(0x10, {0x12}, 2), tp::EntryOutcome::Skip, ""},
        {"year 0x99", UsbEntry(1, {}, 0, {0x99, 0x12, 0x31, 0, 0x23, 0x59, 0x58}), tp::EntryOutcome::Record,
         Expected("P", "19991231", "235958")},
        {"year 0x98", UsbEntry(1, {}, 0, {0x98, 0x02, 0x03, 0, 0x04, 0x05, 0x06}), tp::EntryOutcome::Record,
         Expected("P", "19980203", "040506")},
        {"year 0x00", UsbEntry(1, {}, 0, {0x00, 0x02, 0x03, 0, 0x04, 0x05, 0x06}), tp::EntryOutcome::Record,
         Expected("P", "20000203", "040506")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with 0xFF so that any byte the conversion leaves unwritten shows in the
        // comparison.
        THistoryRecord out = Filled(0xFF);
        ASSERT_EQ(tp::UsbEntryToRecord(c.entry.data(), out), c.outcome);
        if (c.outcome == tp::EntryOutcome::Record) {
            EXPECT_EQ(Printable(Bytes(out)), Printable(c.record));
        }
    }
}

// Entries are packed one after another. Every unused slot gets 0x4E as its kind byte and zeros in
// the rest, so a real page read runs into an end marker after the last entry. The loop assumes
// there are no more entries than kUsbPageEntries.
std::vector<uint8_t> Page(const std::vector<std::vector<uint8_t>> &entries)
{
    std::vector<uint8_t> page;
    for (const auto &e : entries)
        page.insert(page.end(), e.begin(), e.end());
    page.resize(tp::kUsbPageSize, 0x4E); // unused entries: kind 0x4E
    for (size_t i = entries.size(); i < tp::kUsbPageEntries; ++i)
        std::memset(page.data() + i * tp::kUsbEntrySize + 1, 0, tp::kUsbEntrySize - 1);
    return page;
}

// The first page's kind 0x10 entry is skipped, which leaves 9 records, and the call returns true
// because no end was met. The second page adds "08" and then stops at 0x4E, so "09" is lost and
// the list holds 10.
TEST(UsbHistory, PagesAreReversedAndEndAtKind4E)
{
    THistoryRecord storage[20];
    tp::HistoryList list(storage, 20);
    const auto first = Page({UsbEntry(0xFF, {0x01}, 2), UsbEntry(0x10), UsbEntry(1), UsbEntry(0xFF, {0x02}, 2),
                             UsbEntry(3), UsbEntry(0xFF, {0x03}, 2), UsbEntry(0xFF, {0x04}, 2),
                             UsbEntry(0xFF, {0x05}, 2), UsbEntry(0xFF, {0x06}, 2), UsbEntry(0xFF, {0x07}, 2)});
    EXPECT_TRUE(tp::AddUsbPage(first.data(), list));
    const auto second = Page({UsbEntry(0xFF, {0x08}, 2), UsbEntry(0x4E), UsbEntry(0xFF, {0x09}, 2)});
    EXPECT_FALSE(tp::AddUsbPage(second.data(), list)) << "kind 0x4E ends the read";
    ASSERT_EQ(list.Size(), 10u);

    THistoryRecord out[10];
    // CopyReversed puts the last record added first, which is why "08" leads and "01" comes last.
    list.CopyReversed(out);
    const char *numbers[10] = {"08", "07", "06", "05", "04", "03", "C", "02", "P", "01"};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_STREQ(out[i].Number, numbers[i]) << "record " << i;
}

TEST(UsbHistory, FirstEntryOfKind4EEndsAtOnce)
{
    THistoryRecord storage[10];
    tp::HistoryList list(storage, 10);
    const auto page = Page({UsbEntry(0x4E), UsbEntry(0xFF, {0x12}, 2)});
    // A page whose first entry has kind 0x4E adds nothing and returns false straight away.
    EXPECT_FALSE(tp::AddUsbPage(page.data(), list));
    EXPECT_EQ(list.Size(), 0u);
}

TEST(UsbHistory, PagesToRead)
{
    // Each pair is {count, pages}: one page per 10 records, rounded down and capped at 16. For
    // example, 9 gives 0, 19 gives 1 and 500 gives 16.
    const int32_t cases[][2] = {{-1, 0}, {0, 0}, {5, 0}, {9, 0}, {10, 1}, {19, 1}, {50, 5}, {160, 16}, {500, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(tp::UsbPagesToRead(c[0]), c[1]);
    }
}

// ---- ITMUX family -----------------------------------------------------------------------

std::vector<uint8_t> TaEntry(uint8_t valid, uint8_t kind, const std::string &number = "",
                             std::vector<uint8_t> stamp = {0x26, 0x20, 0x03, 0x14, 0x00, 0x09, 0x26, 0x53})
{
    // Layout as the cases read it: byte 1 is the valid flag, byte 2 the kind, and bytes 4 to 18
    // hold up to 15 number characters. An 8-byte stamp starts at byte 56. In the default stamp,
    // 0x26 0x20 is the year within the century and then the century, giving 2026. Next come month
    // 03 and day 14, one unread byte, then 09:26:53.
    std::vector<uint8_t> e(tp::kTaEntrySize, 0);
    e[0] = 0x55; // not read
    e[1] = valid;
    e[2] = kind;
    for (size_t i = 0; i < number.size() && i < 15; ++i)
        e[4 + i] = static_cast<uint8_t>(number[i]);
    for (size_t i = 0; i < stamp.size(); ++i)
        e[56 + i] = stamp[i];
    return e;
}

TEST(ItmuxHistory, EntriesByKind)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> entry;
        tp::EntryOutcome outcome;
        std::string record;
    };
    // Only a valid flag of 1 makes an entry count as a call. With flag 0 or 2 the entry is skipped
    // even when its kind is 0x4E, so such an entry does not end the walk.
    const Case cases[] = {
        {"number", TaEntry(1, 0xFF, "0312345678"), tp::EntryOutcome::Record,
         Expected("0312345678", "20260314", "092653")},
        {"15 characters, no zero after them", TaEntry(1, 0xFF, "012345678901234"), tp::EntryOutcome::Record,
         Expected("012345678901234", "20260314", "092653")},
        {"empty number", TaEntry(1, 0xFF, ""), tp::EntryOutcome::Skip, ""},
        {"withheld", TaEntry(1, 1), tp::EntryOutcome::Record, Expected("P", "20260314", "092653")},
        {"public phone", TaEntry(1, 3), tp::EntryOutcome::Record, Expected("C", "20260314", "092653")},
        {"kind 0", TaEntry(1, 0), tp::EntryOutcome::Record, Expected("O", "20260314", "092653")},
        {"kind 2", TaEntry(1, 2), tp::EntryOutcome::Record, Expected("O", "20260314", "092653")},
        {"kind 0xFE", TaEntry(1, 0xFE), tp::EntryOutcome::Record, Expected("O", "20260314", "092653")},
        {"end", TaEntry(1, 0x4E), tp::EntryOutcome::End, ""},
        {"not a call", TaEntry(0, 0xFF, "0312345678"), tp::EntryOutcome::Skip, ""},
        {"not a call, kind 0x4E: skipped, no end", TaEntry(2, 0x4E), tp::EntryOutcome::Skip, ""},
        {"century 19", TaEntry(1, 1, "", {0x99, 0x19, 0x12, 0x31, 0, 0x23, 0x59, 0x59}), tp::EntryOutcome::Record,
         Expected("P", "19991231", "235959")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        THistoryRecord out = Filled(0xFF);
        ASSERT_EQ(tp::TaEntryToRecord(c.entry.data(), out), c.outcome);
        if (c.outcome == tp::EntryOutcome::Record) {
            EXPECT_EQ(Printable(Bytes(out)), Printable(c.record));
        }
    }
}

// Gives a distinct four-character number per index, for example Digits(5) = "0105" and Digits(99)
// = "0199".
std::string Digits(int i) { return std::string("0") + std::to_string(100 + i); }

TEST(ItmuxHistory, BufferWalkReversesAndKeepsTheLatestWhenCountIsSmaller)
{
    std::vector<uint8_t> buffer;
    for (int i = 0; i < 100; ++i) {
        // Indexes with i % 7 == 3 (3, 10, …, 94) are not calls. That makes 14 skipped entries,
        // hence the 86 records expected below.
        const auto e = i % 7 == 3 ? TaEntry(0, 0xFF, "9") : TaEntry(1, 0xFF, Digits(i));
        buffer.insert(buffer.end(), e.begin(), e.end());
    }
    // One hundred entries fill the ITMUX buffer exactly.
    ASSERT_EQ(buffer.size(), tp::kTaBufferSize);

    // Room for all: the device's last entry is record 0.
    {
        std::vector<THistoryRecord> storage(100);
        tp::HistoryList list(storage.data(), storage.size());
        tp::AddTaBuffer(buffer.data(), list);
        ASSERT_EQ(list.Size(), 100u - 14u);
        std::vector<THistoryRecord> out(list.Size());
        list.CopyReversed(out.data());
        // The device's last entry, index 99, comes out first, and index 0 comes out last.
        EXPECT_STREQ(out[0].Number, Digits(99).c_str());
        EXPECT_STREQ(out[out.size() - 1].Number, Digits(0).c_str());
    }
    // Room for 5: the five latest, latest first.
    {
        THistoryRecord storage[5];
        tp::HistoryList list(storage, 5);
        tp::AddTaBuffer(buffer.data(), list);
        // With room for five, the list ends up holding the five entries added last. Index 94 is a
        // skipped entry, so these are 95 to 99.
        ASSERT_EQ(list.Size(), 5u);
        THistoryRecord out[5];
        list.CopyReversed(out);
        const int expected[5] = {99, 98, 97, 96, 95};
        for (int i = 0; i < 5; ++i)
            EXPECT_STREQ(out[i].Number, Digits(expected[i]).c_str()) << "record " << i;
    }
    // Room for none.
    {
        // A list with no storage and zero capacity must take nothing, without writing through the
        // null pointer.
        tp::HistoryList list(nullptr, 0);
        tp::AddTaBuffer(buffer.data(), list);
        EXPECT_EQ(list.Size(), 0u);
    }
}

TEST(ItmuxHistory, WalkEndsAtKind4E)
{
    std::vector<uint8_t> buffer(tp::kTaBufferSize, 0);
    const auto a = TaEntry(1, 1), end = TaEntry(1, 0x4E), b = TaEntry(1, 3);
    std::memcpy(buffer.data(), a.data(), a.size());
    // The end entry is copied 66 bytes in and the public-phone entry 132 bytes in, and the rest of
    // the buffer stays zero.
    std::memcpy(buffer.data() + 66, end.data(), end.size());
    std::memcpy(buffer.data() + 132, b.data(), b.size());
    THistoryRecord storage[10];
    tp::HistoryList list(storage, 10);
    tp::AddTaBuffer(buffer.data(), list);
    ASSERT_EQ(list.Size(), 1u);
    // The walk stops at the end entry, so only the withheld entry becomes a record. It is the
    // first record added, so it sits in storage slot 0.
    EXPECT_STREQ(storage[0].Number, "P");
}

} // namespace
