// Detection: the port settings tried and what is sent on them come from the families'
// rules; the kinds that fit what a port received are ranked as a table of cases.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "diag_capture.h"
#include "diag_detect.h"

namespace {

using tp::Family;

// Looks up the port setting the rules give for a type code. A failed lookup is reported with
// EXPECT_TRUE and not with ASSERT, because gtest's ASSERT macros only work in functions returning
// void.
tp::PortSettings PortOf(int32_t typeCode)
{
    tp::SerialRules rules;
    EXPECT_TRUE(tp::SerialRulesFor(typeCode, 0, rules));
    return rules.port;
}

// One ND record: STX, a date and time field "0123 1045", and the number padded with blanks to 20
// characters. It ends with ETX followed by the next record's STX, the ending RecordWatch waits for
// (see its "without ETX STX" message).
const std::string kNd = std::string("\x02") + "0123 1045" + "0312345678          " + "\x03\x02";
const std::string kNd2 = std::string("\x02") + "0124 0900" + "09011112222         " + "\x03\x02";
// The same records ending in a bare ETX. The ranking table shows that this ending flips the order
// of type codes 1 and 9.
const std::string kNdEtx1 = std::string("\x02") + "0123 1045" + "0312345678          " + "\x03";
// The second record's number field holds only "P", padded to 20 characters.
const std::string kNdEtx2 = std::string("\x02") + "0124 0900" + "P                   " + "\x03";
// An NDA record framed by CR LF: the number, then the date and time "01/23 10:45" and "/C".
const std::string kNda = "\r\n0312345678 01/23 10:45/C\r\n";
const std::string kNdaWithheld = "\r\n\xCB\xC2\xB3\xC1 01/23 10:45/C\r\n"; // ﾋﾂｳﾁ
// An FSK block spans several CR LF lines, from "FSK" to "FSKEND", and the number sits in the CID
// line.
const std::string kFsk = "\r\nFSK\r\nDATE:01231045\r\nCID:0312345678:OK\r\nFSKEND\r\n";
// The ALEXON record ends in a bare CR. kMn128 wraps the same text in CR LF, so MN128's rules never
// see a whole record in kAlexon.
const std::string kAlexon = "RING : 0312345678\r";
const std::string kMn128 = "\r\nRING : 0312345678\r\n";
// RecordWatch names this kind of line an INS record, ending in a second CR LF.
const std::string kAnalog = "\r\nANALOG:0312345678\r\n";

// Only the 19200 8N1 trial carries probes, and the families that share it are listed in this
// order.
TEST(DetectTrials, OneTrialPerDistinctPortSettingWithOnlyQueriesOnTheAtSetting)
{
    const std::vector<tp::PortTrial> trials = tp::PortTrials();
    ASSERT_EQ(trials.size(), 4u);
    EXPECT_EQ(tp::DescribePortSettings(trials[0].port), "9600 7E1");
    EXPECT_EQ(trials[0].families, (std::vector<Family>{Family::ND}));
    EXPECT_TRUE(trials[0].probes.empty());
    EXPECT_EQ(tp::DescribePortSettings(trials[1].port), "4800 8N1");
    EXPECT_EQ(trials[1].families, (std::vector<Family>{Family::NDA}));
    EXPECT_TRUE(trials[1].probes.empty());
    EXPECT_EQ(tp::DescribePortSettings(trials[2].port), "38400 8N1");
    EXPECT_EQ(trials[2].families, (std::vector<Family>{Family::FSK}));
    EXPECT_TRUE(trials[2].probes.empty());
    EXPECT_EQ(tp::DescribePortSettings(trials[3].port), "19200 8N1");
    EXPECT_EQ(trials[3].families,
              (std::vector<Family>{Family::ALEXON, Family::INS, Family::Aterm, Family::MN128}));
    EXPECT_EQ(trials[3].probes, (std::vector<std::string>{"AT", "AT$D12", "AT$A16", "AT$B16", "AT$C16"}));
    // Each trial is some family's own setting, as the rules give it.
    EXPECT_TRUE(tp::SamePortSettings(trials[0].port, PortOf(2)));
    EXPECT_TRUE(tp::SamePortSettings(trials[1].port, PortOf(3)));
    EXPECT_TRUE(tp::SamePortSettings(trials[2].port, PortOf(5)));
    EXPECT_TRUE(tp::SamePortSettings(trials[3].port, PortOf(50)));
}

// Reader 5 serves INS and Aterm together across 18 type codes, because their records cannot be
// told apart.
TEST(DetectTrials, ReadersGroupKindsWhoseRecordsCannotBeToldApart)
{
    const std::vector<tp::RecordReader> &readers = tp::RecordReaders();
    ASSERT_EQ(readers.size(), 7u);
    EXPECT_EQ(readers[0].typeCodes, (std::vector<int32_t>{1, 2, 4, 7}));
    EXPECT_EQ(readers[2].typeCodes, (std::vector<int32_t>{9, 1010}));
    EXPECT_EQ(readers[5].families, (std::vector<Family>{Family::INS, Family::Aterm}));
    EXPECT_EQ(readers[5].typeCodes.size(), 18u);
    size_t serialKinds = 0;
    for (const tp::RecordReader &r : readers)
        serialKinds += r.typeCodes.size();
    // The sum counts how many serial kinds are covered; it does not check that no code appears in
    // two readers.
    EXPECT_EQ(serialKinds, 48u - 6u); // all but the two USB and four ITMUX kinds
}

// Only bare "AT" and the AT$ forms without "=" count as queries. Adding "=1" turns the same AT$A16
// into a store, "AT$" alone is refused, and lower-case "at" is refused, so the check is
// case-sensitive.
TEST(DetectTrials, OnlyCommandsThatAsk)
{
    struct Row {
        const char *command;
        bool query;
    };
    for (const Row &row : {Row{"AT", true}, Row{"AT$A16", true}, Row{"AT$D12", true}, Row{"ATG41=0", false},
                           Row{"AT$A16=1", false}, Row{"ATZ", false}, Row{"AT&F!T2W3", false}, Row{"AT#H1", false},
                           Row{"ATD0312345678", false}, Row{"AT\\D2/0312345678", false}, Row{"AT$", false},
                           Row{"ATI", false}, Row{"", false}, Row{"at", false}})
        EXPECT_EQ(tp::IsQueryCommand(row.command), row.query) << row.command;
    // No probe of any trial stores, resets or dials.
    for (const tp::PortTrial &t : tp::PortTrials())
        for (const std::string &p : t.probes)
            EXPECT_TRUE(tp::IsQueryCommand(p)) << p;
}

// The result is OK or ERROR only when the word stands on a line of its own. The echoed command and
// the intermediate "1" line are passed over, a final OK without CR LF still counts, and "RING :
// OK" yields nothing.
TEST(DetectTrials, ReplyInTheBytesAfterAProbe)
{
    EXPECT_EQ(tp::ReplyIn("\r\nOK\r\n"), "OK");
    EXPECT_EQ(tp::ReplyIn("AT$A16\r\r\n1\r\n\r\nOK\r\n"), "OK");
    EXPECT_EQ(tp::ReplyIn("\r\nERROR\r\n"), "ERROR");
    EXPECT_EQ(tp::ReplyIn("\r\nRING : OK\r\n"), "");
    EXPECT_EQ(tp::ReplyIn(""), "");
    EXPECT_EQ(tp::ReplyIn("\r\nOK"), "OK");
    // A call that came while the probes were answered stays; the answers go.
    EXPECT_EQ(tp::WithoutReplies("\r\nOK\r\n\r\nERROR\r\n" + kMn128 + "\r\nOK\r\n"), kMn128);
    // "ANALOG:OK" is kept because OK there is not a whole line.
    EXPECT_EQ(tp::WithoutReplies("\r\nANALOG:OK\r\n"), "\r\nANALOG:OK\r\n");
}

// One trial's outcome as the table states it. settingOf is turned into a port by PortOf, and
// replies stays empty for settings that send no probes.
struct Heard {
    int32_t settingOf; // the type code whose port setting the bytes were heard with
    std::string bytes;
    std::vector<tp::ProbeReply> replies;
};

struct RankCase {
    const char *what;
    std::vector<Heard> heard;
    // Expected ranking: each candidate by its first type code, with its first number
    // ("" for a candidate found by its reply only).
    std::vector<std::pair<int32_t, std::string>> ranking;
};

// gtest finds this overload by argument-dependent lookup when it names a parameter, so failures
// print the case's description instead of its bytes.
void PrintTo(const RankCase &c, std::ostream *os) { *os << c.what; }

// The device answers bare AT and refuses every AT$ query. kAtAndA16 also answers the A16, B16 and
// C16 queries but not D12, and kSilent answers nothing.
const std::vector<tp::ProbeReply> kAtOnly = {
    {"AT", "OK"}, {"AT$D12", "ERROR"}, {"AT$A16", "ERROR"}, {"AT$B16", "ERROR"}, {"AT$C16", "ERROR"}};
const std::vector<tp::ProbeReply> kAtAndA16 = {
    {"AT", "OK"}, {"AT$D12", "ERROR"}, {"AT$A16", "OK"}, {"AT$B16", "OK"}, {"AT$C16", "OK"}};
const std::vector<tp::ProbeReply> kSilent = {{"AT", ""}, {"AT$D12", ""}, {"AT$A16", ""}, {"AT$B16", ""}, {"AT$C16", ""}};

class Ranking : public ::testing::TestWithParam<RankCase> {};

// Each case is reduced to a list of pairs: a candidate's first type code and the number from its
// first evidence record. That list is compared whole, so both the order and the numbers are
// checked.
TEST_P(Ranking, BestFirstWithEvidence)
{
    const RankCase &c = GetParam();
    std::vector<tp::TrialResult> trials;
    for (const Heard &h : c.heard)
        trials.push_back(tp::TrialResult{PortOf(h.settingOf), h.bytes, h.replies});
    const std::vector<tp::Candidate> ranked = tp::RankCandidates(trials);
    std::vector<std::pair<int32_t, std::string>> got;
    for (const tp::Candidate &k : ranked)
        got.emplace_back(k.reader->typeCodes.front(), k.evidence.empty() ? "" : k.evidence.front().number);
    EXPECT_EQ(got, c.ranking) << c.what;
    for (const tp::Candidate &k : ranked) {
        // The evidence is the records as heard, and the number each one yields.
        for (const tp::Evidence &e : k.evidence) {
            // Each evidence record must occur verbatim in some heard bytes, and parsing it again
            // with the candidate's reader must give back the stored number.
            bool inHeard = false;
            for (const Heard &h : c.heard)
                inHeard = inHeard || h.bytes.find(e.record) != std::string::npos;
            EXPECT_TRUE(inHeard) << tp::EscapeCaptureText(e.record);
            EXPECT_EQ(tp::NumberOf(*k.reader, e.record), e.number);
        }
        // A candidate keeps no more evidence than the records it counted as numbered or refused.
        EXPECT_GE(k.numbers + k.refused, k.evidence.size());
    }
}

// The order matters. "An AT device answering only AT" ranks 15, 50, 13, while answering the A16
// queries moves 13 to the front. In "a record beats a reply", 13, found by reply only, comes after
// both readers that parsed the MN128 record.
INSTANTIATE_TEST_SUITE_P(
    Table, Ranking,
    ::testing::Values(
        RankCase{"nothing heard on any setting", {{2, "", {}}, {3, "", {}}, {5, "", {}}, {50, "", kSilent}}, {}},
        RankCase{"noise only", {{2, "\xF0\x0F\x33\xFF", {}}, {50, "\x80\x80", kSilent}}, {}},
        RankCase{"ND adapter", {{2, kNd + kNd2, {}}, {50, "", kSilent}}, {{1, "0312345678"}, {9, "0312345678"}}},
        RankCase{"ND adapter ending with ETX", {{2, kNdEtx1 + kNdEtx2, {}}}, {{9, "0312345678"}, {1, "0312345678"}}},
        RankCase{"NDA adapter", {{3, kNda + kNdaWithheld, {}}}, {{3, "0312345678"}}},
        RankCase{"NDA adapter, a withheld number", {{3, kNdaWithheld, {}}}, {{3, "P"}}},
        RankCase{"FSK adapter", {{5, kFsk, {}}}, {{5, "0312345678"}}},
        RankCase{"ALEXON adapter: MN128 never sees a whole record", {{50, kAlexon + kAlexon, kSilent}},
                 {{15, "0312345678"}}},
        RankCase{"MN128: ALEXON also reads it, with refused pieces", {{50, kMn128, kSilent}},
                 {{50, "0312345678"}, {15, "0312345678"}}},
        RankCase{"INS and Aterm listed together", {{50, kAnalog, kSilent}}, {{13, "0312345678"}}},
        RankCase{"an AT device answering only AT", {{50, "", kAtOnly}}, {{15, ""}, {50, ""}, {13, ""}}},
        RankCase{"an AT device answering the A16 queries", {{50, "", kAtAndA16}}, {{13, ""}, {15, ""}, {50, ""}}},
        RankCase{"a record beats a reply", {{50, kMn128, kAtOnly}}, {{50, "0312345678"}, {15, "0312345678"}, {13, ""}}},
        RankCase{"heard with another family's setting only", {{50, kNd, kSilent}}, {{1, "0312345678"}, {9, "0312345678"}}},
        RankCase{"its own setting first", {{50, kNda, kSilent}, {2, kNd, {}}, {3, kNda, {}}},
                 {{1, "0312345678"}, {3, "0312345678"}, {9, "0312345678"}}},
        RankCase{"a zero byte between records", {{5, kFsk + std::string(1, '\0') + kFsk, {}}}, {{5, "0312345678"}}}));

TEST(DetectTrials, NothingHeardNamesTheLikelyCauses)
{
    const std::vector<std::string> &causes = tp::NothingHeardCauses();
    // Each topic is matched with a case-sensitive substring search over all the messages, so any
    // message may name any topic.
    ASSERT_GE(causes.size(), 4u);
    const char *topics[] = {"port", "cable", "power", "caller-ID service"};
    for (const char *topic : topics) {
        bool named = false;
        for (const std::string &c : causes)
            named = named || c.find(topic) != std::string::npos;
        EXPECT_TRUE(named) << topic;
    }
}

} // namespace

namespace {

// Like PortOf, but keeps the whole rules, which RecordWatch is built from, and passes 1 as the
// second argument.
tp::SerialRules RulesOf(int32_t typeCode)
{
    tp::SerialRules rules;
    EXPECT_TRUE(tp::SerialRulesFor(typeCode, 1, rules));
    return rules;
}

TEST(RecordWatch, RecordsAsTheReceiveLoopFindsThemWithNumberOrWhyNot)
{
    // kNd is fed in two pieces. The first 10 bytes stay pending, with a reason naming the missing
    // ETX STX.
    tp::RecordWatch watch(RulesOf(2));
    EXPECT_TRUE(watch.Add(kNd.substr(0, 10)).empty());
    EXPECT_EQ(watch.WhyPending(), "incomplete: 10 bytes without ETX STX (the record was cut off, or is not this kind's)");
    // The second piece completes kNd and adds a record with letters where the date and time digits
    // belong, which the parser refuses. It ends with a started record, "STX 01".
    std::vector<tp::WatchedRecord> found = watch.Add(kNd.substr(10) + "\x02" "xxxx yyyy0312345678          \x03\x02" + "\x02" "01");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].record, kNd);
    EXPECT_EQ(found[0].number, "0312345678");
    EXPECT_TRUE(found[0].why.empty());
    // The ack flag is set for the parsed record; the ALEXON case below shows it clear for a
    // refused one.
    EXPECT_TRUE(found[0].ack);
    EXPECT_EQ(found[1].number, "");
    EXPECT_EQ(found[1].why, "parser refused it: no STX, or no date and time digits after it");
    // Only the unfinished tail after the last complete record stays pending.
    EXPECT_EQ(watch.Pending(), "\x02" "01");
}

TEST(RecordWatch, AnotherKindsRecordsAreNamedAsTheWrongEnding)
{
    // 18 is the length of kAlexon: "RING : " (7), ten digits and CR. No record completes, so
    // WhyPending reads the pending bytes with other kinds' rules to name what they hold.
    tp::RecordWatch watch(RulesOf(50)); // MN128 waits for RING and CR LF
    EXPECT_TRUE(watch.Add(kAlexon).empty());
    EXPECT_EQ(watch.WhyPending(),
              "wrong ending: 18 bytes without \"RING\" and CR LF, but they hold a ALEXON record (ending CR) with the "
              "number 0312345678: is another kind on this port?");
    // The same diagnosis works for other pairs: an INS line held by an FSK watch is named along
    // with its number "P".
    tp::RecordWatch fsk(RulesOf(5));
    EXPECT_TRUE(fsk.Add("\r\nANALOG:P\r\n").empty());
    EXPECT_NE(fsk.WhyPending().find("INS record (ending a second CR LF) with the number P"), std::string::npos);
    tp::RecordWatch alexon(RulesOf(15));
    // The answer to a set-up command ends with CR too; a ring without number is "$".
    const std::vector<tp::WatchedRecord> found = alexon.Add("OK\rRING\r");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].record, "OK\r");
    EXPECT_EQ(found[0].why, "parser refused it: no number where this kind keeps it");
    EXPECT_FALSE(found[0].ack);
    EXPECT_EQ(found[1].number, "$");
}

TEST(RecordWatch, HoldsNoMoreThanTheReceiveBuffer)
{
    // 3000 bytes with no ending are cut to kHoldMax. A zero byte and a whole NDA record sent
    // afterwards still yield the number, so the trimmed bytes do not block later records.
    tp::RecordWatch watch(RulesOf(3));
    watch.Add(std::string(3000, '1'));
    EXPECT_EQ(watch.Pending().size(), tp::RecordWatch::kHoldMax);
    const std::vector<tp::WatchedRecord> found = watch.Add(std::string(1, '\0') + kNda);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].number, "0312345678");
}

} // namespace
