// The INI model: byte-for-byte round trips, lookups, the value rules and changes.
// Compiled with Shift-JIS narrow literals, like the files the tool reads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ini_file.h"

using sjis_ini::IniFile;

namespace {

// Checks the IniFile model on fixture files and on generated bytes. Every input must serialise
// back to exactly its own bytes and leave Modified false. The tests also check section and key
// lookups (case-insensitive, Shift-JIS aware, first match wins), the integer and boolean value
// rules against a default, and that writes change only the line or section they touch and read
// back after another parse.
std::string Fixture(const std::string &name)
{
    // SJIS_INI_FIXTURES is the fixture directory given to the build; binary mode keeps CR LF and
    // every other byte as it is stored.
    std::ifstream in(std::string(SJIS_INI_FIXTURES) + "/" + name, std::ios::binary);
    // EXPECT rather than ASSERT, so the caller's ASSERT_FALSE(bytes.empty()) is what stops a case
    // whose file cannot be opened.
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Lookup {
    const char *section;
    const char *key;
    const char *expected; // nullptr: the key is not found
};

struct FixtureCase {
    const char *file;
    std::vector<Lookup> lookups;
};

TEST(IniFile, FixturesRoundTripByteForByteAndAnswerLookups)
{
    // Each lookup names a section and key, matched without regard to case, and the trimmed value
    // expected, or nullptr when the lookup must miss.
    const FixtureCase cases[] = {
        {"basic.ini",
         {{"COMMON", "UseType", "1"}, {"common", "ADAPTER", "0x1F"}, {"other", "X", "y"},
          {"Other", "odd line without equals", nullptr}, {"COMMON", "x", nullptr}}},
        {"utf8_bom.ini", {{"COMMON", "UseType", "1"}}},
        {"lf_no_final_end.ini", {{"COMMON", "UseType", "2"}, {"COMMON", "Port", "usb"}}},
        // Trail bytes 0x5C and 0x5D ('\\', ']') inside names and values, and ASCII
        // letters as trail bytes: "ア" is 83 41, "ヂ" is 83 61 — never the same name.
        {"sjis_trail_bytes.ini",
         {{"表示", "ソフト", "予定]値\\"}, {"ゾ", "ア", "1"}, {"ゾ", "ヂ", nullptr}, {"ADAPTER", "ヂ", "2"},
          {"ADAPTER", "ア", nullptr}}},
        // The first section and the first key of a name win.
        {"duplicates.ini", {{"COMMON", "Port", "COM3"}}},
        // "[VERSION\x81]": the lead byte 0x81 takes ']' as its trail byte, so the line
        // is no section line and "DLL=1" stays in COMMON.
        {"invalid_sjis.ini",
         {{"COMMON", "Port", "\x81"}, {"COMMON", "UseType", "\xFF\xFE" "1"}, {"VERSION", "DLL", nullptr},
          {"VERSION\x81", "DLL", nullptr}, {"COMMON", "DLL", "1"}}},
        {"binary_junk.bin", {{"COMMON", "UseType", ""}, {"VERSION", "DLL", nullptr}}},
    };
    for (const FixtureCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        const IniFile ini = IniFile::Parse(bytes);
        // Parsing alone must not change a byte, whatever lines the file holds.
        EXPECT_EQ(ini.Serialize(), bytes);
        EXPECT_FALSE(ini.Modified());
        for (const Lookup &l : c.lookups) {
            SCOPED_TRACE(std::string(l.section) + " / " + l.key);
            const std::optional<std::string> v = ini.Value(l.section, l.key);
            if (l.expected) {
                ASSERT_TRUE(v.has_value());
                EXPECT_EQ(*v, l.expected);
            } else {
                // The streamed *v is evaluated only when the check fails, and it shows the value
                // that was found where none was expected.
                EXPECT_FALSE(v.has_value()) << *v;
            }
        }
    }
}

TEST(IniFile, OneMegabyteLineAndEmptyInputAreHarmless)
{
    // A 1 MiB run of digits, then a last line without a line end made of 1 MiB of 0x81 bytes; 0x81
    // is both a lead byte and a valid trail byte.
    std::string huge = "[COMMON]\r\nUseType=" + std::string(1 << 20, '7') + "\r\n" + std::string(1 << 20, '\x81');
    const IniFile ini = IniFile::Parse(huge);
    EXPECT_EQ(ini.Serialize(), huge);
    EXPECT_EQ(ini.ReadInteger("COMMON", "UseType", 5), 5) << "an overlong number gives the default";

    // An empty input gives a model with no lines at all, so it serialises to nothing.
    const IniFile empty = IniFile::Parse("");
    EXPECT_EQ(empty.Serialize(), "");
    EXPECT_FALSE(empty.HasSection("COMMON"));
}

TEST(IniFile, RandomBytesRoundTripAndAnswerLookups)
{
    // Deterministic pseudo-random buffers, biased toward the bytes that matter here:
    // brackets, '=', line ends, blanks, Shift-JIS lead and trail bytes.
    const char alphabet[] = "[]=;\r\n \t\x81\x83\x5C\x5D\xE0\xFC" "AaZz09" "\x00\xFF" "$x";
    uint32_t seed = 20261214u;
    // A fixed seed makes every round draw the same bytes on every run, so the round shown by
    // SCOPED_TRACE can be reproduced.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(next() % 200, '\0');
        for (char &c : bytes)
            c = (next() & 3) ? alphabet[next() % (sizeof alphabet - 1)] : static_cast<char>(next() >> 24);
        SCOPED_TRACE(round);
        IniFile ini = IniFile::Parse(bytes);
        ASSERT_EQ(ini.Serialize(), bytes);
        // These results are not checked: the calls only have to run over the random lines without
        // failing.
        ini.ReadInteger("A", "B", 0);
        ini.ReadBool("\x83", "]", false);
        ini.WriteString("COMMON", "Port", "COM2");
        // The written key must read back under any letter case of the section and key names.
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).ReadString("common", "PORT", ""), "COM2");
    }
}

TEST(IniFile, IntegerValues)
{
    struct Case {
        const char *value;
        int32_t expected; // with default 77
    };
    // Each value is read with default 77, so 77 marks a rejected value: out of the 32-bit range,
    // trailing text, a prefix with no digits, an inner blank, a decimal point or full-width
    // digits. Hexadecimal values are 32-bit patterns, so "$FFFFFFFF" gives -1.
    const Case cases[] = {
        {"12", 12},          {"-1", -1},        {" 42 \t", 42},          {"+8", 8},
        {"0x1F", 31},        {"0X1f", 31},      {"$10", 16},             {"$FFFFFFFF", -1},
        {"0x02000009", 0x02000009},             {"0x000000001", 1},      {"-$10", -16},
        {"2147483647", 2147483647},             {"-2147483648", -2147483647 - 1},
        {"2147483648", 77},  {"0x123456789", 77}, {"", 77},              {"abc", 77},
        {"12abc", 77},       {"0x", 77},        {"$", 77},               {"1 2", 77},
        {"0xG1", 77},        {"-", 77},         {"１２", 77},            {"1.5", 77},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Each case gets its own one-key file; the lookup below uses lower-case names against
        // "[S]" and "K".
        const IniFile ini = IniFile::Parse(std::string("[S]\r\nK=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadInteger("s", "k", 77), c.expected);
    }
    // A default-constructed model has no lines, so every read gives its default.
    EXPECT_EQ(IniFile().ReadInteger("S", "K", -3), -3) << "missing key";
}

TEST(IniFile, BooleanValues)
{
    struct Case {
        const char *value;
        bool withDefaultFalse;
        bool withDefaultTrue;
    };
    // A value that is not an integer ("yes", "") gives the default, which is why the two columns
    // differ only for those rows.
    const Case cases[] = {
        {"1", true, true},    {"0", false, false},  {"2", true, true},     {"-1", true, true},
        {"0x0", false, false}, {"$1", true, true},  {"yes", false, true},  {"", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const IniFile ini = IniFile::Parse(std::string("[S]\r\nK=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadBool("S", "K", false), c.withDefaultFalse);
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.withDefaultTrue);
    }
}

TEST(IniFile, WritesChangeOnlyWhatTheyTouch)
{
    struct Case {
        const char *name;
        const char *before;
        void (*change)(IniFile &);
        const char *after;
    };
    // Each case gives the bytes before, one change, and the exact bytes expected after it: a
    // replaced value loses its blanks, a new key goes after the section's last key line, and line
    // ends inside a value become blanks.
    const Case cases[] = {
        {"value replaced, key spelling and line end kept", "; top\r\n[common]\r\nuseTYPE = 0\nx=1\r\n",
         [](IniFile &i) { i.WriteInteger("COMMON", "UseType", 1); }, "; top\r\n[common]\r\nuseTYPE =1\nx=1\r\n"},
        {"new key after the last key, before the blank line", "[A]\r\nk=1\r\n\r\n[B]\r\n",
         [](IniFile &i) { i.WriteString("a", "New", " v "); }, "[A]\r\nk=1\r\nNew=v\r\n\r\n[B]\r\n"},
        {"new section at the end of a file without final line end", "[A]\r\nk=1",
         [](IniFile &i) { i.WriteBool("ADAPTER", "NewFunc", true); }, "[A]\r\nk=1\r\n[ADAPTER]\r\nNewFunc=1\r\n"},
        {"booleans as 1 and 0", "",
         [](IniFile &i) {
             i.WriteBool("S", "T", true);
             i.WriteBool("S", "F", false);
         },
         "[S]\r\nT=1\r\nF=0\r\n"},
        {"Shift-JIS value with trail bytes", "[S]\r\nK=x\r\n",
         [](IniFile &i) { i.WriteString("S", "K", "ソ表\\"); }, "[S]\r\nK=ソ表\\\r\n"},
        {"line ends inside a value become blanks", "",
         [](IniFile &i) { i.WriteString("S", "K", "a\r\nb"); }, "[S]\r\nK=a  b\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = IniFile::Parse(c.before);
        c.change(ini);
        // Each change here writes a new or different value, so the model must count as changed.
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(ini.Serialize(), c.after);
        // What was written reads back the same after a round through bytes.
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).Serialize(), c.after);
    }
}

TEST(IniFile, WritingTheSameValueChangesNothing)
{
    // The stored value is trimmed to "5", so writing 5 finds nothing to change.
    IniFile ini = IniFile::Parse("[S]\r\nK = 5 \r\n");
    ini.WriteInteger("S", "K", 5);
    EXPECT_FALSE(ini.Modified());
    // The blanks around the old value stay, because the line was never rewritten.
    EXPECT_EQ(ini.Serialize(), "[S]\r\nK = 5 \r\n");
}

} // namespace
