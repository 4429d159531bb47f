/*
 * Parses settings text into Line records that keep each line's exact bytes and line end, so
 * Serialize returns the input unchanged until a write alters something. Parse classifies each line
 * as a section header, a key or other text; lookups find the first section whose name matches
 * case-insensitively through SjisEqualNoCase, then scan its key lines up to the next header.
 * WriteString rewrites only the value part of a found key, or inserts a line after the section's
 * last non-blank line, and sets modified_. Integer and bool reads go through ParseIniInteger and
 * fall back to the caller's default.
 */
#include "ini_file.h"

#include "sjis.h"

namespace sjis_ini {

namespace {
constexpr std::size_t npos = std::string::npos;
// Only the first line may start with it; it is skipped when parsing but stays in the line's text,
// so Serialize writes it back.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A byte no settings text holds: control characters other than the tab (line ends are
// not part of a line's text here, a lone CR is) and DEL.
bool IsControlByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Whether every character of text is a Shift-JIS character: ASCII, half-width katakana
// (0xA1-0xDF) or a lead byte with its trail byte; control bytes are not.
bool IsCleanSjis(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsControlByte(c))
            return false;
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            ++i;
            continue;
        }
        // A byte of 0x80 or above outside the katakana range must begin a two-byte character, or
        // the text is rejected.
        if (!IsSjisLeadByte(c) || SjisCharLength(text, i) != 2)
            return false;
        i += 2;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// Blanks are trimmed only around the whole text, so "- 5" fails: after the sign, " 5" has a blank
// that is not a digit.
std::optional<int32_t> ParseIniInteger(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::size_t hexStart = 0;
    if (text[0] == '$')
        hexStart = 1;
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        hexStart = 2;
    if (hexStart) {
        text.remove_prefix(hexStart);
        // Leading zeros are dropped before the eight-digit limit, so "0x000000001" parses as 1;
        // one zero is kept, so "0x0" gives 0.
        while (text.size() > 1 && text[0] == '0')
            text.remove_prefix(1);
        if (text.empty() || text.size() > 8)
            return std::nullopt;
        uint32_t v = 0;
        for (char c : text) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        // Hex wraps as 32 bits: "$FFFFFFFF" and "-$1" both give -1.
        if (negative)
            v = 0u - v;
        return static_cast<int32_t>(v);
    }
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checked on each digit, so a long digit string cannot overflow v; 2147483648 passes here
        // only so that "-2147483648" can reach INT32_MIN.
        if (v > 2147483648ull)
            return std::nullopt;
    }
    if (!negative && v > 2147483647ull)
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
}

IniFile::Line IniFile::ParseLine(std::string text, std::string ending, bool first)
{
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    std::string_view body = line.text;
    if (first && body.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        body.remove_prefix(kUtf8Bom.size());
    body = TrimBlanks(body);
    if (body.empty() || body[0] == ';')
        return line;
    // A header without ']' stays an Other line; text after ']' is ignored.
    if (body[0] == '[') {
        const std::size_t close = SjisFind(body, ']');
        if (close != npos) {
            line.kind = LineKind::Section;
            line.name = std::string(TrimBlanks(body.substr(1, close - 1)));
        }
        return line;
    }
    const std::size_t eq = SjisFind(body, '=');
    // "=x" has no name and stays an Other line; the value is everything after the first '=',
    // trimmed.
    if (eq == npos || eq == 0)
        return line;
    line.kind = LineKind::Key;
    line.name = std::string(TrimBlanks(body.substr(0, eq)));
    line.value = std::string(TrimBlanks(body.substr(eq + 1)));
    return line;
}

IniFile IniFile::Parse(std::string_view bytes)
{
    IniFile ini;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // LF never occurs inside a Shift-JIS character, so a plain search is safe here.
        const std::size_t lf = bytes.find('\n', pos);
        std::size_t end = lf == npos ? bytes.size() : lf;
        // A final line without LF gets an empty ending, and "a\n" yields one line, not a trailing
        // empty one, so the round trip is exact.
        std::size_t next = lf == npos ? bytes.size() : lf + 1;
        std::string ending;
        if (lf != npos) {
            // Only a CR just before the LF joins the ending; a lone CR stays in the text, where
            // UnreadableLines reports it.
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                ending = "\r\n";
            } else {
                ending = "\n";
            }
        }
        ini.lines_.push_back(
            ParseLine(std::string(bytes.substr(pos, end - pos)), std::move(ending), ini.lines_.empty()));
        pos = next;
    }
    return ini;
}

std::string IniFile::Serialize() const
{
    std::string out;
    for (const Line &line : lines_)
        out += line.text + line.ending;
    return out;
}

std::size_t IniFile::FindSection(std::string_view section) const
{
    const std::string want(TrimBlanks(section));
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && SjisEqualNoCase(lines_[i].name, want))
            return i;
    return npos;
}

std::size_t IniFile::FindKey(std::size_t sectionLine, std::string_view key) const
{
    const std::string want(TrimBlanks(key));
    // Starts after the header, so key lines before the first section can never be found; of
    // duplicate keys the first wins.
    for (std::size_t i = sectionLine + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
        if (lines_[i].kind == LineKind::Key && SjisEqualNoCase(lines_[i].name, want))
            return i;
    return npos;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != npos; }

bool IniFile::HasKey(std::string_view section, std::string_view key) const { return Value(section, key).has_value(); }

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    const std::size_t s = FindSection(section);
    if (s == npos)
        return std::nullopt;
    const std::size_t k = FindKey(s, key);
    if (k == npos)
        return std::nullopt;
    return lines_[k].value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    std::optional<std::string> v = Value(section, key);
    return v ? *v : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    std::optional<std::string> v = Value(section, key);
    if (!v)
        return def;
    return ParseIniInteger(*v).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // Any nonzero integer reads as true; a value that is not an integer gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string name(TrimBlanks(key));
    std::string val(TrimBlanks(value));
    // A line end inside a value would split the line: it becomes a blank.
    for (char &c : val)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::size_t s = FindSection(section);
    if (s != npos) {
        const std::size_t k = FindKey(s, name);
        if (k != npos) {
            Line &line = lines_[k];
            // An unchanged value leaves modified_ as it was.
            if (line.value == val)
                return;
            // The key keeps its spelling; only the value part is rewritten.
            const std::size_t eq = SjisFind(line.text, '=');
            line.text = line.text.substr(0, eq + 1) + val;
            line.value = val;
            modified_ = true;
            return;
        }
    }
    // A new line goes after the last key or other non-blank line of the section, with
    // the line end the file already uses.
    const std::string ending = NewLineEnding();
    if (s == npos) {
        // The old last line may have had no line end; without one the new header would join it.
        if (!lines_.empty() && lines_.back().ending.empty())
            lines_.back().ending = ending;
        lines_.push_back(ParseLine("[" + std::string(TrimBlanks(section)) + "]", ending, lines_.empty()));
        s = lines_.size() - 1;
    }
    // Example: header at 2, a key at 3, a blank at 4 and a header at 5 give insertAt 4, so the new
    // key goes before the blank line.
    std::size_t insertAt = s + 1;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
        if (!TrimBlanks(lines_[i].text).empty())
            insertAt = i + 1;
    // The line before the insertion point may be an unterminated last line.
    if (lines_[insertAt - 1].ending.empty())
        lines_[insertAt - 1].ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), ParseLine(name + "=" + val, ending, false));
    modified_ = true;
}

std::vector<std::size_t> IniFile::UnreadableLines() const
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line &line = lines_[i];
        std::string_view body = line.text;
        if (i == 0 && body.substr(0, kUtf8Bom.size()) == kUtf8Bom)
            body.remove_prefix(kUtf8Bom.size());
        // A stray CR, a control byte or a broken two-byte character makes the line unreadable.
        bool readable = IsCleanSjis(body);
        if (readable && line.kind == LineKind::Other) {
            const std::string_view trimmed = TrimBlanks(body);
            // A line such as "foo" without '=' or "[abc" without ']' is neither blank nor a
            // comment and is reported.
            readable = trimmed.empty() || trimmed[0] == ';';
        }
        if (!readable)
            found.push_back(i + 1);
    }
    return found;
}

bool IniFile::IsWideText(std::string_view bytes)
{
    // Either UTF-16 byte-order mark; such text is not a byte-oriented settings file.
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

std::string IniFile::NewLineEnding() const
{
    for (const Line &line : lines_)
        if (!line.ending.empty())
            return line.ending;
    // Used when no line has an ending yet, as for empty text or a single unterminated line.
    return "\r\n";
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace sjis_ini
