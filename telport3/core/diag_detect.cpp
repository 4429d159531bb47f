/*
 * Derives, from the kinds table and each kind's serial rules, the groups of kinds whose records
 * read alike, the port settings worth listening with, and the harmless AT queries to send on them.
 * It then scores received bytes and probe replies against each group. BuildReaders runs once
 * behind RecordReaders, and PortTrials, RankCandidates and WhyPending all walk that cached list,
 * so their results come out in kinds-table order. Records are cut by SplitRecords using the
 * group's ending and judged by NumberOf with its parser. RecordWatch applies the same cut and
 * parse step by step to one kind's live byte stream, holding unfinished bytes between calls.
 */
#include "diag_detect.h"

#include <algorithm>
#include <cstring>

#include "kinds.h"
#include "record_parsers.h"

namespace tp {

namespace {

// At most this many records are kept as evidence per candidate.
constexpr size_t kEvidenceKept = 3;

// Keeps insertion order and drops repeats, so lists filled while walking the table stay in table
// order.
template <typename T> void AddOnce(std::vector<T> &list, const T &value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

bool IsDigits(const char *text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Kinds whose SerialRulesFor fails are left out. Each other kind joins the reader with equal port
// settings, ending and parser, or starts a new one. answersAt turns on if any of a reader's kinds
// has set-up commands.
std::vector<RecordReader> BuildReaders()
{
    std::vector<RecordReader> readers;
    for (const KindRow &row : KindRows()) {
        SerialRules rules;
        if (!SerialRulesFor(row.typeCode, 0, rules))
            continue;
        // The pointer into readers is used only before the next push_back, which could move the
        // vector's storage.
        RecordReader *reader = nullptr;
        for (RecordReader &r : readers)
            if (SamePortSettings(r.port, rules.port) && r.recordEnd == rules.recordEnd && r.parser == rules.parser)
                reader = &r;
        if (!reader) {
            readers.push_back(RecordReader{rules.port, rules.recordEnd, rules.parser, {}, {}, false});
            reader = &readers.back();
        }
        AddOnce(reader->families, rules.family);
        reader->typeCodes.push_back(row.typeCode);
        if (rules.setup.count != 0)
            reader->answersAt = true;
    }
    return readers;
}

// The query-form set-up commands of the reader's kinds that only ask.
std::vector<std::string> OwnQueries(const RecordReader &reader)
{
    // Plain "AT" is skipped because PortTrials always adds it first on its own, and a kind whose
    // SerialRulesFor fails adds nothing.
    std::vector<std::string> queries;
    for (int32_t code : reader.typeCodes) {
        SerialRules rules;
        if (!SerialRulesFor(code, 0, rules))
            continue;
        for (size_t i = 0; i < rules.setup.count; ++i)
            if (IsQueryCommand(rules.setup.lines[i]) && std::strcmp(rules.setup.lines[i], "AT") != 0)
                AddOnce(queries, std::string(rules.setup.lines[i]));
    }
    return queries;
}

// A strict order for sorting: a matching port setting outranks everything, then more numbers, more
// OK probes, fewer ERROR probes and fewer refused records. Example: a reader heard on its own
// setting with 0 numbers but 1 OK beats one with 5 numbers heard on another setting.
bool Better(const Candidate &a, const Candidate &b)
{
    if (a.portMatches != b.portMatches)
        return a.portMatches;
    if (a.numbers != b.numbers)
        return a.numbers > b.numbers;
    if (a.probesOk != b.probesOk)
        return a.probesOk > b.probesOk;
    if (a.probesError != b.probesError)
        return a.probesError < b.probesError;
    if (a.refused != b.refused)
        return a.refused < b.refused;
    return a.reader < b.reader; // readers lie in table order
}

} // namespace

bool SamePortSettings(const PortSettings &a, const PortSettings &b)
{
    return a.baudRate == b.baudRate && a.byteSize == b.byteSize && a.parity == b.parity &&
           a.stopBits == b.stopBits && a.parityCheck == b.parityCheck && a.ctsOutputFlow == b.ctsOutputFlow &&
           a.dtrControl == b.dtrControl && a.rtsControl == b.rtsControl;
}

// Example: baudRate 9600, byteSize 7, parity 2 and stopBits 0 give "9600 7E1". A parity index of 5
// or more shows as '?', and any stopBits value other than 0 or 1 shows as 2.
std::string DescribePortSettings(const PortSettings &port)
{
    static const char parities[] = "NOEMS";
    std::string text = std::to_string(port.baudRate) + " " + std::to_string(port.byteSize);
    text += port.parity < 5 ? parities[port.parity] : '?';
    text += port.stopBits == 0 ? "1" : port.stopBits == 1 ? "1.5" : "2";
    return text;
}

const std::vector<RecordReader> &RecordReaders()
{
    // Built on first use and returned by reference; as a function-local static it lives for the
    // whole program, so Candidate::reader pointers into it stay valid.
    static const std::vector<RecordReader> readers = BuildReaders();
    return readers;
}

bool IsQueryCommand(const std::string &command)
{
    if (command.compare(0, 2, "AT") != 0)
        return false;
    // "AT" alone, or "AT" and one register name: '$' or a letter, then letters and
    // digits. No '=', no '&', no 'Z' or 'D' command, nothing after the name.
    const std::string rest = command.substr(2);
    if (rest.empty())
        return true;
    // Only a '$' may open the register name here, and at least one upper-case letter or digit must
    // follow it. So "AT$A16" passes, while "AT&F", "ATZ", "AT$" and a lower-case "at" do not.
    if (rest[0] != '$' || rest.size() < 2)
        return false;
    for (size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Readers that share a port setting share one trial. Its probes are "AT" followed by each AT
// reader's own queries, with repeats dropped. Listen-only readers add families but no probes.
std::vector<PortTrial> PortTrials()
{
    std::vector<PortTrial> trials;
    for (const RecordReader &reader : RecordReaders()) {
        PortTrial *trial = nullptr;
        for (PortTrial &t : trials)
            if (SamePortSettings(t.port, reader.port))
                trial = &t;
        if (!trial) {
            trials.push_back(PortTrial{reader.port, {}, {}});
            trial = &trials.back();
        }
        for (Family f : reader.families)
            AddOnce(trial->families, f);
        if (reader.answersAt) {
            AddOnce(trial->probes, std::string("AT"));
            for (const std::string &q : OwnQueries(reader))
                AddOnce(trial->probes, q);
        }
    }
    return trials;
}

std::string ReplyIn(const std::string &bytes)
{
    // Lines separated by CR and/or LF; the first that is OK or ERROR decides.
    size_t start = 0;
    // Looping while start <= size lets a last line with no CR or LF still be tested. For example,
    // "\r\nOK\r\n" splits into "" and "OK" and returns "OK"; the empty piece between CR and LF is
    // simply passed over.
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        if (line == "OK" || line == "ERROR")
            return line;
        start = end + 1;
    }
    return "";
}

std::string WithoutReplies(const std::string &bytes)
{
    std::string out = bytes;
    for (const char *reply : {"\r\nOK\r\n", "\r\nERROR\r\n"}) {
        const size_t n = std::strlen(reply);
        // The search resumes at the erase point, so back-to-back replies are all removed. A reply
        // cut off at the end of the bytes stays in.
        for (size_t at = out.find(reply); at != std::string::npos; at = out.find(reply, at))
            out.erase(at, n);
    }
    return out;
}

std::vector<std::string> SplitRecords(RecordEnd end, const std::string &bytes)
{
    std::vector<std::string> records;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = RecordLength(end, bytes.data() + at, bytes.size() - at);
        if (length != 0) {
            records.push_back(bytes.substr(at, length));
            at += length;
            continue;
        }
        // When no record completes, the bytes before the next zero byte can never form one, so the
        // scan jumps past it. With no zero byte left, the trailing partial record is dropped.
        const size_t zero = bytes.find('\0', at);
        if (zero == std::string::npos)
            break;
        at = zero + 1;
    }
    return records;
}

std::string NumberOf(const RecordReader &reader, const std::string &record)
{
    CallerFields fields{};
    ParseRecord(reader.parser, record.data(), record.size(), fields);
    // Stx records count only when the first four characters of DateText and of TimeText are all
    // digits; other parsers' numbers are taken as filled in.
    if (reader.parser == RecordParser::Stx &&
        !(IsDigits(fields.DateText, 4) && IsDigits(fields.TimeText, 4)))
        return "";
    // strnlen stops at the array's size, so a Number field without a terminator still yields at
    // most sizeof Number characters.
    return std::string(fields.Number, strnlen(fields.Number, sizeof fields.Number));
}

std::vector<Candidate> RankCandidates(const std::vector<TrialResult> &trials)
{
    std::vector<Candidate> best;
    for (const RecordReader &reader : RecordReaders()) {
        // Every trial is scored for this reader. Trials with neither a number nor an OK probe are
        // dropped, and of the rest only the one Better ranks highest is kept.
        const std::vector<std::string> own = OwnQueries(reader);
        bool found = false;
        Candidate top;
        for (const TrialResult &trial : trials) {
            Candidate c;
            c.reader = &reader;
            c.heardWith = trial.port;
            c.portMatches = SamePortSettings(trial.port, reader.port);
            std::vector<Evidence> withNumber, without;
            for (const std::string &record : SplitRecords(reader.recordEnd, trial.received)) {
                const std::string number = NumberOf(reader, record);
                (number.empty() ? without : withNumber).push_back(Evidence{record, number});
            }
            c.numbers = withNumber.size();
            c.refused = without.size();
            // Replies count only for AT readers heard on their own setting, and only for "AT" or
            // this reader's own queries, so an answer to another reader's query does not help it.
            if (reader.answersAt && c.portMatches) {
                for (const ProbeReply &r : trial.replies) {
                    if (r.command != "AT" && std::find(own.begin(), own.end(), r.command) == own.end())
                        continue;
                    c.probesOk += r.reply == "OK";
                    c.probesError += r.reply == "ERROR";
                }
            }
            if (c.numbers == 0 && c.probesOk == 0)
                continue;
            // Records with numbers go in first, then refused ones, up to kEvidenceKept. With 2
            // numbered and 4 refused records, evidence holds both numbered ones and the first
            // refused one.
            for (const std::vector<Evidence> *list : {&withNumber, &without})
                for (const Evidence &e : *list)
                    if (c.evidence.size() < kEvidenceKept)
                        c.evidence.push_back(e);
            if (!found || Better(c, top)) {
                top = c;
                found = true;
            }
        }
        if (found)
            best.push_back(top);
    }
    // Sorting with Better puts each reader's winning candidate best first; its final pointer
    // comparison settles ties by table order.
    std::stable_sort(best.begin(), best.end(), Better);
    return best;
}

const std::vector<std::string> &NothingHeardCauses()
{
    static const std::vector<std::string> causes = {
        "the port: the device may be on another COM port (look in Device Manager)",
        "the cable: not plugged in at both ends, or not the cable the device needs",
        "the adapter's power: switched off, or its power supply not plugged in",
        "the adapter's switches: set for another mode than caller ID to the PC",
        "the caller-ID service: not subscribed on this telephone line, or no call came while the port was listened to",
    };
    return causes;
}

} // namespace tp

namespace tp {

const char *DescribeRecordEnd(RecordEnd end)
{
    switch (end) {
    case RecordEnd::EtxStx: return "ETX STX";
    case RecordEnd::Etx: return "ETX";
    case RecordEnd::SlashC: return "\"/C\"";
    case RecordEnd::FskEnd: return "\"FSKEND\"";
    case RecordEnd::Cr: return "CR";
    case RecordEnd::TwoCrLf: return "a second CR LF";
    case RecordEnd::RingCrLf: return "\"RING\" and CR LF";
    }
    return "?";
}

RecordWatch::RecordWatch(const SerialRules &rules) : rules_(rules) {}

std::vector<WatchedRecord> RecordWatch::Add(const std::string &bytes)
{
    std::vector<WatchedRecord> found;
    pending_ += bytes;
    for (;;) {
        // The completion test reads text: a zero byte ends it, and what lies before a
        // zero byte with no ending in it can never complete.
        const size_t length = RecordLength(rules_.recordEnd, pending_.data(), pending_.size());
        // Records are cut from the front of pending_ as long as one completes. If none completes,
        // everything up to and including the first zero byte is discarded, as SplitRecords does.
        if (length == 0) {
            const size_t zero = pending_.find('\0');
            if (zero == std::string::npos)
                break;
            pending_.erase(0, zero + 1);
            continue;
        }
        WatchedRecord w;
        w.record = pending_.substr(0, length);
        pending_.erase(0, length);
        // A one-family RecordReader is made here so that NumberOf applies the same Stx date and
        // time check the ranking uses.
        RecordReader reader{rules_.port, rules_.recordEnd, rules_.parser, {rules_.family}, {}, false};
        w.number = NumberOf(reader, w.record);
        if (w.number.empty())
            w.why = rules_.parser == RecordParser::Stx
                        ? "parser refused it: no STX, or no date and time digits after it"
                        : "parser refused it: no number where this kind keeps it";
        w.ack = rules_.ack;
        found.push_back(w);
    }
    // Only the newest kHoldMax bytes are held. With 1500 bytes pending, 476 are dropped from the
    // front and added to dropped_.
    if (pending_.size() > kHoldMax) {
        dropped_ += pending_.size() - kHoldMax;
        pending_.erase(0, pending_.size() - kHoldMax);
    }
    return found;
}

std::string RecordWatch::WhyPending() const
{
    if (pending_.empty())
        return "";
    // Tries each reader whose ending differs from this kind's. The first one that cuts a record
    // with a number from the held bytes names its first family and ending; otherwise the bytes are
    // called incomplete.
    for (const RecordReader &other : RecordReaders()) {
        if (other.recordEnd == rules_.recordEnd)
            continue;
        for (const std::string &record : SplitRecords(other.recordEnd, pending_)) {
            const std::string number = NumberOf(other, record);
            if (number.empty())
                continue;
            return "wrong ending: " + std::to_string(pending_.size()) + " bytes without " +
                   DescribeRecordEnd(rules_.recordEnd) + ", but they hold a " + FamilyName(other.families.front()) +
                   " record (ending " + DescribeRecordEnd(other.recordEnd) + ") with the number " + number +
                   ": is another kind on this port?";
        }
    }
    return "incomplete: " + std::to_string(pending_.size()) + " bytes without " +
           DescribeRecordEnd(rules_.recordEnd) + " (the record was cut off, or is not this kind's)";
}

} // namespace tp
