// Detection and the capture's record watch over any bytes.
// Input: one byte choosing the port setting the bytes were heard with (and, for the
// record watch, the kind), then the received bytes.
//
// Properties: every candidate fits (a number, or an answer on its own setting) and is
// listed once; the ranking is best first (heard with its own setting first, then more
// numbers); each evidence record lies in the bytes and yields the number shown; the
// record watch, fed the bytes in two pieces, finds the same records as fed at once,
// every record is complete by the kind's own test, and a refused record says why.
#include <algorithm>
#include <string>
#include <vector>

#include "diag_detect.h"
#include "fuzz_check.h"
#include "kinds.h"
#include "record_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<tp::PortTrial> trials = tp::PortTrials();
    const tp::PortTrial &trial = trials[data[0] % trials.size()];
    const ExactBlock block(data + 1, size - 1);
    const std::string bytes(block.data(), block.size());

    std::vector<tp::ProbeReply> replies;
    for (const std::string &probe : trial.probes)
        replies.push_back(tp::ProbeReply{probe, tp::ReplyIn(bytes)});
    const std::vector<tp::Candidate> ranked = tp::RankCandidates({tp::TrialResult{trial.port, bytes, replies}});
    for (size_t i = 0; i < ranked.size(); ++i) {
        const tp::Candidate &c = ranked[i];
        FUZZ_CHECK(c.numbers > 0 || (c.portMatches && c.probesOk > 0));
        FUZZ_CHECK(c.portMatches == tp::SamePortSettings(c.reader->port, trial.port));
        for (size_t j = 0; j < i; ++j)
            FUZZ_CHECK(ranked[j].reader != c.reader);
        if (i > 0) {
            const tp::Candidate &before = ranked[i - 1];
            FUZZ_CHECK(before.portMatches || !c.portMatches);
            FUZZ_CHECK(before.portMatches != c.portMatches || before.numbers >= c.numbers);
        }
        for (const tp::Evidence &e : c.evidence) {
            FUZZ_CHECK(bytes.find(e.record) != std::string::npos);
            FUZZ_CHECK(tp::NumberOf(*c.reader, e.record) == e.number);
        }
    }

    // The record watch of the kind the choice byte names among the serial kinds.
    std::vector<int32_t> serial;
    for (const tp::KindRow &row : tp::KindRows())
        if (tp::IsSerial(tp::FamilyOf(row.typeCode)))
            serial.push_back(row.typeCode);
    tp::SerialRules rules;
    if (!tp::SerialRulesFor(serial[data[0] % serial.size()], data[0] & 1, rules))
        FuzzBroken("a serial kind without rules");
    tp::RecordWatch whole(rules), split(rules);
    const std::vector<tp::WatchedRecord> once = whole.Add(bytes);
    const size_t cut = bytes.size() / 2;
    std::vector<tp::WatchedRecord> twice = split.Add(bytes.substr(0, cut));
    for (const tp::WatchedRecord &w : split.Add(bytes.substr(cut)))
        twice.push_back(w);
    if (bytes.size() <= tp::RecordWatch::kHoldMax) {
        FUZZ_CHECK(once.size() == twice.size());
        for (size_t i = 0; i < once.size() && i < twice.size(); ++i)
            FUZZ_CHECK(once[i].record == twice[i].record && once[i].number == twice[i].number);
        FUZZ_CHECK(whole.Pending() == split.Pending());
    }
    for (const tp::WatchedRecord &w : once) {
        const ExactBlock record(w.record);
        FUZZ_CHECK(tp::RecordLength(rules.recordEnd, record.data(), record.size()) == w.record.size());
        FUZZ_CHECK(w.number.empty() != w.why.empty());
        FUZZ_CHECK(w.ack == rules.ack);
    }
    FUZZ_CHECK(whole.Pending().size() <= tp::RecordWatch::kHoldMax);
    FUZZ_CHECK(whole.Pending().empty() == whole.WhyPending().empty());
    return 0;
}
