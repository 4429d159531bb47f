// The ND adapters' stored calls: reply records, as the receive thread parses them, into
// THistoryRecord, and the whole read over a scripted line.
//
// Input: today (year as two bytes, month, day), the count the host asks for, then per
// query a flag byte (bit 0: the line hands a reply over) and the reply as a length
// byte and its bytes.
//
// Properties: a reply without a number leaves the record alone, any other fills every
// field: the number as sent (trailing blanks dropped, at most 15 characters), a four-digit
// year, the month, day, hour and minute as sent, seconds "00", zero gaps. The read
// writes the queries 1, 2, ... in order, writes no record past the ones it reports,
// stops at the first blank or missing reply, and leaves history mode on every way out.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "history_read.h"

namespace {

bool Blank(unsigned char c) { return c <= 0x20; }

// The number as sent, without the blanks and control bytes that end it.
std::string SentNumber(const tp::CallerFields &reply)
{
    std::string n(reply.Number, strnlen(reply.Number, sizeof reply.Number - 1));
    while (!n.empty() && Blank(n.back()))
        n.pop_back();
    return n;
}

// Blanks before the number count as none too.
bool HasNumber(const tp::CallerFields &reply)
{
    for (char c : SentNumber(reply))
        if (!Blank(c))
            return true;
    return false;
}

void CheckRecord(const tp::CallerFields &reply, const THistoryRecord &record)
{
    FUZZ_CHECK(HasNumber(reply));
    FUZZ_CHECK(record.Number[15] == 0);
    FUZZ_CHECK(std::string(record.Number) == SentNumber(reply).substr(0, 15));
    for (char c : record.Year)
        FUZZ_CHECK(c >= '0' && c <= '9');
    FUZZ_CHECK(std::memcmp(record.Month, reply.DateText, 2) == 0);
    FUZZ_CHECK(std::memcmp(record.Day, reply.DateText + 2, 2) == 0);
    FUZZ_CHECK(std::memcmp(record.Hour, reply.TimeText, 2) == 0);
    FUZZ_CHECK(std::memcmp(record.Minute, reply.TimeText + 2, 2) == 0);
    FUZZ_CHECK(record.Second[0] == '0' && record.Second[1] == '0');
    FUZZ_CHECK(record.Zero1[0] == 0 && record.Zero1[1] == 0 && record.Zero2[0] == 0 && record.Zero2[1] == 0);
}

struct Scripted {
    bool handed;
    tp::CallerFields fields;
};

class ScriptedLine : public tp::NdHistoryLink {
public:
    std::vector<Scripted> replies;
    std::vector<std::string> writes;
    bool mode = false;
    size_t asked = 0;

    void SetHistoryMode(bool on) override
    {
        FUZZ_CHECK(on != mode);
        mode = on;
    }
    void Write(const void *bytes, size_t length) override
    {
        FUZZ_CHECK(mode);
        writes.emplace_back(static_cast<const char *>(bytes), length);
    }
    bool WaitReply(uint32_t) override
    {
        FUZZ_CHECK(mode);
        const size_t i = asked++;
        return i < replies.size() && replies[i].handed;
    }
    void Purge() override {}
    tp::CallerFields Reply() override
    {
        FUZZ_CHECK(asked >= 1 && asked <= replies.size());
        return replies[asked - 1].fields;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    FuzzInput in(data, size);
    tp::LocalDate today;
    const int low = in.Byte();
    today.year = 1990 + (low | in.Byte() << 8) % 150;
    today.month = 1 + in.Byte() % 12;
    today.day = 1 + in.Byte() % 31;
    const int32_t count = static_cast<int8_t>(in.Byte()) * 2; // -256..254

    ScriptedLine line;
    while (in.Left() >= 2) {
        Scripted reply;
        reply.handed = in.Byte() & 1;
        const ExactBlock bytes(in.Piece());
        std::memset(&reply.fields, 0xA5, sizeof reply.fields);
        tp::ParseStxRecord(bytes.data(), bytes.size(), reply.fields);

        THistoryRecord record;
        std::memset(&record, 0xEE, sizeof record);
        const THistoryRecord before = record;
        if (tp::NdReplyToRecord(reply.fields, today, record))
            CheckRecord(reply.fields, record);
        else
            FUZZ_CHECK(std::memcmp(&record, &before, sizeof record) == 0 && !HasNumber(reply.fields));
        line.replies.push_back(reply);
    }

    const size_t room = 100;
    std::vector<THistoryRecord> out(room + 1);
    std::memset(out.data(), 0xEE, out.size() * sizeof(THistoryRecord));
    const int32_t written = tp::ReadNdHistory(line, count, today, out.data());

    const int32_t asked = count <= 0 ? 0 : (count < 99 ? count : 99);
    FUZZ_CHECK(written >= 0 && written <= asked);
    FUZZ_CHECK(!line.mode);
    FUZZ_CHECK(line.writes.size() == static_cast<size_t>(written < asked ? written + 1 : written));
    for (size_t r = 0; r < line.writes.size(); ++r) {
        char query[6];
        std::snprintf(query, sizeof query, "\x02M%02zu\x03", r + 1);
        FUZZ_CHECK(line.writes[r] == query);
    }
    for (int32_t r = 0; r < written; ++r) {
        FUZZ_CHECK(line.replies[r].handed);
        CheckRecord(line.replies[r].fields, out[r]);
    }
    for (size_t r = written; r < out.size(); ++r)
        for (size_t b = 0; b < sizeof(THistoryRecord); ++b)
            FUZZ_CHECK(reinterpret_cast<const uint8_t *>(&out[r])[b] == 0xEE);
    return 0;
}
