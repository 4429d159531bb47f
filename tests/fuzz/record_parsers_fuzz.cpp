// The serial families' completion tests and caller-number parsers over any bytes.
// Input: one byte choosing the ending and the parser, then the receive buffer.
//
// Properties: a record found by the completion test ends with its ending, lies inside
// the text, is whole on its own and no shorter piece of it is; the parsers never read
// past the buffer, treat what follows the first zero byte as absent, set every field
// whatever it held before, and leave a number of the form their family sends.
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "record_parsers.h"

namespace {

using tp::CallerFields;
using tp::RecordEnd;
using tp::RecordParser;

constexpr RecordEnd kEnds[] = {RecordEnd::EtxStx, RecordEnd::Etx,     RecordEnd::SlashC,  RecordEnd::FskEnd,
                               RecordEnd::Cr,     RecordEnd::TwoCrLf, RecordEnd::RingCrLf};
constexpr RecordParser kParsers[] = {RecordParser::Stx,         RecordParser::SlashC,
                                     RecordParser::Fsk,         RecordParser::KeywordRing,
                                     RecordParser::KeywordRingMark, RecordParser::KeywordAnalog};

const char *Ending(RecordEnd end)
{
    switch (end) {
    case RecordEnd::EtxStx: return "\x03\x02";
    case RecordEnd::Etx: return "\x03";
    case RecordEnd::SlashC: return "/C";
    case RecordEnd::FskEnd: return "FSKEND";
    case RecordEnd::Cr: return "\r";
    case RecordEnd::TwoCrLf:
    case RecordEnd::RingCrLf: return "\r\n";
    }
    return "";
}

void CheckCompletion(RecordEnd end, const ExactBlock &buffer)
{
    const size_t text = strnlen(buffer.data(), buffer.size());
    const size_t length = tp::RecordLength(end, buffer.data(), buffer.size());
    FUZZ_CHECK(tp::IsRecordComplete(end, buffer.data(), buffer.size()) == (length != 0));
    FUZZ_CHECK(length <= text);
    if (length == 0)
        return;
    const char *ending = Ending(end);
    const size_t tail = std::strlen(ending);
    FUZZ_CHECK(length >= tail);
    FUZZ_CHECK(std::memcmp(buffer.data() + length - tail, ending, tail) == 0);
    const ExactBlock record(buffer.data(), length);
    FUZZ_CHECK(tp::RecordLength(end, record.data(), record.size()) == length);
    const ExactBlock shorter(buffer.data(), length - 1);
    FUZZ_CHECK(tp::RecordLength(end, shorter.data(), shorter.size()) == 0);
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Digits, then at most one of O, S, C, P.
bool IsKeywordNumber(const char *number)
{
    size_t i = 0;
    while (IsDigit(number[i]))
        ++i;
    if (number[i] == 'O' || number[i] == 'S' || number[i] == 'C' || number[i] == 'P')
        ++i;
    return number[i] == 0;
}

void CheckNumber(RecordParser parser, const ExactBlock &buffer, const CallerFields &out)
{
    FUZZ_CHECK(out.Number[20] == 0);
    const size_t n = std::strlen(out.Number);
    const std::string text(buffer.data(), strnlen(buffer.data(), buffer.size()));
    switch (parser) {
    case RecordParser::Stx: {
        FUZZ_CHECK(out.DateText[4] == 0 && out.TimeText[4] == 0);
        const size_t stx = text.find('\x02');
        if (stx == std::string::npos) {
            FUZZ_CHECK(n == 0 && out.DateText[0] == 0 && out.TimeText[0] == 0);
            break;
        }
        // The number field as it stands in the record, without what ends it.
        FUZZ_CHECK(n == 0 || text.compare(stx + 10, n, out.Number) == 0);
        FUZZ_CHECK(n == 0 || static_cast<unsigned char>(out.Number[n - 1]) > 0x20);
        FUZZ_CHECK(text.compare(stx + 1, std::strlen(out.DateText), out.DateText) == 0);
        break;
    }
    case RecordParser::SlashC: {
        if (n == 1 && (out.Number[0] == 'O' || out.Number[0] == 'C' || out.Number[0] == 'P'))
            break;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = out.Number[i];
            FUZZ_CHECK(IsDigit(c) || (c >= 0xA6 && c <= 0xDF));
        }
        FUZZ_CHECK(n == 0 || text.find("/C") != std::string::npos);
        break;
    }
    case RecordParser::Fsk:
        FUZZ_CHECK(std::strchr(out.Number, ':') == nullptr);
        FUZZ_CHECK(n == 0 || text.find("CID:") != std::string::npos);
        FUZZ_CHECK(n == 0 || text.find(out.Number) != std::string::npos);
        break;
    case RecordParser::KeywordRing:
    case RecordParser::KeywordAnalog:
        FUZZ_CHECK(IsKeywordNumber(out.Number));
        break;
    case RecordParser::KeywordRingMark:
        FUZZ_CHECK(std::strcmp(out.Number, "$") == 0 || (n > 0 && IsKeywordNumber(out.Number)) ||
                   (n == 0 && text.find("RING") == std::string::npos));
        break;
    }
}

bool SameFields(RecordParser parser, const CallerFields &a, const CallerFields &b)
{
    if (std::memcmp(a.Number, b.Number, sizeof a.Number) != 0)
        return false;
    if (parser != RecordParser::Stx)
        return true;
    return std::memcmp(a.DateText, b.DateText, sizeof a.DateText) == 0 &&
           std::memcmp(a.TimeText, b.TimeText, sizeof a.TimeText) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const RecordEnd end = kEnds[data[0] % 7];
    const RecordParser parser = kParsers[(data[0] / 7) % 6];
    const ExactBlock buffer(data + 1, size - 1);

    CheckCompletion(end, buffer);

    // Every field is set whatever it held: outputs pre-filled with 0x00 and 0xFF agree.
    CallerFields zeros, ones;
    std::memset(&zeros, 0x00, sizeof zeros);
    std::memset(&ones, 0xFF, sizeof ones);
    tp::ParseRecord(parser, buffer.data(), buffer.size(), zeros);
    tp::ParseRecord(parser, buffer.data(), buffer.size(), ones);
    FUZZ_CHECK(SameFields(parser, zeros, ones));
    CheckNumber(parser, buffer, zeros);

    // What follows the first zero byte takes no part.
    std::string text(buffer.data(), strnlen(buffer.data(), buffer.size()));
    const ExactBlock cut(text + std::string("\0\x02\x03/CFSKEND\r\nRING", 17));
    CallerFields fromCut;
    std::memset(&fromCut, 0x55, sizeof fromCut);
    tp::ParseRecord(parser, cut.data(), cut.size(), fromCut);
    FUZZ_CHECK(SameFields(parser, zeros, fromCut));
    FUZZ_CHECK(tp::RecordLength(end, cut.data(), cut.size()) ==
               tp::RecordLength(end, buffer.data(), buffer.size()));
    return 0;
}
