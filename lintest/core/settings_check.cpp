/*
 * Turns one settings file into parsed values plus at most one notice for the user.
 * LoadIniFileChecked reads through FileOps, capped at kMaxSettingsFileBytes. It then uses one of
 * the two text builders: one for a file it could not read at all, one for a file with unreadable
 * lines.
 */
#include "settings_check.h"

namespace lintest {

namespace {
constexpr std::size_t kLinesNamed = 3;
}

std::wstring UnreadableSettingsFileText(const std::wstring &path)
{
    return path + L"\r\n上記の設定ファイルを読み取れませんでした  \r\n"
                  L"初期の設定で続けます。  \r\nこのファイルは書き換えません  ";
}

std::wstring UnreadableSettingsLinesText(const std::wstring &path, const std::vector<std::size_t> &lines)
{
    std::wstring where;
    // At most kLinesNamed numbers are joined with "、". With lines {4, 9, 12, 20} the text names
    // 4、9、12, and the suffix below is added because four lines exceed three.
    for (std::size_t i = 0; i < lines.size() && i < kLinesNamed; ++i)
        where += (i ? L"、" : L"") + std::to_wstring(lines[i]);
    where += L"行目";
    if (lines.size() > kLinesNamed)
        where += L"ほか";
    return path + L"\r\n上記の設定ファイルに読み取れない行があります（" + where + L"）  \r\n"
                  L"読み取れた設定で続けます。  \r\n読み取れない行はそのまま残します  ";
}

CheckedIniFile LoadIniFileChecked(FileOps &ops, const std::wstring &path)
{
    CheckedIniFile result;
    std::string bytes;
    const ReadResult read = ops.ReadAll(path, kMaxSettingsFileBytes, bytes);
    if (read == ReadResult::Missing)
        return result;
    // UTF-16 text and failed reads are stopped before Parse, so ini stays default-constructed and
    // only the whole-file notice is set.
    if (read == ReadResult::Failed || IniFile::IsWideText(bytes)) {
        result.notice = UnreadableSettingsFileText(path);
        return result;
    }
    result.ini = IniFile::Parse(bytes);
    const std::vector<std::size_t> lines = result.ini.UnreadableLines();
    if (!lines.empty())
        result.notice = UnreadableSettingsLinesText(path, lines);
    return result;
}

} // namespace lintest
