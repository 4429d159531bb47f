// The version dialog's texts: title, library lines, the IP count correction, the
// operating-system line and the memory line.
#include <gtest/gtest.h>

#include "version_info.h"

using namespace lintest;

namespace {

// Narrows each wide character by truncating it to char. It is used only for trace labels, where
// non-ASCII text loses its upper bits.
std::string Narrow(const std::wstring &w) { return std::string(w.begin(), w.end()); }

// FileVersion holds two 32-bit words, each carrying two numbers high half first, so {0x00010000,
// 0x00030000} is 1, 0, 3 and 0. The third number, the high half of the second word, chooses the
// form: nonzero shows three numbers, zero shows only two. Halves print unsigned, so 0xFFFF gives
// 65535. A null pointer leaves the tool name with no version part.
TEST(VersionTitle, ThirdNumberDecidesTheForm)
{
    FileVersion v103{0x00010000, 0x00030000};
    EXPECT_EQ(VersionTitle(&v103), L"トリカモ 接続テストツール  Version 1.0.3");
    FileVersion v100{0x00010000, 0x00000000};
    EXPECT_EQ(VersionTitle(&v100), L"トリカモ 接続テストツール  Version 1.0");
    // The fourth number never shows, even beside a zero third one.
    FileVersion v2009{0x00020000, 0x00000009};
    EXPECT_EQ(VersionTitle(&v2009), L"トリカモ 接続テストツール  Version 2.0");
    FileVersion wide{0x000A000C, 0xFFFF0001};
    EXPECT_EQ(VersionTitle(&wide), L"トリカモ 接続テストツール  Version 10.12.65535");
    EXPECT_EQ(VersionTitle(nullptr), L"トリカモ 接続テストツール");
}

// LibraryVersionText splits one 32-bit word into four unsigned bytes from the highest down, so
// 0xFF00FF80 gives 255, 0, 255 and 128. A null pointer keeps the ":  " prefix with nothing after
// it. AdapterCountText prints the count after the same prefix, zero included.
TEST(LibraryLines, VersionBytesHighToLowAndCount)
{
    uint32_t v = 0x01020304;
    EXPECT_EQ(LibraryVersionText(&v), L":  1.2.3.4");
    uint32_t high = 0xFF00FF80;
    EXPECT_EQ(LibraryVersionText(&high), L":  255.0.255.128");
    EXPECT_EQ(LibraryVersionText(nullptr), L":  ");
    EXPECT_EQ(AdapterCountText(48), L":  48");
    EXPECT_EQ(AdapterCountText(0), L":  0");
}

TEST(IpAdapterCount, CorrectionByVersionAndSettings)
{
    // Every IP device code a library may list (27 kinds), and a library that serves
    // only the handset registrations.
    std::vector<int32_t> all = {211, 241, 270, 271, 299};
    // all is 5 listed codes plus 221 to 230 (10 codes) plus 250 to 261 (12 codes), 27 in all.
    for (int32_t code = 221; code <= 230; ++code)
        all.push_back(code);
    for (int32_t code = 250; code <= 261; ++code)
        all.push_back(code);
    const std::vector<int32_t> handsets = {221, 222, 226, 227};
    // Read as rules, the rows say this. Under 0x01000004 with neither flag, 27 drops to 22, so
    // five codes are taken off; BelleBox set keeps one back (23), OGW set keeps four back (26),
    // and both keep all 27. 0x01010000 corrects the same way. 0x01000003 takes off one code only
    // when BelleBox is clear, and OGW makes no difference. 0x01000002 and 0 take nothing off.
    struct Case {
        uint32_t version;
        bool belleBox, ogw;
        int expectedAll, expectedHandsets;
    } cases[] = {
        {0x01000004, false, false, 22, 4}, {0x01000004, true, false, 23, 4}, {0x01000004, false, true, 26, 4},
        {0x01000004, true, true, 27, 4},   {0x01010000, false, false, 22, 4}, {0x01000003, false, false, 26, 4},
        {0x01000003, true, false, 27, 4},  {0x01000003, false, true, 26, 4},  {0x01000002, false, false, 27, 4},
        {0x00000000, false, false, 27, 4},
    };
    for (const Case &c : cases) {
        // Prints the version in hex so a failing row matches how the table is written.
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " bellebox " << c.belleBox << " ogw " << c.ogw);
        EXPECT_EQ(CorrectedIpAdapterCount(c.version, all, c.belleBox, c.ogw), c.expectedAll);
        EXPECT_EQ(CorrectedIpAdapterCount(c.version, handsets, c.belleBox, c.ogw), c.expectedHandsets)
            << "nothing to take off a library that lists neither the BelleBox nor the gateways";
    }
    // An empty list yields 0, so the correction does not drive the count below zero here.
    EXPECT_EQ(CorrectedIpAdapterCount(0x01000100, {}, false, false), 0);
}

// Builds an NT-platform OsVersion. The defaults are build 7601, "Service Pack 1" and suite 0,
// which the plain 6.1 rows rely on.
OsVersion Nt(uint32_t major, uint32_t minor, bool workstation, uint32_t build = 7601,
             const wchar_t *sp = L"Service Pack 1", uint16_t suite = 0)
{
    OsVersion os;
    os.platform = OsPlatform::NT;
    os.major = major;
    os.minor = minor;
    os.build = build;
    os.servicePack = sp;
    os.workstation = workstation;
    os.suiteMask = suite;
    return os;
}

TEST(OsVersionText, NtRowsByProductType)
{
    // The text is the name, a blank and the edition if there is one, two blanks, then major,
    // two-digit minor, build and trimmed service pack in brackets. An empty service pack leaves a
    // lone blank before "]", and an empty edition adds no blank. The workstation flag splits
    // client from server names. Suite 0x0200 on 5.1 gives Home Edition either way, and 3.10 is
    // still labelled 3.51. 6.4 gets the unknown 6.x label. 5.3 and 11.0 get no name, so the text
    // starts with two blanks.
    struct Case {
        OsVersion os;
        const wchar_t *edition;
        const wchar_t *expected;
    } cases[] = {
        {Nt(6, 1, true), L"Professional", L"Windows 7 Professional  [6.01.7601 Service Pack 1]"},
        {Nt(6, 1, true, 7600, L""), L"Professional", L"Windows 7 Professional  [6.01.7600 ]"},
        {Nt(6, 1, true, 7601, L"  Service Pack 1 "), L"", L"Windows 7  [6.01.7601 Service Pack 1]"},
        {Nt(6, 1, false), L"Enterprise", L"Windows Server 2008 R2 Enterprise  [6.01.7601 Service Pack 1]"},
        {Nt(3, 51, true, 1057, L""), L"", L"Windows NT 3.51  [3.51.1057 ]"},
        {Nt(3, 10, false, 528, L""), L"", L"Windows NT 3.51  [3.10.528 ]"},
        {Nt(4, 0, false, 1381, L"Service Pack 6"), L"", L"Windows NT 4.0  [4.00.1381 Service Pack 6]"},
        {Nt(5, 0, false, 2195, L""), L"", L"Windows 2000  [5.00.2195 ]"},
        {Nt(5, 1, true, 2600, L"Service Pack 3"), L"", L"Windows XP Professional  [5.01.2600 Service Pack 3]"},
        {Nt(5, 1, true, 2600, L"", 0x0200), L"", L"Windows XP Home Edition  [5.01.2600 ]"},
        {Nt(5, 1, false, 2600, L"", 0x0200), L"", L"Windows XP Home Edition  [5.01.2600 ]"},
        {Nt(5, 2, true, 3790, L""), L"", L"Windows XP  [5.02.3790 ]"},
        {Nt(5, 2, false, 3790, L""), L"", L"Windows Server 2003 or 2003 R2  [5.02.3790 ]"},
        {Nt(5, 3, true, 1, L""), L"", L"  [5.03.1 ]"},
        {Nt(6, 0, true, 6002, L""), L"Business", L"Windows Vista Business  [6.00.6002 ]"},
        {Nt(6, 0, false, 6002, L""), L"", L"Windows Server 2008  [6.00.6002 ]"},
        {Nt(6, 2, true, 9200, L""), L"Pro", L"Windows 8 Pro  [6.02.9200 ]"},
        {Nt(6, 2, false, 9200, L""), L"", L"Windows Server 2012  [6.02.9200 ]"},
        {Nt(6, 3, true, 9600, L""), L"Pro N", L"Windows 8.1 Pro N  [6.03.9600 ]"},
        {Nt(6, 3, false, 9600, L""), L"", L"Windows Server 2012 R2  [6.03.9600 ]"},
        {Nt(6, 4, true, 1, L""), L"Pro", L"Windows NT 6.x (unknown)  [6.04.1 ]"},
        {Nt(10, 0, true, 19045, L""), L"Pro", L"Windows 10 Pro  [10.00.19045 ]"},
        {Nt(10, 0, false, 17763, L""), L"", L"Windows Server  [10.00.17763 ]"},
        {Nt(11, 0, true, 22000, L""), L"", L"  [11.00.22000 ]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.expected));
        EXPECT_EQ(OsVersionText(c.os, c.edition), c.expected);
    }
}

TEST(OsVersionText, Windows9xAndWin32s)
{
    auto nine = [](uint32_t minor, uint32_t build, const wchar_t *sp) {
        OsVersion os;
        os.platform = OsPlatform::Windows;
        os.major = 4;
        os.minor = minor;
        os.build = build;
        os.servicePack = sp;
        return os;
    };
    // On this platform the high word of build holds the major and minor shown in brackets, one
    // byte each: 0x1234 gives 18.52, and a bare build gives 0.00. The low word picks the release
    // name among the values tested: 950, 1111, 1212 and 1213, and 1214 for minor 0, and 1998 and
    // 2222 for minor 10. The service pack is trimmed and joined with no blank. The edition
    // argument is not used.
    struct Case {
        OsVersion os;
        const wchar_t *expected;
    } cases[] = {
        {nine(0, 0x04000000 | 950, L""), L"Windows 95  [4.00.950]"},
        {nine(0, 0x04000000 | 1111, L" B "), L"Windows 95 OSR 2  [4.00.1111B]"},
        // The suffix follows the build number whatever the upper bits hold.
        {nine(0, 0x12340000 | 1111, L""), L"Windows 95 OSR 2  [18.52.1111]"},
        {nine(0, 1111, L""), L"Windows 95 OSR 2  [0.00.1111]"},
        {nine(0, 0x04000000 | 1212, L""), L"Windows 95 OSR 2.1  [4.00.1212]"},
        {nine(0, 0x04000000 | 1213, L""), L"Windows 95 OSR 2.1  [4.00.1213]"},
        {nine(0, 0x04000000 | 1214, L"C"), L"Windows 95 OSR 2.5  [4.00.1214C]"},
        {nine(10, 0x040A0000 | 1998, L""), L"Windows 98  [4.10.1998]"},
        {nine(10, 0x040A0000 | 2222, L" A "), L"Windows 98 SE  [4.10.2222A]"},
        {nine(90, 0x045A0000 | 3000, L""), L"Windows Me  [4.90.3000]"},
        {nine(3, 0x04030000 | 1, L""), L"  [4.03.1]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.expected));
        EXPECT_EQ(OsVersionText(c.os, L"ignored"), c.expected);
    }
    OsVersion w32s;
    w32s.platform = OsPlatform::Win32s;
    w32s.major = 3;
    w32s.minor = 1;
    w32s.build = 0;
    // Win32s has its own pattern, with one blank before the bracket and no service pack part.
    EXPECT_EQ(OsVersionText(w32s, L""), L"Win32s on Windows3.1 [3.01.0]");
    // Among these calls, NeedsEditionName is true only for the NT 6.0 and 10.0 cases, the server
    // one included. It is false for 5.1 and for Win32s.
    EXPECT_FALSE(NeedsEditionName(w32s));
    EXPECT_FALSE(NeedsEditionName(Nt(5, 1, true)));
    EXPECT_TRUE(NeedsEditionName(Nt(6, 0, true)));
    EXPECT_TRUE(NeedsEditionName(Nt(10, 0, false)));
}

TEST(EditionName, NumbersPerVersion)
{
    // The same product-type number maps to different names per major.minor. For example, 48 is
    // empty on 6.0, Professional on 6.1 and Pro on 6.2, and 6 is Business on 6.0 but empty on 6.1.
    // Unlisted numbers, 0, and versions 5.1, 6.4 and 11.0 give an empty name.
    struct Case {
        uint32_t major, minor, type;
        const wchar_t *expected;
    } cases[] = {
        {6, 0, 1, L"Ultimate"},       {6, 0, 6, L"Business"},     {6, 0, 16, L"Business N"},
        {6, 0, 47, L"Starter N"},     {6, 0, 48, L""},            {6, 1, 48, L"Professional"},
        {6, 1, 49, L"Professional N"}, {6, 1, 6, L""},            {6, 1, 3, L"Home Premium"},
        {6, 2, 48, L"Pro"},           {6, 3, 49, L"Pro N"},       {6, 3, 27, L"Enterprise N"},
        {6, 2, 1, L""},               {6, 4, 48, L""},            {10, 0, 2, L"Home"},
        {10, 0, 3, L"Home"},          {10, 0, 5, L"Home N"},      {10, 0, 26, L"Home N"},
        {10, 0, 121, L"Education"},   {10, 0, 122, L"Education N"}, {10, 0, 1, L""},
        {10, 0, 0, L""},              {5, 1, 48, L""},            {11, 0, 48, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " type " << c.type);
        EXPECT_EQ(EditionName(c.major, c.minor, c.type), c.expected);
    }
}

TEST(Memory, TextsBarAndPercent)
{
    // Bytes are rounded to KB half away from zero: 1536 is 1.5 KB and shows 2, 999*1024+512 shows
    // 1,000, and 1535 shows 1. The bar uses the same KB values. The percent is taken from the
    // bytes, not the rounded KB, to one decimal. So 1535 of 1024 is 149.9 %, 1536 of 1023488 is
    // about 0.15 % and shows 0.2, 123456789 of 987654321 is 12.49999 % and shows 12.5, and 0 of 0
    // gives 0.0.
    struct Case {
        uint64_t avail, total;
        const wchar_t *text;
        int64_t barPos, barMax;
        const wchar_t *percent;
    } cases[] = {
        {2048ull * 1024 * 1024, 4096ull * 1024 * 1024, L"利用可能なメモリ:  2,097,152 / 4,194,304 (KB)", 2097152,
         4194304, L"[50.0 %]"},
        // 512 bytes are half a KB: up, away from zero; 511 bytes stay down.
        {1536, 999 * 1024 + 512, L"利用可能なメモリ:  2 / 1,000 (KB)", 2, 1000, L"[0.2 %]"},
        {1024 + 511, 1024, L"利用可能なメモリ:  1 / 1 (KB)", 1, 1, L"[149.9 %]"},
        {0, 0, L"利用可能なメモリ:  0 / 0 (KB)", 0, 0, L"[0.0 %]"},
        {999 * 1024, 1000 * 1024, L"利用可能なメモリ:  999 / 1,000 (KB)", 999, 1000, L"[99.9 %]"},
        // 1/8 is 12.5 % exactly; 1/16 is 6.25 %: the half rounds up.
        {1024, 8 * 1024, L"利用可能なメモリ:  1 / 8 (KB)", 1, 8, L"[12.5 %]"},
        {1024, 16 * 1024, L"利用可能なメモリ:  1 / 16 (KB)", 1, 16, L"[6.3 %]"},
        {3 * 1024, 80 * 1024, L"利用可能なメモリ:  3 / 80 (KB)", 3, 80, L"[3.8 %]"},
        {123456789ull * 1024, 987654321ull * 1024, L"利用可能なメモリ:  123,456,789 / 987,654,321 (KB)", 123456789,
         987654321, L"[12.5 %]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.avail << " of " << c.total);
        EXPECT_EQ(MemoryText(c.avail, c.total, L','), c.text);
        MemoryBar bar = MemoryBarRange(c.avail, c.total);
        EXPECT_EQ(bar.position, c.barPos);
        EXPECT_EQ(bar.max, c.barMax);
        EXPECT_EQ(MemoryPercentText(c.avail, c.total), c.percent);
    }
}

TEST(Memory, ThousandsSeparatorFromTheLocale)
{
    // FormatThousands rounds to a whole number half away from zero before grouping, so 999.5
    // becomes 1,000 and 0.49 becomes 0. It puts the given separator every three digits.
    EXPECT_EQ(FormatThousands(1234567.0, L'.'), L"1.234.567");
    EXPECT_EQ(FormatThousands(999.5, L','), L"1,000");
    EXPECT_EQ(FormatThousands(100000.0, L','), L"100,000");
    EXPECT_EQ(FormatThousands(0.49, L','), L"0");
}

TEST(Memory, ThousandsOfValuesThatRoundToZeroHaveNoSign)
{
    // -0.0, a denormal negative, and values just above -0.5 all round to zero and must print with
    // no minus sign. Exactly -0.5 rounds away from zero to -1.
    for (double value : {-0.0, -0.49, -1e-309, -0.5 + 1e-12}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FormatThousands(value, L','), L"0");
    }
    EXPECT_EQ(FormatThousands(-0.5, L','), L"-1");
    EXPECT_EQ(FormatThousands(-1234.5, L','), L"-1,235");
}

TEST(Memory, ThousandsOfTheLargestValuesKeepEveryDigit)
{
    // 1e300 prints as 301 digits, with 100 separators.
    const std::wstring text = FormatThousands(1e300, L',');
    ASSERT_EQ(text.size(), 401u);
    EXPECT_EQ(text.substr(0, 6), L"1,000,");
    // The largest double has 309 integer digits. That is 103 groups of three with 102 separators,
    // plus one character for the minus sign.
    EXPECT_EQ(FormatThousands(-1.7976931348623157e308, L',').size(), 1u + 309 + 102);
}

} // namespace

namespace {

TEST(SupportContact, NoneConfiguredSaysSoAndLinksNothing)
{
    // An empty configured site gives the fixed notice, no link and an empty product page.
    const SupportContact none = SupportContactOf(L"");
    EXPECT_EQ(none.text, L"サポート窓口は設定されていません");
    EXPECT_FALSE(none.link);
    EXPECT_TRUE(none.productPage.empty());
}

TEST(SupportContact, AConfiguredSiteIsTheLinkAndLeadsToTheProductPage)
{
    // The configured text is shown and linked as given. The product page appends a fixed path,
    // adding a slash first only when the site lacks a trailing one, as the third row shows.
    struct Case {
        const wchar_t *configured, *productPage;
    } cases[] = {
        {L"https://support.kovato.co.jp/", L"https://support.kovato.co.jp/products/ferola19/"},
        {L"http://kovato.jp/torikamo/", L"http://kovato.jp/torikamo/products/ferola19/"},
        {L"https://kovato.jp", L"https://kovato.jp/products/ferola19/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.configured));
        const SupportContact contact = SupportContactOf(c.configured);
        EXPECT_EQ(contact.text, c.configured);
        EXPECT_TRUE(contact.link);
        EXPECT_EQ(contact.productPage, c.productPage);
    }
}

} // namespace
