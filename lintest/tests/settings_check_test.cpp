// Damaged settings files: what the tool reads from them, the message it gives, and
// what the next save leaves in the file.
#include <gtest/gtest.h>

#include "fake_files.h"
#include "settings.h"
#include "settings_check.h"
#include "file_lines.h"

using namespace lintest;

namespace {

// The fake file system uses this as its key, and every notice begins with it.
const std::wstring kPath = L"C:\\ProgramData\\Kovato\\Lintest\\Lintest.ini";

// A fixed-seed linear congruential generator keeps the top 8 bits of each step, so the same 5000
// bytes come back on every run.
std::string RandomBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    uint32_t seed = 77u;
    for (char &c : bytes)
        c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

TEST(SettingsCheck, DamagedFilesGiveReadableValuesOneMessageAndSurviveTheNextSave)
{
    // Which message the read is expected to give: none, the whole file unread, or some lines
    // unread.
    enum class Notice { None, WholeFile, Lines };
    enum class Kept { Prefix, Unchanged, Created }; // what the save leaves of the old bytes
    struct Case {
        const char *name;
        bool exists;
        std::string bytes;
        bool locked;
        Notice notice;
        const wchar_t *where; // the place named in a Lines notice
        int32_t useType;      // as read
        std::string port;     // as read (after the replacement rule)
        Kept kept;
    };
    // A minimal file holding both keys. A clean read gives UseType 1 and Port COM4, unlike the
    // defaults of 0 and COM1.
    const std::string values = "[COMMON]\r\nUseType=1\r\nPort=COM4\r\n";
    // There are enough semicolons after the values to pass the size limit whatever the limit is.
    // atLimit cuts this to exactly kMaxSettingsFileBytes and still begins with the values.
    const std::string overLimit = values + std::string(kMaxSettingsFileBytes, ';');
    const std::string atLimit = overLimit.substr(0, kMaxSettingsFileBytes);
    // The explicit length of 12 keeps the embedded zero bytes, which a plain const char*
    // constructor would stop at.
    const std::string utf16 = std::string("\xFF\xFE[\0C\0]\0\r\0\n\0", 12);
    const Case cases[] = {
        {"no file", false, "", false, Notice::None, nullptr, 0, "COM1", Kept::Created},
        {"clean", true, values, false, Notice::None, nullptr, 1, "COM4", Kept::Prefix},
        {"UTF-8 byte-order mark", true, "\xEF\xBB\xBF" + values, false, Notice::None, nullptr, 1, "COM4",
         Kept::Prefix},
        {"LF line ends only", true, "[COMMON]\nUseType=1\nPort=COM4\n", false, Notice::None, nullptr, 1, "COM4",
         Kept::Prefix},
        {"random bytes", true, RandomBytes(5000), false, Notice::Lines, L"（1、2、3行目ほか）", 0, "COM1",
         Kept::Prefix},
        {"readable values around one bad line", true, "[COMMON]\r\nUseType=1\r\n\x01\x02junk\r\nPort=COM4\r\n", false,
         Notice::Lines, L"（3行目）", 1, "COM4", Kept::Prefix},
        {"exactly the size limit", true, atLimit, false, Notice::None, nullptr, 1, "COM4", Kept::Prefix},
        {"one byte over the size limit", true, atLimit + ";", false, Notice::WholeFile, nullptr, 0, "COM1",
         Kept::Unchanged},
        {"10 MB", true, values + std::string(10u << 20, 'x'), false, Notice::WholeFile, nullptr, 0, "COM1",
         Kept::Unchanged},
        {"UTF-16", true, utf16, false, Notice::WholeFile, nullptr, 0, "COM1", Kept::Unchanged},
        {"held by another program", true, values, true, Notice::WholeFile, nullptr, 0, "COM1", Kept::Unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles fs;
        if (c.exists)
            fs.files[kPath] = c.bytes;
        // A failed read looks like a file held by another program. The file exists, but nothing
        // can be read from it.
        fs.failRead = c.locked;

        const CheckedIniFile read = LoadIniFileChecked(fs, kPath);
        switch (c.notice) {
        case Notice::None:
            EXPECT_EQ(read.notice, L"");
            break;
        case Notice::WholeFile:
            EXPECT_EQ(read.notice, kPath + L"\r\n上記の設定ファイルを読み取れませんでした  \r\n"
                                           L"初期の設定で続けます。  \r\nこのファイルは書き換えません  ");
            break;
        case Notice::Lines:
            EXPECT_EQ(read.notice, kPath + L"\r\n上記の設定ファイルに読み取れない行があります" + c.where +
                                       L"  \r\n読み取れた設定で続けます。  \r\n読み取れない行はそのまま残します  ");
            break;
        }
        LintestSettings s;
        // Only these two keys are read. When the file was not read, or a key is missing, the
        // defaults 0 and COM1 remain.
        ReadSettings(read.ini, {SettingKey::UseType, SettingKey::Port}, s);
        EXPECT_EQ(s.UseType, c.useType);
        EXPECT_EQ(s.Port, c.port);

        // The next save, as the main window makes it.
        s.UseType = 0;
        // Both saved values differ from every value read above, so the checks after the save show
        // that the write took place.
        s.Port = "USB";
        // UpdateIniFile reads the file again and applies the lambda. It reports Unreadable,
        // leaving the bytes as they were, when the file could not be read.
        const IniUpdate saved = UpdateIniFile(fs, kPath, [&](IniFile &ini) {
            WriteSettings(ini, {SettingKey::UseType, SettingKey::Port}, s);
        });
        const std::string &after = fs.files[kPath];
        switch (c.kept) {
        case Kept::Unchanged:
            EXPECT_EQ(saved, IniUpdate::Unreadable);
            EXPECT_TRUE(after == c.bytes) << "a file that was not read is not written";
            break;
        case Kept::Prefix:
        case Kept::Created: {
            EXPECT_EQ(saved, IniUpdate::Saved);
            const IniFile again = IniFile::Parse(after);
            EXPECT_EQ(again.ReadString("COMMON", "Port", ""), "USB");
            // A default of 9 makes a missing key show up as 9 instead of passing as 0.
            EXPECT_EQ(again.ReadInteger("COMMON", "UseType", 9), 0);
            // Every line of the old file other than the two keys set is still there,
            // unchanged and in order.
            std::vector<std::string> newLines = lintest_tests::FileLines(after);
            // Each old line must appear in the new file at an index after the last match. This
            // checks that the lines are all still there and still in order, while the new file may
            // add lines in between.
            std::size_t at = 0;
            for (const std::string &line : lintest_tests::FileLines(c.bytes)) {
                // A prefix test, so any line that sets one of the two keys is skipped, including a
                // line with other text after the equals sign.
                if (line.rfind("UseType=", 0) == 0 || line.rfind("Port=", 0) == 0)
                    continue;
                while (at < newLines.size() && newLines[at] != line)
                    ++at;
                ASSERT_LT(at, newLines.size()) << "a line of the old file is gone: " << testing::PrintToString(line);
                ++at;
            }
            break;
        }
        }
    }
}

// At most three line numbers are named. Four lines give the first three followed by "ほか".
TEST(SettingsCheck, LinesNamedInTheMessage)
{
    const struct {
        std::vector<std::size_t> lines;
        const wchar_t *where;
    } cases[] = {
        {{7}, L"（7行目）"},
        {{2, 40, 41}, L"（2、40、41行目）"},
        {{1, 2, 3, 4}, L"（1、2、3行目ほか）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        const std::wstring text = UnreadableSettingsLinesText(L"X.ini", c.lines);
        EXPECT_NE(text.find(c.where), std::wstring::npos) << testing::PrintToString(text);
    }
}

} // namespace
