/*
 * Formats the version dialog's texts from raw numbers: the tool and library versions, adapter
 * counts, the operating-system line and the memory figures. Printf wraps vswprintf into a wstring,
 * RoundHalfAway supplies the rounding the number texts share, and WithEdition appends an optional
 * edition. OsName and OsVersionText take the edition text as an argument; EditionName looks one up
 * and NeedsEditionName tells whether one applies. The memory functions take bytes and show KB.
 */
#include "version_info.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "sjis.h"
#include "texts.h"

namespace lintest {

namespace {

std::wstring Printf(const wchar_t *format, ...)
{
    // Room for the longest text made here: a double's 309 integer digits.
    wchar_t buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
    va_end(args);
    // A negative return, from an encoding error or output that did not fit, yields an empty text
    // rather than a truncated one.
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(n));
}

// Halves away from zero, as the dialog's number formats round.
double RoundHalfAway(double value)
{
    // Example: 2.5 gives 3 and -2.5 gives -3, where floor(x + 0.5) alone would give -2.
    return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

std::wstring WithEdition(const wchar_t *name, const std::wstring &edition)
{
    return edition.empty() ? std::wstring(name) : std::wstring(name) + L" " + edition;
}

} // namespace

const wchar_t kNoSupportContact[] = L"サポート窓口は設定されていません";

SupportContact SupportContactOf(const std::wstring &configured)
{
    SupportContact contact;
    if (configured.empty()) {
        contact.text = kNoSupportContact;
        return contact;
    }
    contact.text = configured;
    contact.link = true;
    // A slash is added only when the address lacks one, so both forms yield a single slash before
    // the product path.
    contact.productPage = configured + (configured.back() == L'/' ? L"" : L"/") + L"products/ferola19/";
    return contact;
}

std::wstring VersionTitle(const FileVersion *version)
{
    std::wstring title = kToolCaption;
    if (!version)
        return title;
    // ms holds major in its high half and minor in its low half. Only the release is taken from
    // ls, so the build number never appears. Example: ms 0x00020005 with ls 0x00010000 gives
    // Version 2.5.1, and with ls 0 gives Version 2.5.
    unsigned a = version->ms >> 16, b = version->ms & 0xFFFF, c = version->ls >> 16;
    title += L"  ";
    title += c != 0 ? Printf(L"Version %u.%u.%u", a, b, c) : Printf(L"Version %u.%u", a, b);
    return title;
}

std::wstring LibraryVersionText(const uint32_t *version)
{
    if (!version)
        return L":  ";
    uint32_t v = *version;
    return Printf(L":  %u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::wstring AdapterCountText(int count) { return Printf(L":  %d", count); }

int CorrectedIpAdapterCount(uint32_t version, const std::vector<int32_t> &codes, bool useBelleBox, bool useOGW)
{
    // Note >= here against > on the next line. With version 0x01000004, both settings off and
    // codes {221, 241, 256}, both codes 241 and 256 are dropped and the count is 1.
    const bool belleBoxOut = version >= 0x01000003u && !useBelleBox;
    const bool gatewaysOut = version > 0x01000003u && !useOGW;
    int count = 0;
    for (const int32_t code : codes)
        if (!(belleBoxOut && code == 241) && !(gatewaysOut && code >= 256 && code <= 259))
            ++count;
    return count;
}

bool NeedsEditionName(const OsVersion &os) { return os.platform == OsPlatform::NT && os.major >= 6; }

std::wstring EditionName(uint32_t major, uint32_t minor, uint32_t productType)
{
    struct Row {
        uint32_t type;
        const wchar_t *name;
    };
    static const Row vista[] = {{1, L"Ultimate"},       {2, L"Home Basic"},     {3, L"Home Premium"},
                                {4, L"Enterprise"},     {5, L"Home Basic N"},   {6, L"Business"},
                                {11, L"Starter"},       {16, L"Business N"},    {26, L"Home Premium N"},
                                {27, L"Enterprise N"},  {28, L"Ultimate N"},    {47, L"Starter N"}};
    static const Row seven[] = {{1, L"Ultimate"},      {2, L"Home Basic"},   {3, L"Home Premium"},
                                {4, L"Enterprise"},    {5, L"Home Basic N"}, {11, L"Starter"},
                                {26, L"Home Premium N"}, {27, L"Enterprise N"}, {28, L"Ultimate N"},
                                {47, L"Starter N"},    {48, L"Professional"}, {49, L"Professional N"}};
    static const Row eight[] = {{4, L"Enterprise"}, {27, L"Enterprise N"}, {48, L"Pro"}, {49, L"Pro N"}};
    static const Row ten[] = {{2, L"Home"},        {3, L"Home"},          {4, L"Enterprise"}, {5, L"Home N"},
                              {26, L"Home N"},     {27, L"Enterprise N"}, {48, L"Pro"},       {49, L"Pro N"},
                              {121, L"Education"}, {122, L"Education N"}};
    const Row *rows = nullptr;
    std::size_t n = 0;
    // Versions 6.2 and 6.3 share one table. Any other version leaves n at 0, so the loop finds
    // nothing and the result is empty.
    if (major == 6 && minor == 0) {
        rows = vista, n = sizeof vista / sizeof vista[0];
    } else if (major == 6 && minor == 1) {
        rows = seven, n = sizeof seven / sizeof seven[0];
    } else if (major == 6 && (minor == 2 || minor == 3)) {
        rows = eight, n = sizeof eight / sizeof eight[0];
    } else if (major == 10) {
        rows = ten, n = sizeof ten / sizeof ten[0];
    }
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].type == productType)
            return rows[i].name;
    return std::wstring();
}

std::wstring OsName(const OsVersion &os, const std::wstring &edition)
{
    switch (os.platform) {
    case OsPlatform::Win32s:
        return L"Win32s on Windows3.1";
    case OsPlatform::Windows: {
        // On the 95/98/Me line only the low 16 bits of the build tell the releases apart; the
        // upper bits hold the version.
        uint32_t build = os.build & 0xFFFF;
        switch (os.minor) {
        case 0:
            if (build == 1111)
                return L"Windows 95 OSR 2";
            if (build == 1212 || build == 1213)
                return L"Windows 95 OSR 2.1";
            if (build == 1214)
                return L"Windows 95 OSR 2.5";
            return L"Windows 95";
        case 10:
            return build == 2222 ? L"Windows 98 SE" : L"Windows 98";
        case 90:
            return L"Windows Me";
        default:
            return std::wstring();
        }
    }
    case OsPlatform::NT:
        break;
    }
    bool ws = os.workstation;
    switch (os.major) {
    case 3:
        return L"Windows NT 3.51";
    case 4:
        return L"Windows NT 4.0";
    case 5:
        if (os.minor == 0)
            return L"Windows 2000";
        if (os.minor == 1)
            return (os.suiteMask & 0x0200) ? L"Windows XP Home Edition" : L"Windows XP Professional";
        if (os.minor == 2)
            return ws ? L"Windows XP" : L"Windows Server 2003 or 2003 R2";
        return std::wstring();
    case 6:
        switch (os.minor) {
        case 0:
            return WithEdition(ws ? L"Windows Vista" : L"Windows Server 2008", edition);
        case 1:
            return WithEdition(ws ? L"Windows 7" : L"Windows Server 2008 R2", edition);
        case 2:
            return WithEdition(ws ? L"Windows 8" : L"Windows Server 2012", edition);
        case 3:
            return WithEdition(ws ? L"Windows 8.1" : L"Windows Server 2012 R2", edition);
        default:
            return L"Windows NT 6.x (unknown)";
        }
    case 10:
        return WithEdition(ws ? L"Windows 10" : L"Windows Server", edition);
    default:
        return std::wstring();
    }
}

std::wstring OsVersionText(const OsVersion &os, const std::wstring &edition)
{
    std::wstring name = OsName(os, edition);
    std::wstring sp = sjis_ini::TrimBlanks(os.servicePack);
    switch (os.platform) {
    case OsPlatform::Win32s:
        return Printf(L"%ls [%u.%.2u.%u]", name.c_str(), os.major, os.minor, os.build);
    case OsPlatform::Windows:
        // For this line, the shown major, minor and build come from the build word itself: its top
        // byte, its next byte and its low 16 bits. The service pack follows with no blank between.
        return Printf(L"%ls  [%u.%.2u.%u%ls]", name.c_str(), os.build >> 24, (os.build >> 16) & 0xFF,
                      os.build & 0xFFFF, sp.c_str());
    case OsPlatform::NT:
        break;
    }
    return Printf(L"%ls  [%u.%.2u.%u %ls]", name.c_str(), os.major, os.minor, os.build, sp.c_str());
}

std::wstring FormatThousands(double value, wchar_t separator)
{
    double rounded = RoundHalfAway(value);
    // A small negative value rounds to minus zero, which prints as "-0".
    if (rounded == 0)
        rounded = 0;
    // Equality with 0 also holds for -0.0, so the assignment above stores +0. A value such as -0.3
    // therefore prints as "0", with no sign.
    bool negative = rounded < 0;
    std::wstring digits = Printf(L"%.0f", negative ? -rounded : rounded);
    std::wstring out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three. For
        // 1234567 the separators fall before 2 and 5, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return negative ? L"-" + out : out;
}

std::wstring MemoryText(uint64_t availableBytes, uint64_t totalBytes, wchar_t thousandsSeparator)
{
    // Bytes are divided by 1024.0 so that the KB figures round half away instead of truncating;
    // for example, 1536 bytes shows as 2.
    return L"利用可能なメモリ:  " + FormatThousands(availableBytes / 1024.0, thousandsSeparator) + L" / " +
           FormatThousands(totalBytes / 1024.0, thousandsSeparator) + L" (KB)";
}

MemoryBar MemoryBarRange(uint64_t availableBytes, uint64_t totalBytes)
{
    MemoryBar bar;
    bar.max = static_cast<int64_t>(RoundHalfAway(totalBytes / 1024.0));
    bar.position = static_cast<int64_t>(RoundHalfAway(availableBytes / 1024.0));
    return bar;
}

std::wstring MemoryPercentText(uint64_t availableBytes, uint64_t totalBytes)
{
    // One decimal, halves away from zero: work in tenths of a percent, computed in one
    // division so that exact halves (1/16 is 62.5 tenths) stay exact.
    double tenths = totalBytes == 0 ? 0.0 : RoundHalfAway(static_cast<double>(availableBytes) * 1000.0 / totalBytes);
    // After rounding, the tenths are whole, so dividing by 10 and printing one decimal shows them
    // as they are: 63 tenths becomes "[6.3 %]".
    return L"[" + Printf(L"%.1f", tenths / 10.0) + L" %]";
}

} // namespace lintest
