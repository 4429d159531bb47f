// The Shift-JIS INI model and its byte helpers over any bytes.
// Input: three lengths (section, key, value; each up to 63), those three texts, then
// the file's bytes.
//
// Properties: a file serialises to exactly the bytes it was read from; a value
// written can be read back, also from the file written and read again, and writing
// the same value again changes nothing; integers written read back; the byte helpers
// step over whole characters, keep lengths and find only single-byte characters.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "ini_file.h"
#include "sjis.h"

namespace {

using sjis_ini::IniFile;

bool IsBlank(unsigned char c) { return c <= 0x20; }

void CheckHelpers(std::string_view text)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) {
        const size_t n = sjis_ini::SjisCharLength(text, i);
        FUZZ_CHECK(n == 1 || n == 2);
        FUZZ_CHECK(i + n <= text.size());
        i += n;
    }
    FUZZ_CHECK(sjis_ini::SjisCharCount(text) == chars);
    for (char c : {'=', ']', '\\', 'A'}) {
        const size_t at = sjis_ini::SjisFind(text, c);
        if (at == std::string_view::npos)
            continue;
        FUZZ_CHECK(text[at] == c);
        // A character starts there.
        size_t i = 0;
        while (i < at)
            i += sjis_ini::SjisCharLength(text, i);
        FUZZ_CHECK(i == at);
    }
    const std::string upper = sjis_ini::SjisUpper(text);
    FUZZ_CHECK(upper.size() == text.size());
    FUZZ_CHECK(sjis_ini::SjisEqualNoCase(text, upper));
    const std::string_view trimmed = sjis_ini::TrimBlanks(text);
    FUZZ_CHECK(trimmed.empty() || (!IsBlank(trimmed.front()) && !IsBlank(trimmed.back())));
    FUZZ_CHECK(trimmed.empty() || text.find(trimmed) != std::string_view::npos);
}

// Names that a settings file can hold: not blank, one line, a section name without
// "]" (and not ending in half a character, which would take the "]"), a key without
// "=" that does not look like a section or a comment.
bool UsableNames(std::string_view section, std::string_view key)
{
    section = sjis_ini::TrimBlanks(section);
    key = sjis_ini::TrimBlanks(key);
    if (section.empty() || key.empty())
        return false;
    if (section.find_first_of("\r\n") != std::string_view::npos || key.find_first_of("\r\n") != std::string_view::npos)
        return false;
    if (sjis_ini::SjisFind(section, ']') != std::string_view::npos || sjis_ini::SjisFind(key, '=') != std::string_view::npos)
        return false;
    size_t i = 0, last = 0;
    while (i < section.size()) {
        last = i;
        i += sjis_ini::SjisCharLength(section, i);
    }
    if (sjis_ini::IsSjisLeadByte(static_cast<unsigned char>(section[last])) && i - last == 1)
        return false;
    return key[0] != '[' && key[0] != ';';
}

// What a value reads back as: trimmed, a line end inside it a blank.
std::string Stored(std::string_view value)
{
    std::string v(sjis_ini::TrimBlanks(value));
    for (char &c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    FuzzInput in(data, size);
    const size_t sectionLength = in.Byte() % 64u;
    const size_t keyLength = in.Byte() % 64u;
    const size_t valueLength = in.Byte() % 64u;
    const std::string section = in.Bytes(sectionLength);
    const std::string key = in.Bytes(keyLength);
    const std::string value = in.Bytes(valueLength);
    const std::string file = in.Rest();

    CheckHelpers(file);
    CheckHelpers(value);

    // Integers in each form the files hold read back; any other text answers safely.
    int32_t n = 0;
    std::memcpy(&n, data, 3);
    n = static_cast<int32_t>(static_cast<uint32_t>(n) * 2654435761u);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<uint32_t>(n));
    FUZZ_CHECK(sjis_ini::ParseIniInteger(std::to_string(n)) == n);
    FUZZ_CHECK(sjis_ini::ParseIniInteger(std::string("0x") + hex) == n);
    FUZZ_CHECK(sjis_ini::ParseIniInteger(std::string("$") + hex) == n);
    const std::optional<int32_t> parsed = sjis_ini::ParseIniInteger(value);
    if (parsed && value.find_first_not_of("+-0123456789") == std::string::npos)
        FUZZ_CHECK(std::to_string(*parsed) == std::to_string(std::stoll(value)));

    IniFile ini = IniFile::Parse(file);
    FUZZ_CHECK(ini.Serialize() == file);
    FUZZ_CHECK(!ini.Modified());
    // Lookups of anything answer without harm, and agree with each other.
    const std::optional<std::string> found = ini.Value(section, key);
    FUZZ_CHECK(found.has_value() == ini.HasKey(section, key));
    FUZZ_CHECK(!found || ini.HasSection(section));
    FUZZ_CHECK(ini.ReadString(section, key, "\x01") == (found ? *found : "\x01"));
    ini.ReadInteger(section, key, 7);

    if (!UsableNames(section, key))
        return 0;
    ini.WriteString(section, key, value);
    FUZZ_CHECK(ini.Value(section, key) == Stored(value));
    const std::string written = ini.Serialize();
    IniFile again = IniFile::Parse(written);
    FUZZ_CHECK(again.Serialize() == written);
    FUZZ_CHECK(again.Value(section, key) == Stored(value));
    again.WriteString(section, key, value);
    FUZZ_CHECK(!again.Modified() && again.Serialize() == written);

    int32_t number = 0;
    std::memcpy(&number, data, sizeof number < size ? sizeof number : size);
    again.WriteInteger(section, key, number);
    FUZZ_CHECK(again.ReadInteger(section, key, number ^ 1) == number);
    FUZZ_CHECK(IniFile::Parse(again.Serialize()).ReadInteger(section, key, number ^ 1) == number);
    return 0;
}
