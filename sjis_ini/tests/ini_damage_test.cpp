// Damaged settings files: where the model finds lines it cannot read, the files it
// must not write into, and what a write leaves of everything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini_file.h"

using sjis_ini::IniFile;

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

TEST(IniDamage, UnreadableLinesAreFoundAndAWriteKeepsThemAsTheyWere)
{
    struct Case {
        const char *name;
        std::string before;
        std::vector<std::size_t> unreadable;
        bool wide;
        std::string afterWrite; // after WriteString("COMMON", "Port", "COM2")
    };
    const std::string junk = Bytes({0x00, 0x07, 'x', 0xFF, '\r', 'A'});
    const Case cases[] = {
        {"clean file, comments and blank lines", "; note\r\n\r\n[COMMON]\r\nPort=COM1\r\n", {}, false,
         "; note\r\n\r\n[COMMON]\r\nPort=COM2\r\n"},
        {"UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[COMMON]\r\nUseType=1\r\n", {}, false,
         "\xEF\xBB\xBF[COMMON]\r\nUseType=1\r\nPort=COM2\r\n"},
        {"LF only: new lines take LF too", "[COMMON]\nUseType=1\n[Other]\nOwn=1\n", {}, false,
         "[COMMON]\nUseType=1\nPort=COM2\n[Other]\nOwn=1\n"},
        {"text without '=' or bracket", "[COMMON]\r\nhello world\r\n[VERSION\r\nDLL=5\r\n", {2, 3}, false,
         "[COMMON]\r\nhello world\r\n[VERSION\r\nDLL=5\r\nPort=COM2\r\n"},
        {"control bytes inside a key line", "[COMMON]\r\nUse\x01Type=1\r\nPort=COM1\r\n", {2}, false,
         "[COMMON]\r\nUse\x01Type=1\r\nPort=COM2\r\n"},
        {"junk bytes between sections, kept byte for byte", "[A]\r\n" + junk + "\n[COMMON]\r\nPort=COM3", {2}, false,
         "[A]\r\n" + junk + "\n[COMMON]\r\nPort=COM2"},
        {"lead byte without its trail byte, lone 0x80 and 0xFD", "[S]\r\nK=\x81\r\nL=\x80\r\nM=\xFD\r\nN=\x83\x41\r\n",
         {2, 3, 4}, false, "[S]\r\nK=\x81\r\nL=\x80\r\nM=\xFD\r\nN=\x83\x41\r\n[COMMON]\r\nPort=COM2\r\n"},
        {"half-width katakana and tabs are text", "[S]\r\nK=\xB1\xB2\t\xDF\r\n", {}, false,
         "[S]\r\nK=\xB1\xB2\t\xDF\r\n[COMMON]\r\nPort=COM2\r\n"},
        {"UTF-16 with its byte-order mark", Bytes({0xFF, 0xFE, '[', 0, 'A', 0, ']', 0, '\r', 0, '\n', 0}), {1, 2},
         true, ""},
        {"UTF-16 big-endian mark", Bytes({0xFE, 0xFF, 0, '['}), {1}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = IniFile::Parse(c.before);
        EXPECT_EQ(ini.UnreadableLines(), c.unreadable);
        EXPECT_EQ(IniFile::IsWideText(c.before), c.wide);
        if (c.wide)
            continue;
        ini.WriteString("COMMON", "Port", "COM2");
        EXPECT_EQ(ini.Serialize(), c.afterWrite);
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).ReadString("COMMON", "Port", ""), "COM2");
    }
}

TEST(IniDamage, RandomBytesLoseNothingOnAWrite)
{
    // Every byte of a random file survives a write of one key: the file after the
    // write starts with the bytes before it, apart from a line end added to a last
    // line that had none, and the key reads back.
    uint32_t seed = 4242u;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        std::string bytes(next() % 4000, '\0');
        for (char &c : bytes)
            c = static_cast<char>(next() >> 16);
        IniFile ini = IniFile::Parse(bytes);
        const std::vector<std::size_t> lines = ini.UnreadableLines();
        if (!bytes.empty()) {
            EXPECT_FALSE(lines.empty()) << "random bytes hold at least one unreadable line";
        }
        ini.WriteString("COMMON", "UseType", "1");
        const std::string after = ini.Serialize();
        ASSERT_EQ(after.compare(0, bytes.size(), bytes), 0);
        EXPECT_EQ(IniFile::Parse(after).ReadInteger("COMMON", "UseType", 0), 1);
    }
}

} // namespace
