// The read of each family's stored calls against scripted devices: the ND queries
// through the receive thread, the NDA library with the line closed and reopened, the
// USB pages with their retry, the ITMUX buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "../history_guard.h"
#include "history_read.h"
#include "record_parsers.h"

namespace {

// Today being January 10 lets the readers work out the year. A stored call dated December 31 must
// belong to 2025.
const tp::LocalDate kToday = {2026, 1, 10};

// Joins the log with single spaces so a whole call order can be compared as one string.
std::string Log(const std::vector<std::string> &log)
{
    std::string out;
    for (const std::string &s : log)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

// ---- ND ---------------------------------------------------------------------------------

// An ND adapter behind the receive thread: replies to "STX M nn ETX" from its list,
// with a blank number after the last; `answers` limits how many queries get a reply.
class ScriptedNdLine : public tp::NdHistoryLink {
public:
    std::vector<std::string> numbers; // record 1 is numbers[0]
    // Queries past this count get no reply. With answers set to 4, the fifth query times out,
    // which ends a read at 4 records.
    int answers = 1000;
    bool historyMode = false;
    int queries = 0;
    // The two-digit record number decoded from the last query.
    int lastRecord = 0;
    std::string throwOnWriteOf;
    std::vector<std::string> log;

    void SetHistoryMode(bool on) override
    {
        historyMode = on;
        log.push_back(on ? "mode+" : "mode-");
    }
    // Checks the query is exactly STX, 'M', two digits and ETX. The query is logged and counted
    // before any throw, so a test can see it was sent. ASSERT here only returns from this
    // function.
    void Write(const void *bytes, size_t length) override
    {
        const std::string q(static_cast<const char *>(bytes), length);
        ASSERT_EQ(length, 5u);
        ASSERT_EQ(q[0], '\x02');
        ASSERT_EQ(q[1], 'M');
        ASSERT_EQ(q[4], '\x03');
        lastRecord = (q[2] - '0') * 10 + (q[3] - '0');
        ++queries;
        log.push_back("M" + q.substr(2, 2));
        if (q == throwOnWriteOf)
            throw std::runtime_error("port gone");
    }
    // Builds a 301-byte frame: STX, "1231 2200" for a stored record or zeros past the end, the
    // number padded to 20 characters, ETX, then zero bytes. The frame goes through ParseStxRecord,
    // so Reply returns parsed fields.
    bool WaitReply(uint32_t ms) override
    {
        // Every wait for a reply is expected to use a 200 ms timeout.
        EXPECT_EQ(ms, 200u);
        if (queries > answers)
            return false; // nothing arrives
        const bool stored = lastRecord >= 1 && static_cast<size_t>(lastRecord) <= numbers.size();
        std::string number = stored ? numbers[lastRecord - 1] : "";
        number.resize(20, ' ');
        std::string reply = "\x02" + std::string(stored ? "1231 2200" : "0000 0000") + number + "\x03";
        reply.resize(301, '\0');
        tp::ParseStxRecord(reply.data(), reply.size(), fields_);
        return true;
    }
    void Purge() override { log.push_back("purge"); }
    tp::CallerFields Reply() override { return fields_; }

private:
    tp::CallerFields fields_ = {};
};

TEST(ReadNdHistory, ABlankReplyEndsTheList)
{
    // Two stored numbers lead to three queries, since the blank reply to M03 ends the list. Each
    // query is followed by a purge, and history mode is switched on before the first and off after
    // the last.
    ScriptedNdLine line;
    line.numbers = {"0312345678", "P"};
    std::vector<THistoryRecord> buffer(30 + 1, THistoryRecord{});
    // A guard record just past the room given checks that the read never writes beyond count.
    buffer[30] = Guard();
    EXPECT_EQ(tp::ReadNdHistory(line, 30, kToday, buffer.data()), 2);
    EXPECT_EQ(Log(line.log), "mode+ M01 purge M02 purge M03 purge mode-");
    EXPECT_STREQ(buffer[0].Number, "0312345678");
    EXPECT_EQ(std::string(buffer[0].Year, 8), "20251231") << "a December call read in January";
    EXPECT_STREQ(buffer[1].Number, "P");
    EXPECT_EQ(buffer[2].Number[0], 0);
    EXPECT_TRUE(IsGuard(buffer[30]));
    EXPECT_FALSE(line.historyMode);
}

TEST(ReadNdHistory, NeverMoreThanCountNorBeyondRecord99)
{
    struct Case {
        int32_t count;
        size_t stored;
        int answers;
        int32_t records;
        int queries;
    };
    const Case cases[] = {
        {3, 10, 1000, 3, 3},      // the caller's buffer bounds the read
        {0, 10, 1000, 0, 0},
        {-4, 10, 1000, 0, 0},
        {150, 120, 1000, 99, 99}, // record numbers have two digits
        {30, 10, 4, 4, 5},        // the adapter stops answering after 4
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        ScriptedNdLine line;
        line.answers = c.answers;
        for (size_t i = 0; i < c.stored; ++i)
            line.numbers.push_back("0" + std::to_string(312345000 + i));
        // A zero or negative count leaves room 0, so the buffer holds only the guard.
        const size_t room = c.count > 0 ? c.count : 0;
        std::vector<THistoryRecord> buffer(room + 1, THistoryRecord{});
        buffer[room] = Guard();
        EXPECT_EQ(tp::ReadNdHistory(line, c.count, kToday, buffer.data()), c.records);
        EXPECT_EQ(line.queries, c.queries);
        EXPECT_TRUE(IsGuard(buffer[room]));
        EXPECT_FALSE(line.historyMode);
        if (c.records > 0) {
            EXPECT_STREQ(buffer[c.records - 1].Number, line.numbers[c.records - 1].c_str());
        }
    }
}

TEST(ReadNdHistory, HistoryModeEndsWhenTheReadIsLeftByAnException)
{
    // Writing M02 throws. The exception must come out of ReadNdHistory, and history mode must
    // still be switched off as the last step.
    ScriptedNdLine line;
    line.numbers = {"0312345678", "0312345679", "0312345670"};
    line.throwOnWriteOf = "\x02M02\x03";
    THistoryRecord buffer[5] = {};
    EXPECT_THROW(tp::ReadNdHistory(line, 5, kToday, buffer), std::runtime_error);
    EXPECT_FALSE(line.historyMode);
    EXPECT_EQ(line.log.back(), "mode-");
}

// ---- NDA --------------------------------------------------------------------------------

class ScriptedNdaLibrary : public tp::NdaHistoryLink {
public:
    bool initOk = true;
    bool readOk = true;
    std::vector<tp::TNdaHistoryEntry> entries;
    std::vector<std::string> log;

    void CloseLine() override { log.push_back("close"); }
    void ReopenLine() override { log.push_back("reopen"); }
    bool Init() override
    {
        log.push_back("init");
        return initOk;
    }
    // Entries are copied even when readOk is false, so a failed read that writes nothing shows
    // that ReadNdaHistory ignores what was returned.
    bool GetHistoryData(tp::TNdaHistoryEntry (&out)[tp::kNdaEntryCount]) override
    {
        log.push_back("read");
        for (size_t i = 0; i < entries.size() && i < tp::kNdaEntryCount; ++i)
            out[i] = entries[i];
        return readOk;
    }
    void Exit() override { log.push_back("exit"); }
};

// Zero-fills the entry, copies the text while keeping at least one NUL, and splits "MMDDhhmm" into
// its four fields.
tp::TNdaHistoryEntry NdaEntry(const char *text, const char *mmddhhmm)
{
    tp::TNdaHistoryEntry e;
    std::memset(&e, 0, sizeof e);
    std::strncpy(e.Text, text, sizeof e.Text - 1);
    std::memcpy(e.Month, mmddhhmm, 2);
    std::memcpy(e.Day, mmddhhmm + 2, 2);
    std::memcpy(e.Hour, mmddhhmm + 4, 2);
    std::memcpy(e.Minute, mmddhhmm + 6, 2);
    return e;
}

TEST(ReadNdaHistory, TheLineIsClosedAndReopenedOnEveryWay)
{
    struct Case {
        const char *name;
        bool initOk, readOk;
        int32_t result;
        const char *log;
    };
    // "close" is paired with "reopen" in every case, while "exit" follows only a successful Init.
    const Case cases[] = {
        {"success", true, true, TP_HISTORY_OK, "close init read exit reopen"},
        {"Init fails", false, true, TP_HISTORY_FAILED, "close init reopen"},
        {"read fails", true, false, TP_HISTORY_FAILED, "close init read exit reopen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNdaLibrary library;
        library.initOk = c.initOk;
        library.readOk = c.readOk;
        // Of these three entries, the 7-digit one gives no record. The third, dated 12/31, becomes
        // number P in the year 2025.
        library.entries = {NdaEntry("0312345678", "01091230"), NdaEntry("1234567", "01091231"),
                           NdaEntry("ﾋﾂｳﾁ", "12311800")};
        THistoryRecord buffer[4] = {};
        buffer[3] = Guard();
        // A sentinel that must survive a failed read untouched.
        int32_t written = -7;
        EXPECT_EQ(tp::ReadNdaHistory(library, 3, kToday, buffer, written), c.result);
        EXPECT_EQ(Log(library.log), c.log);
        if (c.result == TP_HISTORY_OK) {
            ASSERT_EQ(written, 2) << "the 7-digit entry makes no record";
            EXPECT_STREQ(buffer[0].Number, "0312345678");
            EXPECT_STREQ(buffer[1].Number, "P");
            EXPECT_EQ(std::string(buffer[1].Year, 4), "2025");
        } else {
            EXPECT_EQ(written, -7);
            EXPECT_EQ(buffer[0].Number[0], 0);
        }
        EXPECT_TRUE(IsGuard(buffer[3]));
    }
}

// ---- USB --------------------------------------------------------------------------------

// A USB adapter's stored calls: `stored` numbered entries, then kind 0x4E.
class ScriptedUsbDriver : public tp::UsbDriverLink {
public:
    int stored = 0;
    // Indexed by call. Calls past the end of the list succeed.
    std::vector<bool> results; // per call, true once the list runs out
    std::vector<int> pagesAsked;
    size_t calls = 0;

    // Each 2-byte request carries the page in byte 0. The 390-byte reply is 10 entries of 39
    // bytes. Entry n gets 0xFF, a 4, its number as four BCD digits in bytes 2 and 3, and fixed
    // bytes at 30 to 32. Entries from stored onward start with 0x4E. For example, n = 1234 gives
    // bytes 0x12 and 0x34.
    bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) override
    {
        EXPECT_EQ(code, tp::kUsbCodeStoredCalls);
        EXPECT_EQ(outLength, 390u);
        EXPECT_EQ(inLength, 2u);
        const uint8_t *request = static_cast<const uint8_t *>(in);
        EXPECT_EQ(request[1], 0);
        pagesAsked.push_back(request[0]);
        const bool ok = calls < results.size() ? results[calls] : true;
        ++calls;
        if (!ok)
            return false;
        uint8_t *page = static_cast<uint8_t *>(out);
        for (int i = 0; i < 10; ++i) {
            uint8_t *e = page + i * 39;
            const int n = request[0] * 10 + i; // entry number on the device
            if (n >= stored) {
                e[0] = 0x4E;
                continue;
            }
            e[0] = 0xFF;
            e[1] = 4;
            e[2] = static_cast<uint8_t>(((n / 1000) % 10) << 4 | ((n / 100) % 10));
            e[3] = static_cast<uint8_t>(((n / 10) % 10) << 4 | (n % 10));
            e[30] = 0x26;
            e[31] = 0x01;
            e[32] = 0x02;
        }
        return true;
    }
};

// Four zero-padded digits, matching the BCD number each scripted entry carries.
std::string Number(int n)
{
    char s[8];
    std::snprintf(s, sizeof s, "%04d", n);
    return s;
}

TEST(ReadUsbHistory, PagesRetryAndReversal)
{
    struct Case {
        const char *name;
        int32_t count;
        int stored;
        std::vector<bool> results;
        int32_t result;
        std::vector<int> pages;
        int32_t records;
    };
    // A count of 5 asks for no page at all. A single failure asks for the same page again, while
    // two failures in a row end the read. With a count of 500, pages 0 to 15 are read once each
    // and give 160 records.
    const Case cases[] = {
        {"count 5 reads no page", 5, 50, {}, TP_HISTORY_OK, {}, 0},
        {"50 of 50", 50, 50, {}, TP_HISTORY_OK, {0, 1, 2, 3, 4}, 50},
        {"the list ends on page 2", 50, 25, {}, TP_HISTORY_OK, {0, 1, 2}, 25},
        {"first entry 0x4E", 50, 0, {}, TP_HISTORY_OK, {0}, 0},
        {"one failure is retried", 20, 20, {true, false, true}, TP_HISTORY_OK, {0, 1, 1}, 20},
        {"two failures running fail the read", 30, 30, {true, false, false}, TP_HISTORY_FAILED, {0, 1, 1}, -1},
        {"count 500: pages 0 to 15 once each", 500, 1000, {}, TP_HISTORY_OK,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 160},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUsbDriver driver;
        driver.stored = c.stored;
        driver.results = c.results;
        const size_t room = static_cast<size_t>(c.count);
        std::vector<THistoryRecord> buffer(room + 1, THistoryRecord{});
        buffer[room] = Guard();
        int32_t written = -7;
        EXPECT_EQ(tp::ReadUsbHistory(driver, c.count, buffer.data(), written), c.result);
        EXPECT_EQ(driver.pagesAsked, c.pages);
        EXPECT_TRUE(IsGuard(buffer[room]));
        if (c.result != TP_HISTORY_OK) {
            EXPECT_EQ(written, -7);
            continue;
        }
        // The device's entries come back reversed. With 25 stored, record 0 is "0024" and record
        // 24 is "0000".
        ASSERT_EQ(written, c.records);
        // The device's last entry first.
        for (int32_t i = 0; i < written; ++i)
            ASSERT_EQ(std::string(buffer[i].Number), Number(c.records - 1 - i)) << "record " << i;
    }
}

// ---- ITMUX ------------------------------------------------------------------------------

TEST(ConvertTaHistory, NeverWritesPastCount)
{
    // 100 entries of 66 bytes, each with bytes 1 and 2 set to 1 and 0xFF and a 4-character number
    // at offset 4. The rest of the buffer stays zero.
    std::vector<uint8_t> buffer(tp::kTaBufferSize, 0);
    for (int i = 0; i < 100; ++i) {
        uint8_t *e = buffer.data() + i * 66;
        e[1] = 1;
        e[2] = 0xFF;
        std::memcpy(e + 4, Number(i).c_str(), 4);
    }
    for (int32_t count : {0, 1, 7, 100, 150}) {
        SCOPED_TRACE(count);
        const size_t room = static_cast<size_t>(count);
        std::vector<THistoryRecord> out(room + 1, THistoryRecord{});
        out[room] = Guard();
        const int32_t n = tp::ConvertTaHistory(buffer.data(), count, out.data());
        EXPECT_EQ(n, count < 100 ? count : 100);
        EXPECT_TRUE(IsGuard(out[room]));
        if (n > 0) {
            // The first record is the buffer's last entry, so the list comes out reversed here
            // too.
            EXPECT_STREQ(out[0].Number, "0099");
        }
    }
    // A negative count returns 0 without touching out, which may then be null.
    EXPECT_EQ(tp::ConvertTaHistory(buffer.data(), -1, nullptr), 0);
}

} // namespace
