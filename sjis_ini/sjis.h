// Byte-level helpers for Shift-JIS (code page 932) text. A trail byte may be '[',
// '\\', ']' or an ASCII letter, so every scanner steps over whole characters.
#ifndef SJIS_INI_SJIS_H
#define SJIS_INI_SJIS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace sjis_ini {

inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsSjisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Length in bytes of the character that starts at text[i] (1 or 2). A lead byte
// without a valid trail byte counts as a single byte, so junk never runs past the end.
inline std::size_t SjisCharLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(lead) && i + 1 < text.size() && IsSjisTrailByte(static_cast<unsigned char>(text[i + 1])))
        return 2;
    return 1;
}

// Position of the first single-byte character c (not a trail byte), or npos.
std::size_t SjisFind(std::string_view text, char c);

// Number of characters (a double-byte character counts once).
std::size_t SjisCharCount(std::string_view text);

// ASCII letters folded to upper case; bytes of double-byte characters untouched.
std::string SjisUpper(std::string_view text);

// Whether two names match without regard to ASCII letter case.
bool SjisEqualNoCase(std::string_view a, std::string_view b);

// Without leading and trailing blanks and control characters (bytes up to 0x20).
std::string_view TrimBlanks(std::string_view text);
std::wstring TrimBlanks(const std::wstring &text);

} // namespace sjis_ini

#endif
