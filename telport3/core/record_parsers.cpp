/*
 * Finds where a record ends in the receive buffer and pulls out the caller number, plus the date
 * and time for ND adapters. The Text view limits every search to the bytes before the first zero
 * and reads anything past them as zero. As a result, RecordLength, which cuts records, and the
 * parsers, which ParseRecord picks per family, never look beyond the text, and a copied field
 * stops where the text ends.
 */
#include "record_parsers.h"

#include <cstring>

namespace tp {

namespace {

constexpr size_t kNumberMax = 20;

// The buffer as zero-terminated text: bytes at or beyond the first zero read as zero.
class Text {
public:
    Text(const char *buffer, size_t size)
        : p_(reinterpret_cast<const unsigned char *>(buffer)), n_(0)
    {
        const void *zero = buffer ? std::memchr(buffer, 0, size) : nullptr;
        // The text ends at the first zero within size bytes, or at size when there is none. A null
        // buffer gives an empty text.
        n_ = zero ? static_cast<size_t>(static_cast<const char *>(zero) - buffer) : (buffer ? size : 0);
    }
    size_t size() const { return n_; }
    // Out-of-range reads return 0 instead of failing, so parsers can read fixed offsets past a
    // short record.
    unsigned char at(size_t i) const { return i < n_ ? p_[i] : 0; }
    // Position of the first occurrence of needle at or after from; npos if none.
    size_t find(const char *needle, size_t from = 0) const
    {
        const size_t m = std::strlen(needle);
        if (m == 0 || m > n_)
            return npos;
        for (size_t i = from; i + m <= n_; ++i)
            if (std::memcmp(p_ + i, needle, m) == 0)
                return i;
        return npos;
    }
    bool startsAt(size_t i, const char *needle) const
    {
        const size_t m = std::strlen(needle);
        return i + m <= n_ && std::memcmp(p_ + i, needle, m) == 0;
    }
    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    const unsigned char *p_;
    size_t n_;
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Half-width katakana in code page 932 are single bytes 0xA6 to 0xDF.
bool IsHalfWidthKatakana(unsigned char c) { return c >= 0xA6 && c <= 0xDF; }

bool StartsWith(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// The result is the ending's position plus its own length, so a found record is never 0 bytes long
// and 0 can mean none. For example, "/C" found at 24 gives 26.
size_t RecordLength(RecordEnd end, const char *buffer, size_t size)
{
    const Text t(buffer, size);
    size_t at = Text::npos;
    size_t tail = 0; // bytes of the ending itself
    switch (end) {
    case RecordEnd::EtxStx:
        at = t.find("\x03\x02");
        tail = 2;
        break;
    case RecordEnd::Etx:
        at = t.find("\x03");
        tail = 1;
        break;
    case RecordEnd::SlashC:
        at = t.find("/C");
        tail = 2;
        break;
    case RecordEnd::FskEnd:
        at = t.find("FSKEND");
        tail = 6;
        break;
    case RecordEnd::Cr:
        at = t.find("\r");
        tail = 1;
        break;
    // The record runs through the second CR LF. The search resumes two bytes after the first, so
    // CR LF CR LF gives 4.
    case RecordEnd::TwoCrLf: {
        const size_t first = t.find("\r\n");
        if (first != Text::npos)
            at = t.find("\r\n", first + 2);
        tail = 2;
        break;
    }
    // The CR LF is searched from RING's position, so a CR LF that comes before RING never ends the
    // record.
    case RecordEnd::RingCrLf: {
        const size_t ring = t.find("RING");
        if (ring != Text::npos)
            at = t.find("\r\n", ring);
        tail = 2;
        break;
    }
    }
    return at == Text::npos ? 0 : at + tail;
}

bool IsRecordComplete(RecordEnd end, const char *buffer, size_t size)
{
    return RecordLength(end, buffer, size) != 0;
}

void ParseStxRecord(const char *buffer, size_t size, CallerFields &out)
{
    std::memset(out.DateText, 0, sizeof out.DateText);
    std::memset(out.TimeText, 0, sizeof out.TimeText);
    std::memset(out.Number, 0, sizeof out.Number);
    const Text t(buffer, size);
    const size_t stx = t.find("\x02");
    if (stx == Text::npos)
        return;
    // Offsets are counted from just after STX: date at 0..3, a skipped byte at 4, time at 5..8 and
    // the number at 9..28.
    const size_t p = stx + 1;
    for (size_t i = 0; i < 4; ++i) {
        out.DateText[i] = static_cast<char>(t.at(p + i));
        out.TimeText[i] = static_cast<char>(t.at(p + 5 + i));
    }
    for (size_t i = 0; i < kNumberMax; ++i)
        out.Number[i] = static_cast<char>(t.at(p + 9 + i));
    // A short number is followed by blanks, then ETX (and STX) inside the field.
    size_t n = std::strlen(out.Number);
    // Trailing bytes at or below 0x20 are removed, which strips blanks as well as the ETX 0x03 and
    // STX 0x02 read into a short field. A full 20-character field keeps Number[20], left zero by
    // the memset, as its terminator.
    while (n > 0 && static_cast<unsigned char>(out.Number[n - 1]) <= 0x20)
        out.Number[--n] = 0;
}

void ParseSlashCRecord(const char *buffer, size_t size, CallerFields &out)
{
    std::memset(out.Number, 0, sizeof out.Number);
    const Text t(buffer, size);
    const size_t slash = t.find("/C");
    // Below 13, the start index slash - 13 would wrap around, so such text yields nothing.
    if (slash == Text::npos || slash < 13)
        return;
    // Collected walking backwards, so reversed; the walk ends after 20 characters.
    char reversed[kNumberMax];
    size_t count = 0;
    // The walk starts at index slash - 13 and moves down. With "/C" at 24, the first byte read is
    // 11, which is the last digit of the number.
    for (size_t i = slash - 13 + 1; i-- > 0 && count < kNumberMax;) {
        const unsigned char c = t.at(i);
        if (IsDigit(c) || IsHalfWidthKatakana(c))
            reversed[count++] = static_cast<char>(c);
        else if (c != '-')
            break;
    }
    char text[kNumberMax + 1] = {};
    for (size_t i = 0; i < count; ++i)
        text[i] = reversed[count - 1 - i];

    // Each of the three katakana prefixes becomes a single letter, and the rest of Number stays
    // zero.
    if (StartsWith(text, "ﾋｮｳｼﾞｹﾝｶﾞｲ"))
        out.Number[0] = 'O';
    else if (StartsWith(text, "ｺｳｼｭｳﾃﾞﾝﾜ"))
        out.Number[0] = 'C';
    else if (StartsWith(text, "ﾋﾂｳﾁ"))
        out.Number[0] = 'P';
    else
        std::memcpy(out.Number, text, count);
}

void ParseFskRecord(const char *buffer, size_t size, CallerFields &out)
{
    std::memset(out.Number, 0, sizeof out.Number);
    const Text t(buffer, size);
    const size_t end = t.find("FSKEND");
    if (end == Text::npos)
        return;
    // The scan runs backwards from FSKEND, so the nearest "CID:" is tried first. One with no later
    // ':' is passed over for an earlier one.
    for (size_t n = end; n-- > 0;) {
        if (!t.startsAt(n, "CID:"))
            continue;
        const size_t colon = t.find(":", n + 4); // may lie past FSKEND
        if (colon == Text::npos)
            continue;
        // An 'e' right after the field's closing colon rejects the record and leaves Number empty.
        // No earlier CID is tried.
        if (t.at(colon + 1) == 'e')
            return;
        size_t length = colon - (n + 4);
        if (length > kNumberMax)
            length = kNumberMax;
        for (size_t i = 0; i < length; ++i)
            out.Number[i] = static_cast<char>(t.at(n + 4 + i));
        return;
    }
}

void ParseKeywordLine(const char *buffer, size_t size, const char *keyword, bool emptyMark,
                      CallerFields &out)
{
    std::memset(out.Number, 0, sizeof out.Number);
    const Text t(buffer, size);
    const size_t k = t.find(keyword);
    if (k == Text::npos)
        return;
    size_t count = 0;
    // Reading starts seven bytes past the keyword, which is the length of both "RING : " and
    // "ANALOG:". At most 20 bytes are read, so count never exceeds 20.
    for (size_t i = k + 7; i < k + 7 + kNumberMax; ++i) {
        const unsigned char c = t.at(i);
        if (IsDigit(c)) {
            out.Number[count++] = static_cast<char>(c);
            continue;
        }
        // A letter is stored and ends the number at once, so "RING : 03P" gives "03P".
        if (c == 'O' || c == 'S' || c == 'C' || c == 'P')
            out.Number[count++] = static_cast<char>(c);
        break;
    }
    if (emptyMark && count == 0)
        out.Number[0] = '$';
}

void ParseRecord(RecordParser parser, const char *buffer, size_t size, CallerFields &out)
{
    switch (parser) {
    case RecordParser::Stx:
        ParseStxRecord(buffer, size, out);
        break;
    case RecordParser::SlashC:
        ParseSlashCRecord(buffer, size, out);
        break;
    case RecordParser::Fsk:
        ParseFskRecord(buffer, size, out);
        break;
    case RecordParser::KeywordRing:
        ParseKeywordLine(buffer, size, "RING", false, out);
        break;
    case RecordParser::KeywordRingMark:
        ParseKeywordLine(buffer, size, "RING", true, out);
        break;
    case RecordParser::KeywordAnalog:
        ParseKeywordLine(buffer, size, "ANALOG", false, out);
        break;
    }
}

} // namespace tp
