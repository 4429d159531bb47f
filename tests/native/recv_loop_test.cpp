// The serial receive loop against a scripted port: what it does with the port, in
// which order, and what it reports, for records, errors and the ways it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "../printable.h"
#include "line_errors.h"
#include "recv_loop.h"
#include "scripted_port.h"

namespace {

// Everything the loop does to the port and reports goes into one log, in order.
class LoggedPort : public ScriptedPort {
public:
    std::vector<std::string> log;
    int terminateAtSlice = -1; // request the end during this wait slice
    std::vector<std::string> numberAtWrite; // the loop's Number when each write began
    std::vector<TNotifyData> notes;
    std::vector<std::string> noteTexts;
    std::vector<size_t> noteStrlens; // of Text, taken during the call
    std::vector<size_t> readSizes;

    // The log without the waits, which every test would otherwise repeat.
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> out;
        for (const std::string &entry : log)
            if (entry != "wait" && entry.rfind("slice", 0) != 0)
                out.push_back(entry);
        return out;
    }

private:
    void OnSetMask(uint32_t mask) override { log.push_back("mask " + std::to_string(mask)); }
    void OnStartWait() override { log.push_back("wait"); }
    void OnWaitSlice(uint32_t ms) override
    {
        log.push_back("slice " + std::to_string(ms));
        ++slices_;
        if (slices_ == terminateAtSlice)
            loop->RequestTerminate();
    }
    void OnClearErrors() override { log.push_back("clear-errors"); }
    void OnRead(size_t size, const char *, size_t) override { readSizes.push_back(size); }
    void OnWrite(const void *bytes, size_t length) override
    {
        log.push_back("write " + Printable(std::string(static_cast<const char *>(bytes), length)));
        numberAtWrite.push_back(loop ? loop->Fields.Number : "");
    }
    void OnPurge() override { log.push_back("purge"); }
    void OnSleep(uint32_t ms) override { log.push_back("sleep " + std::to_string(ms)); }
    void OnNotify(uint32_t message, const TNotifyData &data) override
    {
        notes.push_back(data);
        noteTexts.push_back(std::string(data.Text, data.Length));
        noteStrlens.push_back(std::strlen(data.Text));
        log.push_back("notify " + std::to_string(message) + " " + std::to_string(data.Code) + " " +
                      Printable(data.Text));
    }
    void OnRecordReady() override { log.push_back("record-ready"); }
    int slices_ = 0;
};

constexpr uint32_t kRx = tp::kEvRxChar;
constexpr uint32_t kErr = tp::kEvErr;
const std::string kNdRecord = std::string("\x02") + "0123 1045" + "0312345678          " + "\x03";

struct Line {
    LoggedPort port;
    tp::RecvLoop loop{port, port};
    Line(int32_t type, int32_t cti = 1)
    {
        loop.TypeCode = type;
        loop.CTISet = cti;
        port.loop = &loop;
    }
    void Run(std::deque<PortEvent> script)
    {
        port.script = std::move(script);
        loop.Execute();
    }
    // Quieting the port for a record: the event mask cleared, then the 100 ms pause.
    int RecordsProcessed() const
    {
        int n = 0;
        for (size_t i = 0; i + 1 < port.log.size(); ++i)
            n += port.log[i] == "mask 0" && port.log[i + 1] == "sleep 100";
        return n;
    }
    // What the loop did after its set-up commands.
    std::vector<std::string> ActionsAfterSetUp() const
    {
        tp::SerialRules rules;
        tp::SerialRulesFor(loop.TypeCode, loop.CTISet, rules);
        size_t setUp = rules.setup.count ? 2 + 3 * rules.setup.count + (rules.setupDelayMs ? 1 : 0) : 0;
        std::vector<std::string> all = port.Actions();
        return std::vector<std::string>(all.begin() + std::min(setUp, all.size()), all.end());
    }
};

const std::vector<std::string> kRecordSteps = {"mask 0", "sleep 100"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(RecvLoop, EachFamilyTurnsOneRecordIntoOneNotification)
{
    struct Case { int32_t type; std::string record; const char *number; };
    const Case cases[] = {
        {2, kNdRecord + "\x02", "0312345678"},
        {9, kNdRecord, "0312345678"},
        {3, "\r\n03-1234-5678 01/23 10:45/C\r\n", "0312345678"},
        {3, "\r\nﾋﾂｳﾁ 01/23 10:45/C\r\n", "P"},
        {5, "\r\nFSK\r\nDATE:01231045\r\nCID:0312345678:OK\r\nFSKEND\r\n", "0312345678"},
        {15, "RING : 0312345678\r", "0312345678"},
        {10, "RING\r", "$"},
        {18, "\r\nANALOG:P\r\n", "P"},
        {30, "\r\nANALOG:0312345678\r\n", "0312345678"},
        {50, "\r\nRING : 0312345678\r\n", "0312345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + Printable(c.record));
        Line line(c.type);
        line.Run({{kRx, c.record}});
        ASSERT_EQ(line.port.notes.size(), 1u);
        EXPECT_EQ(line.port.notes[0].Code, TP_CODE_CALLERNUMBER);
        EXPECT_EQ(line.port.noteTexts[0], c.number);
        EXPECT_EQ(line.port.notes[0].Length, static_cast<int32_t>(std::strlen(c.number)));
        EXPECT_EQ(line.port.notes[0].Text, line.loop.Fields.Number) << "points at the Number field";
        // After the record the port listens again.
        EXPECT_EQ(line.port.Actions().back(), "mask 129");
    }
}

TEST(RecvLoop, NdAckFollowsThePauseAndPrecedesTheParse)
{
    Line line(2);
    line.Run({{kRx, kNdRecord + "\x02"},
              {kRx, std::string("\x02") + "0124 0800" + "0451112222          " + "\x03\x02"}});
    const std::vector<std::string> one = Join({kRecordSteps, {"write \\x06"}});
    EXPECT_EQ(line.port.Actions(),
              Join({one, {"notify 1726 12 0312345678", "mask 129"}, one,
                    {"notify 1726 12 0451112222", "mask 129"}}));
    // When the ACK went out, Number still held the previous record's number.
    ASSERT_EQ(line.port.numberAtWrite.size(), 2u);
    EXPECT_EQ(line.port.numberAtWrite[0], "");
    EXPECT_EQ(line.port.numberAtWrite[1], "0312345678");
    EXPECT_STREQ(line.loop.Fields.DateText, "0124");
    EXPECT_STREQ(line.loop.Fields.TimeText, "0800");
}

TEST(RecvLoop, OtherFamiliesSendNoAck)
{
    for (int32_t type : {3, 5, 15, 13, 30, 50}) {
        SCOPED_TRACE(type);
        Line line(type);
        line.Run({{kRx, "RING : 1\r\n\r\nANALOG:1\r\n/CFSKEND\r\n"}});
        for (const std::string &entry : line.port.log)
            EXPECT_NE(entry, "write \\x06");
    }
}

TEST(RecvLoop, NdHistoryModeHandsTheRecordOverWithoutAckOrNotification)
{
    Line line(2);
    line.loop.HistoryMode = 1;
    // In history mode ETX alone ends a reply, whatever the type.
    line.Run({{kRx, kNdRecord}});
    EXPECT_EQ(line.port.Actions(), Join({kRecordSteps, {"record-ready", "mask 129"}}));
    EXPECT_STREQ(line.loop.Fields.Number, "0312345678");
    EXPECT_STREQ(line.loop.Fields.DateText, "0123");
}

// A reply answers the one query the reader just wrote. Bytes after it, and bytes
// gathered before the read began (half a record, or a reply the last read gave up
// waiting for), would answer the next query with the wrong record.
TEST(RecvLoop, NdHistoryModeTakesOnlyTheReplyToTheQuery)
{
    const std::string other = "\x02" "0101 1200" "0399999999          " "\x03";
    Line after(2);
    after.loop.HistoryMode = 1;
    after.port.duringPause = {other};
    after.Run({{kRx, kNdRecord + other}});
    EXPECT_EQ(after.port.Actions(), Join({kRecordSteps, {"record-ready", "mask 129"}}));
    EXPECT_STREQ(after.loop.Fields.Number, "0312345678");

    Line before(2);
    before.Run({{kRx, other}, {kRx, kNdRecord, 0, 0, 1}});
    const std::vector<std::string> actions = before.port.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "record-ready"), 1);
    EXPECT_STREQ(before.loop.Fields.Number, "0312345678");
}

TEST(RecvLoop, NdType1WaitsForStxAfterEtxType9DoesNot)
{
    Line one(1);
    one.Run({{kRx, kNdRecord}, {kRx, "\x02"}});
    ASSERT_EQ(one.port.notes.size(), 1u);
    // Nothing happened to the port after the first event.
    EXPECT_EQ(one.port.log[0], "wait");
    EXPECT_EQ(one.port.log[1], "wait");

    Line nine(9);
    nine.Run({{kRx, kNdRecord}});
    EXPECT_EQ(nine.port.notes.size(), 1u);
}

TEST(RecvLoop, SplitRecordsAreGatheredAcrossEvents)
{
    struct Case { int32_t type; std::vector<std::string> pieces; const char *number; };
    const Case cases[] = {
        {2, {"\x02" "0123 10", "45031234", "5678          \x03", "\x02"}, "0312345678"},
        {13, {"\r\nANA", "LOG:03123", "45678\r", "\n"}, "0312345678"},
        {50, {"\r\nRI", "NG : 0312345678", "\r\n"}, "0312345678"},
        {3, {"\r\n0312345678 01/23 ", "10:45/", "C"}, "0312345678"},
        {8, {"CID:0312345678:OK\r\nFSK", "END"}, "0312345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Line line(c.type);
        std::deque<PortEvent> script;
        for (const std::string &p : c.pieces)
            script.push_back({kRx, p, 0, 2}); // each piece after a pending wait
        line.Run(script);
        ASSERT_EQ(line.port.noteTexts.size(), 1u);
        EXPECT_EQ(line.port.noteTexts[0], c.number);
        // The record was processed once, after the last piece.
        EXPECT_EQ(line.RecordsProcessed(), 1);
    }
}

TEST(RecvLoop, AlexonParsesAtEveryCr)
{
    Line line(15);
    line.Run({{kRx, "\r"}, {kRx, "RING : 0312345678\r"}, {kRx, "RING\r"}});
    // The lone CR is a record of its own: parsed, nothing sent, buffer emptied.
    EXPECT_EQ(line.ActionsAfterSetUp(),
              Join({kRecordSteps, {"mask 129"}, kRecordSteps,
                    {"notify 1726 12 0312345678", "mask 129"}, kRecordSteps,
                    {"notify 1726 12 $", "mask 129"}}));
}

TEST(RecvLoop, AnEmptyParseSendsNothingAndEmptiesTheBuffer)
{
    Line line(2);
    // A record without STX, then a good one: the first's bytes must not leak into it.
    line.Run({{kRx, "0123 1045\x03\x02"}, {kRx, kNdRecord + "\x02"}});
    ASSERT_EQ(line.port.noteTexts.size(), 1u);
    EXPECT_EQ(line.port.noteTexts[0], "0312345678");
}

TEST(RecvLoop, ErrorEventReportsTheFirstFlagInTableOrder)
{
    struct Case { uint32_t flags; int32_t code; };
    const Case cases[] = {
        {tp::kCeBreak, 1}, {tp::kCeFrame | tp::kCeRxOver, 2}, {tp::kCeRxParity, 3},
        {tp::kCeRxOver | tp::kCeDns, 4}, {tp::kCeOverrun, 5}, {tp::kCeTxFull, 6}, {tp::kCeIoe, 7},
        {tp::kCeMode, 8}, {tp::kCePto, 9}, {tp::kCeDns, 10},
        {0, 0}, {0x0020 | 0x1000, 0}, // none of the ten: nothing is sent
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        Line line(30);
        line.port.log.clear();
        line.Run({{kRx, "\r\nANALOG:03"}, {kErr, "", c.flags}, {kRx, "12\r\n"}});
        std::vector<std::string> expected = {"mask 0", "sleep 500", "clear-errors"};
        if (c.code) {
            const char *text = tp::LineErrorText(c.code);
            ASSERT_EQ(line.port.notes.size(), 1u);
            EXPECT_EQ(line.port.notes[0].Code, c.code);
            EXPECT_EQ(line.port.notes[0].Length, static_cast<int32_t>(std::strlen(text)));
            EXPECT_EQ(line.port.notes[0].Text, text) << "the text's own 50-byte slot";
            expected.push_back("notify 1728 " + std::to_string(c.code) + " " + Printable(text));
        } else {
            EXPECT_TRUE(line.port.notes.empty());
        }
        expected.push_back("purge");
        expected.push_back("mask 129");
        // Set-up commands first (Aterm), then the error steps; the gathered
        // "ANALOG:03" is dropped, so "12" CR LF makes no record.
        std::vector<std::string> actions = line.port.Actions();
        std::vector<std::string> tail(actions.end() - expected.size(), actions.end());
        EXPECT_EQ(tail, expected);
    }
}

TEST(RecvLoop, BothEventsInOneMaskRunTheDataStepsOnly)
{
    Line line(15);
    line.Run({{kRx | kErr, "RING : 0312345678\r", tp::kCeFrame}});
    const std::vector<std::string> actions = line.port.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "clear-errors"), 0);
    ASSERT_EQ(line.port.notes.size(), 1u);
    EXPECT_EQ(line.port.notes[0].Code, TP_CODE_CALLERNUMBER);
}

TEST(RecvLoop, OtherMasksAreIgnored)
{
    Line line(15);
    line.Run({{0x0040 /* EV_RING */, "RING : 1\r"}, {kRx, ""}});
    // The bytes queued with the first event are read at the second.
    ASSERT_EQ(line.port.noteTexts.size(), 1u);
    EXPECT_EQ(line.port.noteTexts[0], "1");
}

TEST(RecvLoop, EndsOnAnEmptyMaskOrAFailedWait)
{
    // Pending wait released by a mask of 0 (the close), after two slices.
    Line released(2);
    released.Run({{0, "", 0, 3}, {kRx, kNdRecord + "\x02"}});
    EXPECT_TRUE(released.port.notes.empty());
    EXPECT_EQ(released.port.script.size(), 1u) << "the loop stopped at the empty mask";

    // WaitCommEvent failing at once leaves the mask 0: the loop ends too.
    Line failed(2);
    failed.Run({});
    EXPECT_EQ(failed.port.log, std::vector<std::string>{"wait"});
}

TEST(RecvLoop, TerminateIsNoticedWithinOneSlice)
{
    for (int slice : {1, 3, 7}) {
        SCOPED_TRACE(slice);
        Line line(2);
        line.port.terminateAtSlice = slice;
        line.Run({{kRx, kNdRecord + "\x02", 0, 1000}});
        std::vector<std::string> slices;
        for (const std::string &entry : line.port.log)
            if (entry.rfind("slice", 0) == 0)
                slices.push_back(entry);
        EXPECT_EQ(slices, std::vector<std::string>(slice, "slice 200"));
        EXPECT_TRUE(line.port.notes.empty());
    }
}

TEST(RecvLoop, TerminateRequestedBeforeTheLoopEndsItAfterSetUp)
{
    Line line(18, 0);
    line.loop.RequestTerminate();
    line.Run({{kRx, "\r\nANALOG:1\r\n"}});
    EXPECT_EQ(line.port.script.size(), 1u) << "no wait was started";
    EXPECT_EQ(line.port.Actions().back(), "mask 129") << "set-up ran";
}

TEST(RecvLoop, SetUpCommandsGoOutOnceBeforeListening)
{
    struct Case { int32_t type; int32_t cti; std::vector<std::string> actions; };
    auto command = [](const char *text) {
        return std::vector<std::string>{std::string("write ") + text + "\\x0D\\x0A", "sleep 100", "purge"};
    };
    const Case cases[] = {
        {2, 1, {}},
        {3, 0, {}},
        {5, 1, {}},
        {10, 1, Join({{"mask 0"}, command("ATG41=0"), command("ATG42=0"), {"mask 129"}})},
        {13, 0, Join({{"mask 0"}, command("AT$D12"), {"mask 129"}})},
        {18, 0, Join({{"mask 0"}, command("AT$A16"), command("AT$B16"), command("AT$C16"), {"mask 129"}})},
        {18, 1, Join({{"mask 0"}, command("AT$A16=1"), command("AT$B16=1"), command("AT$C16=1"), {"mask 129"}})},
        {50, 1, Join({{"sleep 500", "mask 0"}, command("ATZ"), command("AT&F!T2W3"), command("AT#H1"),
                      {"mask 129"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " CTISet " + std::to_string(c.cti));
        Line line(c.type, c.cti);
        line.Run({{0x0040, ""}});
        EXPECT_EQ(line.port.Actions(), c.actions);
        EXPECT_EQ(line.port.log.front(), c.actions.empty() ? std::string("wait") : c.actions.front())
            << "set-up comes before the first wait";
    }
}

TEST(RecvLoop, MoreThan300BytesWithoutARecordAreDropped)
{
    struct Case { std::vector<std::string> before; const char *why; };
    const Case cases[] = {
        {{std::string(290, 'x')}, "290 gathered, the record's 19 bytes do not fit"},
        {{std::string(141, 'x'), std::string(141, 'y'), std::string(141, 'z')}, "three full reads"},
        {{std::string(1000, 'x')}, "one burst of 1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Line line(15);
        std::deque<PortEvent> script;
        for (const std::string &b : c.before)
            script.push_back({kRx, b});
        script.push_back({kRx, "RING : 0312345678\r"});
        line.Run(script);
        ASSERT_EQ(line.port.noteTexts.size(), 1u);
        EXPECT_EQ(line.port.noteTexts[0], "0312345678");
        for (size_t size : line.port.readSizes)
            EXPECT_LE(size, 141u) << "reads are taken in chunks of 141 at the most";
    }
}

// A complete record is never lost to the overflow rule: bytes that follow it in the
// same drain and do not fit are what gets discarded, not the record.
TEST(RecvLoop, ARecordFollowedByMoreThanTheBufferHoldsIsStillReported)
{
    struct Case { int32_t type; std::string record; size_t after; const char *number; };
    const Case cases[] = {
        {15, "RING : 0312345678\r", 290, "0312345678"},
        {15, "RING : 0312345678\r", 1000, "0312345678"},
        {9, kNdRecord, 290, "0312345678"},
        {30, "\r\nANALOG:0312345678\r\n", 400, "0312345678"},
        // The record ends in the chunk that overflows, inside the 300 bytes.
        {15, std::string(270, 'x') + "RING : 0312345678\r", 200, "0312345678"},
        {15, std::string(281, 'x') + "RING : 0312345678\r", 0, "0312345678"},
        // Starts in the chunk that overflows: the gathered part goes, the record stays.
        {15, std::string(290, 'x') + "RING : 0312345678\r", 0, "0312345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.record.size()) + "+" +
                     std::to_string(c.after));
        Line line(c.type);
        line.Run({{kRx, c.record + std::string(c.after, 'y')}});
        ASSERT_EQ(line.port.noteTexts.size(), 1u);
        EXPECT_EQ(line.port.noteTexts[0], c.number);
        EXPECT_EQ(line.RecordsProcessed(), 1);
        EXPECT_TRUE(line.port.input.empty()) << "the rest was purged with the record";
    }
}

TEST(RecvLoop, ARecordIsKeptWholeHoweverMuchNoiseCameBeforeIt)
{
    // The gathered bytes end in "RING : "; the number and CR come with the next event.
    for (size_t filler : {0, 282, 283, 500, 1000}) {
        SCOPED_TRACE(filler);
        Line line(15);
        line.Run({{kRx, std::string(filler, 'x') + "RING : "}, {kRx, "0312345678\r"}});
        ASSERT_EQ(line.port.noteTexts.size(), 1u);
        EXPECT_EQ(line.port.noteTexts[0], "0312345678");
    }
}

// Records close together: in one write, during the pause after a record, and while the
// host's window procedure still handles the previous notification. Every call is
// reported once, in order, and each ND record gets its own ACK before its report.
TEST(RecvLoop, RecordsCloseTogetherAreEachReportedOnceInOrder)
{
    auto record = [](int32_t type, const std::string &number) -> std::string {
        switch (type) {
        case 2: return "\x02" "0123 1045" + number + std::string(20 - number.size(), ' ') + "\x03\x02";
        case 9: return "\x02" "0123 1045" + number + std::string(20 - number.size(), ' ') + "\x03";
        case 3: return "\r\n" + number + " 01/23 10:45/C\r\n";
        case 5: return "\r\nFSK\r\nDATE:01231045\r\nCID:" + number + ":OK\r\nFSKEND\r\n";
        case 15: return "RING : " + number + "\r";
        case 30: return "\r\nANALOG:" + number + "\r\n";
        default: return "\r\nRING : " + number + "\r\n";
        }
    };
    const std::vector<std::string> numbers = {"0311111111", "0322222222", "0333333333"};
    enum How { OneWrite, DuringPause, DuringNotify, SplitAcross };
    for (int32_t type : {2, 9, 3, 5, 15, 30, 50}) {
        for (How how : {OneWrite, DuringPause, DuringNotify, SplitAcross}) {
            SCOPED_TRACE("type " + std::to_string(type) + " way " + std::to_string(how));
            Line line(type);
            const std::string a = record(type, numbers[0]), b = record(type, numbers[1]),
                              c = record(type, numbers[2]);
            switch (how) {
            case OneWrite: line.Run({{kRx, a + b + c}}); break;
            case DuringPause:
                line.port.duringPause = {b, c};
                line.Run({{kRx, a}});
                break;
            case DuringNotify:
                line.port.duringNotify = {b, c};
                line.Run({{kRx, a}});
                break;
            case SplitAcross: {
                // The second record starts in the first write and ends in the pause.
                const std::string bc = b + c;
                line.port.duringPause = {bc.substr(5)};
                line.Run({{kRx, a + bc.substr(0, 5)}});
                break;
            }
            }
            EXPECT_EQ(line.port.noteTexts, numbers);
            EXPECT_EQ(line.RecordsProcessed(), 3);
            std::vector<std::string> acksAndNotes;
            for (const std::string &entry : line.port.Actions())
                if (entry == "write \\x06" || entry.rfind("notify", 0) == 0)
                    acksAndNotes.push_back(entry == "write \\x06" ? "ack" : "note");
            const bool ack = type == 2 || type == 9;
            const std::vector<std::string> withAck = {"ack", "note", "ack", "note", "ack", "note"};
            const std::vector<std::string> without = {"note", "note", "note"};
            EXPECT_EQ(acksAndNotes, ack ? withAck : without);
            EXPECT_EQ(line.port.Actions().back(), "mask 129") << "listening again at the end";
            EXPECT_TRUE(line.port.input.empty());
        }
    }
}

// An ND adapter sends a record again while it waits for the ACK: the copy that began
// to arrive before the ACK went out is the same call. The same bytes after the ACK are
// a call of their own (the same caller again within the minute).
TEST(RecvLoop, NdRepeatBeforeTheAckIsTheSameCall)
{
    Line repeated(2);
    repeated.port.duringPause = {kNdRecord + "\x02" + kNdRecord.substr(0, 4)};
    repeated.Run({{kRx, kNdRecord + "\x02"}, {kRx, kNdRecord.substr(4) + "\x02", 0, 1}});
    EXPECT_EQ(repeated.port.noteTexts, std::vector<std::string>{"0312345678"});
    const std::vector<std::string> actions = repeated.port.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "write \\x06"), 1);

    Line again(2);
    again.port.duringNotify = {kNdRecord + "\x02"};
    again.Run({{kRx, kNdRecord + "\x02"}});
    EXPECT_EQ(again.port.noteTexts, (std::vector<std::string>{"0312345678", "0312345678"}));

    // Other families wait for nothing: identical records are two calls.
    Line alexon(15);
    alexon.port.duringPause = {"RING : 0312345678\r"};
    alexon.Run({{kRx, "RING : 0312345678\r"}});
    EXPECT_EQ(alexon.port.noteTexts.size(), 2u);
}

TEST(RecvLoop, ZeroBytesBetweenRecordsHideNothing)
{
    Line line(15);
    line.Run({{kRx, std::string("RING : 0311111111\r\0\0RING : 03", 29)}, {kRx, std::string("22\0" "222222\r", 10)}});
    EXPECT_EQ(line.port.noteTexts, (std::vector<std::string>{"0311111111", "0322222222"}));
}

// Random events and bytes for every family (under the sanitizers in the native build):
// the loop never overruns its buffers, and every notification is well formed.
TEST(RecvLoopGarbage, RandomEventsGiveWellFormedNotificationsOnly)
{
    static const char *const pieces[] = {"\x02", "\x03", "\r", "\n", "/C", "FSKEND", "CID:", ":", "RING",
                                         "ANALOG", "-", "P", "0312345678", "\xCB\xC2\xB3\xC1", " ", "x"};
    static const int32_t types[] = {1, 9, 3, 5, 10, 15, 13, 18, 30, 50};
    std::mt19937 random(4242u);
    for (int round = 0; round < 300; ++round) {
        Line line(types[random() % (sizeof types / sizeof types[0])], static_cast<int32_t>(random() % 2));
        line.loop.HistoryMode = random() % 8 == 0;
        std::deque<PortEvent> script;
        const int events = 1 + random() % 40;
        for (int e = 0; e < events; ++e) {
            PortEvent ev{};
            const uint32_t kind = random() % 10;
            ev.mask = kind < 7 ? kRx : kind < 8 ? kErr : kind < 9 ? (kRx | kErr) : 0x0004;
            const size_t length = random() % 200;
            while (ev.bytes.size() < length) {
                if (random() % 4 == 0)
                    ev.bytes += static_cast<char>(random() & 0xFF);
                else
                    ev.bytes += pieces[random() % (sizeof pieces / sizeof pieces[0])];
            }
            ev.errors = random() % 3 == 0 ? static_cast<uint32_t>(random() & 0xFFFF) : 0;
            ev.slices = static_cast<int>(random() % 3);
            script.push_back(ev);
        }
        line.Run(script);
        for (size_t i = 0; i < line.port.notes.size(); ++i) {
            const TNotifyData &n = line.port.notes[i];
            const std::string &text = line.port.noteTexts[i];
            SCOPED_TRACE("round " + std::to_string(round) + " note " + std::to_string(i));
            EXPECT_GT(n.Length, 0);
            EXPECT_EQ(static_cast<size_t>(n.Length), line.port.noteStrlens[i]) << text;
            if (n.Code == TP_CODE_CALLERNUMBER)
                EXPECT_LE(n.Length, 20);
            else
                EXPECT_TRUE(n.Code >= 1 && n.Code <= 10) << n.Code;
        }
        EXPECT_TRUE(line.port.script.empty()) << "every event was taken";
    }
}

} // namespace
