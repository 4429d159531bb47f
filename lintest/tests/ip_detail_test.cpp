// The IP line detail settings: page by device code, the address, half-width and
// telephone tests, the checks of "設定(&S)" in order, and the save of "Telport3ip.ini".
// Narrow literals here are Shift-JIS (this file is compiled with the CP932 charset).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "fake_files.h"
#include "ip_detail.h"
#include "texts.h"

using namespace lintest;

namespace {

// Reads in binary mode, so CR LF pairs reach the comparison unchanged; a missing fixture records a
// failure and yields empty contents.
std::string Fixture(const char *name)
{
    std::ifstream in(std::string(LINTEST_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Indexes by the enum's integer value, so the array must list the names in the order of
// DetailPage's values.
const char *PageName(DetailPage page)
{
    static const char *const names[] = {"Param1", "Param2", "Param3", "Param4", "Param5", "Param9"};
    return names[static_cast<int>(page)];
}

TEST(IpDetail, PageByDeviceCodeAtEveryBoundary)
{
    // Each range is probed on and beside its edges: 211 alone is Param1, 221 to 228 Param2, 241
    // alone Param3, 250 to 261 Param4, 299 alone Param5, and every other code tried, zero and
    // negatives included, Param9.
    const std::pair<int32_t, DetailPage> cases[] = {
        {210, DetailPage::Param9}, {211, DetailPage::Param1}, {212, DetailPage::Param9},  {220, DetailPage::Param9},
        {221, DetailPage::Param2}, {226, DetailPage::Param2}, {227, DetailPage::Param2},  {228, DetailPage::Param2},
        {229, DetailPage::Param9}, {230, DetailPage::Param9}, {240, DetailPage::Param9},  {241, DetailPage::Param3},
        {242, DetailPage::Param9}, {249, DetailPage::Param9}, {250, DetailPage::Param4},  {261, DetailPage::Param4},
        {262, DetailPage::Param9}, {270, DetailPage::Param9}, {298, DetailPage::Param9},  {299, DetailPage::Param5},
        {300, DetailPage::Param9}, {0, DetailPage::Param9},   {-211, DetailPage::Param9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // Names rather than enum values are compared so that a failure prints readable pages.
        EXPECT_STREQ(PageName(PageForKind(c.first)), PageName(c.second));
    }
}

TEST(IpDetail, AddressRule)
{
    // An address must be four dot-separated parts of one to three ASCII digits, with no leading
    // zero other than a lone 0 and each at most 255; signs, blanks, other separators and
    // full-width digits are refused.
    const char *const accepted[] = {"192.168.0.10", "0.0.0.0", "255.255.255.255", "10.0.0.1", "1.22.199.250"};
    const char *const refused[] = {
        "",                               // nothing
        "192.168.00.10",                  // leading zero
        "192.168.0.010",                  // leading zero in the last part
        "192.168.0",                      // three parts
        "192.168.0.10.",                  // trailing dot: a fifth, empty part
        ".192.168.0.10",                  // leading dot
        "192..168.0",                     // empty part between two dots
        "1.2.3.4.5",                      // five parts
        "192.168.0.256",                  // out of range
        "192.168.0.1000",                 // four digits
        "192.168.0.99999999999999999999", // would overflow a naive parse
        "１９２.168.0.10",                // full-width digits
        "192.168.０.10",                  // one full-width digit
        "192.168. 0.10",                  // a blank after a dot
        "192.168.0.10 ",                  // untrimmed: the caller trims
        "+1.2.3.4",                       // sign
        "1.-2.3.4",                       // sign
        "0x1.2.3.4",                      // hexadecimal
        "$10.2.3.4",                      // hexadecimal with a dollar
        "1,2,3,4",                        // other separators
        "a.b.c.d",
    };
    for (const char *a : accepted) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(IsValidIPAddress(a));
    }
    for (const char *r : refused) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(IsValidIPAddress(r));
    }
}

TEST(IpDetail, DoubleByteTestOnShiftJis)
{
    struct Case {
        const char *text;
        bool doubleByte;
    };
    // A pair must be recognised by its lead byte, so a trail byte equal to an ASCII character
    // still counts as double-byte, while half-width katakana, one byte each, does not.
    const Case cases[] = {
        {"", false},          {"abc123-_!~", false}, {"ｱｲｳｴｵﾞﾟ", false}, // half-width katakana: single bytes 0xA1-0xDF
        {"pass ｶﾅ", false},   {"漢字", true},        {"１２３", true},   // full-width digits
        {"abcソ", true},                                                 // 0x83 0x5C: the trail byte looks like '\'
        {"ア", true},                                                    // 0x83 0x41: the trail byte looks like 'A'
        {"表", true},                                                    // 0x95 0x5C
        {"x\x81\x40y", true},                                            // full-width blank
        {"\x81", false}, // a lone lead byte at the end is not a character pair
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ContainsDoubleByte(c.text), c.doubleByte);
    }
}

TEST(IpDetail, TelephoneTest)
{
    struct Case {
        const char *text;
        bool ok;
    };
    // Only half-width digits and hyphens pass, in any arrangement, including a lone hyphen and
    // empty text; a blank, tab, bracket, plus sign or any full-width character refuses the number.
    const Case cases[] = {
        {"0312345678", true},
        {"03-1234-5678", true},
        {"-", true},
        {"", true},
        {"03 1234 5678", false},
        {"０３１２３４５６７８", false},
        {"03-1234-567８", false},
        {"(03)1234", false},
        {"+81312345678", false},
        {"03－1234", false}, // full-width hyphen
        {"0312345678\t", false},
        {"ｱ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsTelephoneNumber(c.text), c.ok);
    }
}

TEST(IpDetail, TrimmingRemovesBlanksAndControlCharacters)
{
    // Trimmed strips ASCII blanks and control characters from both ends only: the inner blank of "
    // a b " stays, an all-blank value becomes empty, and the full-width blanks around "03" stay.
    DetailValues v;
    v.Host = " \t192.168.0.10\r\n ";
    v.From = "\x01"
             "101\x1f";
    v.Telno = "\x81\x40"
              "03\x81\x40"; // full-width blanks are characters, not blanks
    v.User = "   ";
    v.Password = " a b ";
    const DetailValues t = Trimmed(v);
    EXPECT_EQ(t.Host, "192.168.0.10");
    EXPECT_EQ(t.From, "101");
    EXPECT_EQ(t.Telno, "\x81\x40"
                       "03\x81\x40");
    EXPECT_EQ(t.User, "");
    EXPECT_EQ(t.Password, "a b");
}

TEST(IpDetail, PagesShowTheirBoxesInTabOrderAndWriteThoseKeys)
{
    using F = DetailField;
    struct Case {
        DetailPage page;
        std::vector<F> keys;                // after Host
        std::vector<const wchar_t *> boxes; // control names in tab order
    };
    // KeysWritten gives Host followed by the page's keys in the page's tab order; Param4 and
    // Param5 have a telephone box only.
    const Case cases[] = {
        {DetailPage::Param1, {F::From, F::Telno}, {L"edtFrom1", L"edtTelno1"}},
        {DetailPage::Param2, {F::User, F::Password}, {L"edtUser2", L"edtPassword2"}},
        {DetailPage::Param3,
         {F::User, F::Password, F::Telno, F::From},
         {L"edtUser3", L"edtPassword3", L"edtTelno3", L"edtFrom3"}},
        {DetailPage::Param4, {F::Telno}, {L"edtTelno4"}},
        {DetailPage::Param5, {F::Telno}, {L"edtTelno5"}},
        {DetailPage::Param9,
         {F::User, F::Password, F::Telno, F::From},
         {L"edtUser9", L"edtPassword9", L"edtTelno9", L"edtFrom9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(PageName(c.page));
        std::vector<F> expected{F::Host};
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(KeysWritten(c.page), expected);
        const DetailPageInfo &info = PageInfo(c.page);
        ASSERT_EQ(info.boxCount, c.boxes.size());
        for (std::size_t i = 0; i < info.boxCount; ++i) {
            EXPECT_STREQ(info.boxes[i].name, c.boxes[i]);
            // Password boxes, and only they, are masked.
            EXPECT_EQ(info.boxes[i].password, info.boxes[i].field == F::Password);
        }
    }
    // From is written to the SIP section; Host, Telno, User and Password go to IPPBX.
    EXPECT_STREQ(FieldKey(F::From).section, "SIP");
    for (F f : {F::Host, F::Telno, F::User, F::Password})
        EXPECT_STREQ(FieldKey(f).section, "IPPBX");
}

TEST(IpDetail, LengthLimitsOfTheBoxes)
{
    // Box names are unique across the pages, so the map collects all fourteen limits without one
    // overwriting another.
    std::map<std::wstring, int> limits;
    for (DetailPage p : {DetailPage::Param1, DetailPage::Param2, DetailPage::Param3, DetailPage::Param4,
                         DetailPage::Param5, DetailPage::Param9}) {
        const DetailPageInfo &info = PageInfo(p);
        for (std::size_t i = 0; i < info.boxCount; ++i)
            limits[info.boxes[i].name] = info.boxes[i].maxLength;
    }
    const std::map<std::wstring, int> expected = {
        {L"edtFrom1", 50},     {L"edtTelno1", 0},     {L"edtUser2", 31},  {L"edtPassword2", 31}, {L"edtUser3", 31},
        {L"edtPassword3", 31}, {L"edtTelno3", 0},     {L"edtFrom3", 50},  {L"edtTelno4", 0},     {L"edtTelno5", 0},
        {L"edtUser9", 0},      {L"edtPassword9", 31}, {L"edtTelno9", 31}, {L"edtFrom9", 50},
    };
    EXPECT_EQ(limits, expected);
    EXPECT_EQ(kKindBox.maxLength, 50);
    EXPECT_EQ(kHostBox.maxLength, 50);
}

TEST(IpDetail, ChecksInOrderWithMessageAndFocus)
{
    using F = DetailField;
    struct Case {
        const char *name;
        DetailPage page;
        DetailValues v;         // Host, From, Telno, User, Password
        const wchar_t *message; // null: passes
        F focus;
        bool caretAtEnd;
    };
    const std::string ip = "192.168.0.10";
    // The address is checked first on every page, empty before invalid, and only an invalid
    // address puts the caret at the end. Then Param1 needs a From without double-byte characters
    // and a Telno passing the telephone test; Param2 needs a User of any width and a half-width
    // Password if one is given; Param3 needs a User and a half-width Password; Param4, Param5 and
    // Param9 check nothing more.
    const Case cases[] = {
        {"empty address", DetailPage::Param9, {"", "", "", "", ""}, L"IPアドレスを入力してください  ", F::Host, false},
        {"empty address comes before the page",
         DetailPage::Param1,
         {"", "", "", "", ""},
         L"IPアドレスを入力してください  ",
         F::Host,
         false},
        {"bad address, caret at end",
         DetailPage::Param3,
         {"192.168.00.10", "", "", "", ""},
         L"正しいIPアドレスを入力してください  ",
         F::Host,
         true},
        {"page 9: everything empty passes", DetailPage::Param9, {ip, "", "", "", ""}, nullptr, F::Host, false},
        {"page 9: full-width passes unchecked",
         DetailPage::Param9,
         {ip, "外線", "０３", "内線", "パス"},
         nullptr,
         F::Host,
         false},
        {"page 4: empty passes", DetailPage::Param4, {ip, "", "", "", ""}, nullptr, F::Host, false},
        {"page 5: anything passes", DetailPage::Param5, {ip, "", "代表,０３", "", ""}, nullptr, F::Host, false},
        {"page 1: extension empty",
         DetailPage::Param1,
         {ip, "", "", "", ""},
         L"内線番号を入力してください  ",
         F::From,
         false},
        {"page 1: extension full-width",
         DetailPage::Param1,
         {ip, "１０１", "", "", ""},
         L"内線番号は半角で入力してください  ",
         F::From,
         false},
        {"page 1: half-width katakana extension passes to the number",
         DetailPage::Param1,
         {ip, "ﾅｲｾﾝ", "", "", ""},
         L"電話番号を入力してください  ",
         F::Telno,
         false},
        {"page 1: number with blanks",
         DetailPage::Param1,
         {ip, "101", "03 1234 5678", "", ""},
         L"電話番号は半角の数字とハイフンで入力してください  ",
         F::Telno,
         false},
        {"page 1: number full-width",
         DetailPage::Param1,
         {ip, "101", "０３１２３４", "", ""},
         L"電話番号は半角の数字とハイフンで入力してください  ",
         F::Telno,
         false},
        {"page 1: hyphens pass", DetailPage::Param1, {ip, "101", "03-1234-5678", "", ""}, nullptr, F::Host, false},
        {"page 2: extension empty",
         DetailPage::Param2,
         {ip, "", "", "", "pw"},
         L"内線番号を入力してください  ",
         F::User,
         false},
        {"page 2: empty password passes", DetailPage::Param2, {ip, "", "", "11", ""}, nullptr, F::Host, false},
        {"page 2: password full-width",
         DetailPage::Param2,
         {ip, "", "", "11", "pass語"},
         L"パスワードは半角で入力してください  ",
         F::Password,
         false},
        {"page 2: full-width extension is not checked",
         DetailPage::Param2,
         {ip, "", "", "十一", "ｶﾅ"},
         nullptr,
         F::Host,
         false},
        {"page 3: extension empty",
         DetailPage::Param3,
         {ip, "", "", "", "pw"},
         L"内線番号を入力してください  ",
         F::User,
         false},
        {"page 3: password empty",
         DetailPage::Param3,
         {ip, "", "", "21", ""},
         L"パスワードを入力してください  ",
         F::Password,
         false},
        {"page 3: password full-width",
         DetailPage::Param3,
         {ip, "", "", "21", "ソ"},
         L"パスワードは半角で入力してください  ",
         F::Password,
         false},
        {"page 3: watched numbers and outgoing extension may be empty",
         DetailPage::Param3,
         {ip, "", "", "21", "pw"},
         nullptr,
         F::Host,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DetailCheck check = CheckDetail(c.page, c.v);
        // A passing check must carry no message; its focus is not compared.
        if (!c.message) {
            EXPECT_TRUE(check.ok);
            EXPECT_EQ(check.message, nullptr);
            continue;
        }
        // ASSERT stops the case here so the string comparison below never reads a null message.
        ASSERT_FALSE(check.ok);
        ASSERT_NE(check.message, nullptr);
        EXPECT_STREQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
        EXPECT_EQ(check.caretAtEnd, c.caretAtEnd);
    }
}

// CheckDetail is given trimmed values, but WriteDetailValues gets the raw boxes and still writes
// Host without its blanks; Param4 writes Host and an empty Telno, in that order, with CR LF line
// ends.
TEST(IpDetail, AddressWithBlanksAroundIsAcceptedAndSavedWithout)
{
    DetailValues boxes;
    boxes.Host = "  192.168.0.10 ";
    const DetailValues t = Trimmed(boxes);
    EXPECT_TRUE(CheckDetail(DetailPage::Param4, t).ok);
    IniFile ini;
    WriteDetailValues(ini, DetailPage::Param4, boxes);
    EXPECT_EQ(ini.Serialize(), "[IPPBX]\r\nHost=192.168.0.10\r\nTelno=\r\n");
}

TEST(IpDetail, QuestionByWhetherTheFileExisted)
{
    // ConfirmQuestion takes whether the file existed; the two texts differ only in their first
    // line.
    EXPECT_STREQ(ConfirmQuestion(false), L"入力した内容で設定をおこないます  \r\nよろしいですか？  ");
    EXPECT_STREQ(ConfirmQuestion(true), L"入力した内容で再設定します  \r\nよろしいですか？  ");
}

TEST(IpDetail, ReadTakesTheFiveKeysTrimmedAndEmptyWhenMissing)
{
    // Values come back without surrounding blanks but with inner ones, as "pa ss" shows.
    const IniFile ini = IniFile::Parse(Fixture("ip_earlier_device.ini"));
    const DetailValues v = ReadDetailValues(ini);
    EXPECT_EQ(v.Host, "10.0.0.5");
    EXPECT_EQ(v.User, "301");
    EXPECT_EQ(v.Password, "pa ss");
    EXPECT_EQ(v.Telno, "0312345678,0312345679");
    EXPECT_EQ(v.From, "401");
    // Only the IPPBX section is read, whatever the case of its name; From, absent there, reads as
    // empty.
    const DetailValues none = ReadDetailValues(IniFile::Parse("[ippbx]\r\nhost=\t 1.2.3.4 \r\n[Other]\r\nUser=x\r\n"));
    EXPECT_EQ(none.Host, "1.2.3.4") << "names match without regard to case";
    EXPECT_EQ(none.User, "") << "User of another section";
    EXPECT_EQ(none.From, "");
}

// Used only as a key in FakeFiles' map; the temporary name derives from it.
const std::wstring kIni = L"C:\\ProgramData\\Kovato\\Lintest\\Telport3ip.ini";

TEST(IpDetail, SaveCreatesTheFileWithExactlyThePageKeys)
{
    FakeFiles fs;
    DetailValues boxes;
    boxes.Host = " 192.168.1.20";
    boxes.User = "201 ";
    boxes.Password = "ｱｲｳabc";
    boxes.Telno = "0311112222,0333334444";
    boxes.From = "202";
    // Host and User lose their blanks, the half-width katakana password is stored as given, and
    // the file must equal the fixture byte for byte.
    ASSERT_EQ(SaveDetailSettings(fs, kIni, DetailPage::Param3, boxes), DetailSaveResult::Saved);
    EXPECT_EQ(fs.files[kIni], Fixture("ip_page3_new.ini"));
    EXPECT_EQ(fs.writes, 1) << "one write";
    EXPECT_EQ(fs.reads, 1) << "one read, which found no file";
    EXPECT_EQ(fs.files.size(), 1u) << "no temporary file left";
}

TEST(IpDetail, SaveKeepsKeysOfAnEarlierDeviceAndEverythingElse)
{
    FakeFiles fs;
    fs.files[kIni] = Fixture("ip_earlier_device.ini");
    DetailValues boxes;
    boxes.Host = "192.168.0.10";
    boxes.User = "must not be written"; // a box of a page that is not shown
    ASSERT_EQ(SaveDetailSettings(fs, kIni, DetailPage::Param4, boxes), DetailSaveResult::Saved);
    EXPECT_EQ(fs.files[kIni], Fixture("ip_page4_over_earlier.ini"));
}

TEST(IpDetail, EachPageSetsOnlyItsKeysOverAFullFile)
{
    const IniFile earlier = IniFile::Parse(Fixture("ip_earlier_device.ini"));
    const DetailValues before = ReadDetailValues(earlier);
    // The aggregate order is Host, From, Telno, User, Password, so each box holds a different
    // value and a key written from the wrong box would show.
    DetailValues boxes{"1.1.1.1", "F", "T", "U", "P"};
    for (DetailPage p : {DetailPage::Param1, DetailPage::Param2, DetailPage::Param3, DetailPage::Param4,
                         DetailPage::Param5, DetailPage::Param9}) {
        SCOPED_TRACE(PageName(p));
        IniFile ini = earlier;
        WriteDetailValues(ini, p, boxes);
        const DetailValues after = ReadDetailValues(ini);
        const std::vector<DetailField> written = KeysWritten(p);
        // A key the page writes must read back the box value and any other must keep the earlier
        // file's value; Vendor's Timeout, outside the detail sections, must survive every page.
        for (DetailField f :
             {DetailField::Host, DetailField::From, DetailField::Telno, DetailField::User, DetailField::Password}) {
            const bool isWritten = std::find(written.begin(), written.end(), f) != written.end();
            EXPECT_EQ(after[f], isWritten ? boxes[f] : before[f]) << FieldKey(f).key;
        }
        EXPECT_EQ(ini.ReadString("Vendor", "Timeout", ""), "30");
    }
}

TEST(IpDetail, FailedSaveLeavesTheOldFile)
{
    const std::string old = Fixture("ip_earlier_device.ini");
    DetailValues boxes;
    boxes.Host = "192.168.0.10";
    struct Case {
        const char *name;
        bool failRead, failWrite, readOnly;
        DetailSaveResult result;
    };
    // A read-only target makes Replace fail after a full write, and a failed write leaves a torn
    // temporary; both report WriteFailed. A refused read reports Unreadable; in every case the old
    // file keeps its bytes and no temporary is left.
    const Case cases[] = {
        {"read-only file", false, false, true, DetailSaveResult::WriteFailed},
        {"write fails", false, true, false, DetailSaveResult::WriteFailed},
        {"existing file cannot be read", true, false, false, DetailSaveResult::Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles fs;
        fs.files[kIni] = old;
        fs.failRead = c.failRead;
        fs.failWrite = c.failWrite;
        if (c.readOnly)
            fs.readOnly.insert(kIni);
        EXPECT_EQ(SaveDetailSettings(fs, kIni, DetailPage::Param4, boxes), c.result);
        EXPECT_EQ(fs.files[kIni], old);
        EXPECT_EQ(fs.files.size(), 1u) << "no temporary file left";
    }
    // The failure message must include the file's path.
    EXPECT_NE(DetailSaveFailedText(kIni).find(kIni), std::wstring::npos);
}

TEST(IpDetail, DefaultHostForDevicesWithoutDetails)
{
    // Without a file one is created with kDefaultHost; a Host of blanks only counts as unset and
    // is filled while other sections stay; a set Host leaves the file byte for byte; an unreadable
    // file reports Unreadable and is not replaced.
    const std::string old = Fixture("ip_earlier_device.ini");
    {
        SCOPED_TRACE("no file: created with the default Host");
        FakeFiles fs;
        EXPECT_EQ(EnsureDefaultHostSetting(fs, kIni), DetailSaveResult::Saved);
        EXPECT_EQ(IniFile::Parse(fs.files[kIni]).ReadString("IPPBX", "Host", ""), kDefaultHost);
    }
    {
        SCOPED_TRACE("blank Host filled, the other keys kept");
        FakeFiles fs;
        IniFile ini = IniFile::Parse(old);
        ini.WriteString("IPPBX", "Host", "  ");
        fs.files[kIni] = ini.Serialize();
        EXPECT_EQ(EnsureDefaultHostSetting(fs, kIni), DetailSaveResult::Saved);
        const IniFile after = IniFile::Parse(fs.files[kIni]);
        EXPECT_EQ(after.ReadString("IPPBX", "Host", ""), kDefaultHost);
        EXPECT_EQ(after.ReadString("Vendor", "Timeout", ""), "30");
    }
    {
        SCOPED_TRACE("a Host that is set stays, byte for byte");
        FakeFiles fs;
        fs.files[kIni] = old;
        EXPECT_EQ(EnsureDefaultHostSetting(fs, kIni), DetailSaveResult::Saved);
        EXPECT_EQ(fs.files[kIni], old);
    }
    {
        SCOPED_TRACE("an existing file that cannot be read is not replaced");
        FakeFiles fs;
        fs.files[kIni] = old;
        fs.failRead = true;
        EXPECT_EQ(EnsureDefaultHostSetting(fs, kIni), DetailSaveResult::Unreadable);
        EXPECT_EQ(fs.files[kIni], old);
    }
}

TEST(IpDetail, EnterMovesToTheNextControlThatTakesTheFocus)
{
    // edtHost, two page boxes, btnSet, btnCancel; a disabled box is skipped.
    const std::vector<bool> can = {true, false, true, true, true};
    // NextFocusIndex searches forward from the given index, wrapping to the start, for the next
    // entry whose flag is true: from 0 it skips the disabled 1 and returns 2, and from 4 it wraps
    // to 0.
    EXPECT_EQ(NextFocusIndex(can, 0), 2u);
    EXPECT_EQ(NextFocusIndex(can, 2), 3u) << "from the last box to btnSet";
    EXPECT_EQ(NextFocusIndex(can, 4), 0u) << "wraps to the first";
    // The starting entry itself is returned when no other can take the focus.
    EXPECT_EQ(NextFocusIndex({false, true}, 1), 1u) << "only itself";
    // When no entry can take the focus, an empty list included, the result is the largest size_t.
    EXPECT_EQ(NextFocusIndex({false, false}, 0), static_cast<std::size_t>(-1));
    EXPECT_EQ(NextFocusIndex({}, 0), static_cast<std::size_t>(-1));
}

TEST(IpDetail, BoxesWithCharactersTheFileCannotHoldAreRefusedFirstInTabOrder)
{
    using F = DetailField;
    // CheckStorable walks the page's boxes in tab order, Host first, and reports the first listed
    // field, ignoring fields without a box on that page. So on 211, From before Telno, the pair
    // reports From; on 241, Telno before From, it reports Telno; on 255 Host beats Telno. The
    // message uses the page's label, which differs for Telno between 211 and 241.
    const struct {
        int32_t code;
        std::vector<F> unstorable;
        const wchar_t *message; // null: passes
        F focus;
    } cases[] = {
        {211, {}, nullptr, F::Host},
        {211, {F::Telno}, L"電話番号に使用できない文字が含まれています  ", F::Telno},
        {211, {F::Telno, F::From}, L"内線番号に使用できない文字が含まれています  ", F::From},
        {226, {F::Password}, L"パスワードに使用できない文字が含まれています  ", F::Password},
        {241, {F::From, F::Telno}, L"対象番号に使用できない文字が含まれています  ", F::Telno},
        {241, {F::From}, L"発信用内線に使用できない文字が含まれています  ", F::From},
        {255, {F::Telno, F::Host}, L"IPアドレスに使用できない文字が含まれています  ", F::Host},
        {299, {F::Telno}, L"対象番号に使用できない文字が含まれています  ", F::Telno},
        {230, {F::User}, L"内線番号に使用できない文字が含まれています  ", F::User},
        {255, {F::User}, nullptr, F::Host}, // not a box of the page
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The code is mapped to its page first, so 255 uses Param4's boxes and 230 Param9's.
        const DetailCheck check = CheckStorable(PageForKind(c.code), c.unstorable);
        EXPECT_EQ(check.ok, c.message == nullptr);
        // Message and focus are compared only for refused cases.
        if (c.message) {
            EXPECT_STREQ(check.message, c.message);
            EXPECT_EQ(check.focus, c.focus);
        }
    }
}

} // namespace
