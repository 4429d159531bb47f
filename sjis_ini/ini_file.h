// In-memory INI file of Shift-JIS text, as the tool keeps its settings files: read
// whole, changed in memory, written back whole. Everything the tool does not know
// (other sections and keys, comments, odd lines, their order, line ends) is kept, so
// an unchanged file serialises to exactly the bytes it was read from.
//
//   [COMMON]          section line: name in square brackets
//   UseType=1         key line: key, '=', value
//   ; comment         anything else is kept as it is
//
// Section and key names match without regard to ASCII case. Values are trimmed of
// leading and trailing blanks and control characters.
#ifndef SJIS_INI_INI_FILE_H
#define SJIS_INI_INI_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sjis_ini {

class IniFile {
public:
    IniFile() = default;
    // Any bytes are accepted: lines that are neither section nor key lines are kept
    // as they are and take no part in lookups.
    static IniFile Parse(std::string_view bytes);
    std::string Serialize() const;

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // The trimmed value, or nothing when the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal with the prefix "0x" or "$"; anything else gives def.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Any integer other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the value of the first matching key, or adds the key at the end of its
    // section (the section at the end of the file when it is new).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"

    bool Modified() const { return modified_; }

    // Numbers (from 1) of the lines that hold something the model cannot take as a
    // section, key, comment or blank line: text without '=' or closing bracket, control
    // characters such as NUL, bytes that are no Shift-JIS character. They are kept as
    // they are on every write; this only tells where they are.
    std::vector<std::size_t> UnreadableLines() const;

    // Text in UTF-16 (a byte-order mark FF FE or FE FF first): not text of this model.
    // Writing keys into it would mix two encodings, so callers leave such a file alone.
    static bool IsWideText(std::string_view bytes);

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string text;   // the line without its end
        std::string ending; // "\r\n", "\n" or "" (last line without end)
        LineKind kind = LineKind::Other;
        std::string name;   // section name or key, trimmed
        std::string value;  // key lines: trimmed value
    };
    static Line ParseLine(std::string text, std::string ending, bool first);
    // Index of the section line, or npos; lines of the leading part before any
    // section line belong to no section.
    std::size_t FindSection(std::string_view section) const;
    std::size_t FindKey(std::size_t sectionLine, std::string_view key) const;

    // The line end new lines take: the file's own (its first line end), else CR LF.
    std::string NewLineEnding() const;

    std::vector<Line> lines_;
    bool modified_ = false;
};

// Integer text as the settings files hold it: optional sign, decimal digits, or "0x"
// / "$" followed by up to 8 hexadecimal digits (taken as a 32-bit pattern).
std::optional<int32_t> ParseIniInteger(std::string_view text);

} // namespace sjis_ini

#endif
