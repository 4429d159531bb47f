/*
 * Scans Shift-JIS byte strings one whole character at a time, stepping with SjisCharLength, so
 * searching, counting and ASCII case folding never take a trail byte for a character of its own.
 * It also trims bytes up to 0x20 from both ends of narrow and wide strings.
 */
#include "sjis.h"

namespace sjis_ini {

std::size_t SjisFind(std::string_view text, char c)
{
    // Steps by whole characters, so a trail byte 0x5C inside a double-byte character is never
    // reported as a match for '\\'.
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i))
        if (text[i] == c)
            return i;
    return std::string_view::npos;
}

std::size_t SjisCharCount(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i))
        ++n;
    return n;
}

std::string SjisUpper(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        // The length comes from the unchanged input, so folding a letter in out cannot shift where
        // the later characters start.
        const std::size_t len = SjisCharLength(text, i);
        // Only single-byte characters are folded: the letter 'A' (0x41) as the trail byte of 83 41
        // stays as it is.
        if (len == 1 && out[i] >= 'a' && out[i] <= 'z')
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        i += len;
    }
    return out;
}

bool SjisEqualNoCase(std::string_view a, std::string_view b)
{
    // Folding never changes the length, so different sizes can be rejected before any copy is
    // made.
    return a.size() == b.size() && SjisUpper(a) == SjisUpper(b);
}

std::string_view TrimBlanks(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    // Bytes up to 0x20 include NUL, tab, CR and LF as well as the blank.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

std::wstring TrimBlanks(const std::wstring &text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

} // namespace sjis_ini
