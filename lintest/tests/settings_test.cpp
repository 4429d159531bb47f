// "Lintest.ini" through the settings table: defaults, replacements and write-back.
#include <gtest/gtest.h>

#include "settings.h"

using namespace lintest;

namespace {

// Parses the same text twice and applies the startup keys and then the main window keys to one
// struct.
LintestSettings ReadAll(const std::string &text)
{
    LintestSettings s;
    // These are sentinel values. If a reader left a missing key untouched, the empty-file test
    // would see 12345 instead of 0.
    s.UseType = s.Adapter = 12345; // must be overwritten by the reader
    ReadSettings(IniFile::Parse(text), kStartupKeys, s);
    ReadSettings(IniFile::Parse(text), kMainWindowKeys, s);
    return s;
}

TEST(Settings, EmptyFileGivesDefaults)
{
    const LintestSettings s = ReadAll("");
    EXPECT_EQ(s.UseType, 0);
    EXPECT_EQ(s.Adapter, 0) << "missing Adapter reads -1, taken as 0";
    EXPECT_EQ(s.Port, "COM1");
    EXPECT_EQ(s.DLL, "");
    EXPECT_EQ(s.ipDLL, "");
    EXPECT_FALSE(s.NewFunc);
    EXPECT_FALSE(s.CTISet);
    EXPECT_FALSE(s.UseBelleBox);
    EXPECT_FALSE(s.UseOGW);
}

TEST(Settings, PortReplacements)
{
    struct Case {
        const char *file;
        const char *port;
    };
    // These rows show several rules. A value of fewer than three bytes, empty included, falls back
    // to COM1, while a three-byte value such as "COM" is kept. Blanks around a value are trimmed.
    // Section and key names match whatever their case.
    const Case cases[] = {
        {"[COMMON]\r\nPort=COM\r\n", "COM"},   {"[COMMON]\r\nPort=CO\r\n", "COM1"},
        {"[COMMON]\r\nPort=\r\n", "COM1"},     {"[COMMON]\r\nPort= USB \r\n", "USB"},
        {"[common]\r\nport=COM9\r\n", "COM9"}, {"[COMMON]\r\nPort=ポ\r\n", "COM1"}, // one character, two bytes
        {"[COMMON]\r\nPort=ポート\r\n", "ポート"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReadAll(c.file).Port, c.port);
    }
}

TEST(Settings, AdapterAndFlags)
{
    struct Case {
        const char *file;
        int32_t adapter;
        bool newFunc;
    };
    // An Adapter of -1 reads as 0, while other negatives are kept. "0xD3" is read as hexadecimal,
    // giving 211. Text that is not a number gives 0 and false. A nonzero NewFunc such as 2 is
    // true. The upper-case key NEWFUNC still matches, and its value "$1" reads as true.
    const Case cases[] = {
        {"[COMMON]\r\nAdapter=-1\r\n", 0, false},
        {"[COMMON]\r\nAdapter=-2\r\n", -2, false},
        {"[COMMON]\r\nAdapter=0xD3\r\n[ADAPTER]\r\nNewFunc=2\r\n", 211, true},
        {"[COMMON]\r\nAdapter=abc\r\n[ADAPTER]\r\nNewFunc=abc\r\n", 0, false},
        {"[ADAPTER]\r\nNEWFUNC=$1\r\n", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const LintestSettings s = ReadAll(c.file);
        EXPECT_EQ(s.Adapter, c.adapter);
        EXPECT_EQ(s.NewFunc, c.newFunc);
    }
}

TEST(Settings, EveryRowHasOneFieldOfItsType)
{
    std::size_t count = 0;
    const SettingRow *rows = SettingRows(count);
    // The table has nine rows. For each row, FindSettingRow must return that very row, and only
    // the field pointer that matches its type may be set.
    ASSERT_EQ(count, 9u);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(&FindSettingRow(rows[i].id), &rows[i]);
        EXPECT_EQ(rows[i].number != nullptr, rows[i].type == SettingType::Integer);
        EXPECT_EQ(rows[i].text != nullptr, rows[i].type == SettingType::String);
        EXPECT_EQ(rows[i].flag != nullptr, rows[i].type == SettingType::Boolean);
    }
}

TEST(Settings, WriteBackKeepsForeignContentAndHandSetFlags)
{
    // The input holds a comment line, an unknown key in COMMON, a foreign section, and CTISet=5, a
    // nonzero value the tool itself would not write.
    const std::string before = "; kept\r\n[COMMON]\r\nUseType=1\r\nAdapter=270\r\nPort=COM3\r\nOther=x\r\n"
                               "[ADAPTER]\r\nCTISet=5\r\n[FOREIGN]\r\nA=1\r\n";
    IniFile ini = IniFile::Parse(before);
    LintestSettings s;
    ReadSettings(ini, kStartupKeys, s);
    ReadSettings(ini, kMainWindowKeys, s);
    s.DLL = "33554441";
    // This writes only the main window keys. CTISet comes back as 1, and the missing flags are
    // added after it in ADAPTER. The absent VERSION section is appended at the end. The comment
    // line, Other and FOREIGN stay where they were.
    WriteSettings(ini, kMainWindowKeys, s);
    EXPECT_EQ(ini.Serialize(),
              "; kept\r\n[COMMON]\r\nUseType=1\r\nAdapter=270\r\nPort=COM3\r\nOther=x\r\n"
              "[ADAPTER]\r\nCTISet=1\r\nNewFunc=0\r\nUseBelleBox=0\r\nUseOGW=0\r\n[FOREIGN]\r\nA=1\r\n"
              "[VERSION]\r\nDLL=33554441\r\nipDLL=\r\n");
    LintestSettings again;
    // Reading back with the main window keys alone still yields Adapter 270, so Adapter belongs to
    // that key set.
    ReadSettings(IniFile::Parse(ini.Serialize()), kMainWindowKeys, again);
    EXPECT_EQ(again.DLL, "33554441");
    EXPECT_EQ(again.Adapter, 270);
    EXPECT_TRUE(again.CTISet);
}

} // namespace
