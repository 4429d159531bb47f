// What the version dialog shows, as plain functions: the title with the tool's own
// version, the library versions and counts, the operating-system line and the memory
// line. The dialog gathers the raw numbers from the system and only shows these texts.
#ifndef LINTEST_VERSION_INFO_H
#define LINTEST_VERSION_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace lintest {

// The fixed file version of a version resource: two 32-bit words, major.minor in the
// most significant one, release.build in the least significant one.
struct FileVersion {
    uint32_t ms = 0;
    uint32_t ls = 0;
};

// "トリカモ 接続テストツール", two blanks and "Version a.b.c" (or "Version a.b" when the
// third number is 0); the tool's name alone when there is no version resource.
std::wstring VersionTitle(const FileVersion *version);

// A library version (one byte each from the high byte down) as ":  a.b.c.d"; a
// binding that failed has no version and reads ":  " alone.
std::wstring LibraryVersionText(const uint32_t *version);
std::wstring AdapterCountText(int count); // ":  n"

// The IP-line library's kinds count brought to what the main window offers, from the
// type codes of its kinds: above 1.0.0.3 the BelleBox (241) and the four gateway
// devices (256 to 259) are left out while their settings are off; 1.0.0.3 itself only
// knows the BelleBox; older ones are not corrected. Only kinds the library lists are
// taken off, so a library without those devices keeps its own count (never below 0).
int CorrectedIpAdapterCount(uint32_t version, const std::vector<int32_t> &codes, bool useBelleBox, bool useOGW);

// The system version as the extended version query reports it.
enum class OsPlatform : uint32_t { Win32s = 0, Windows = 1, NT = 2 };
struct OsVersion {
    OsPlatform platform = OsPlatform::NT;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;          // on Windows 95/98/Me: version in the upper 16 bits
    std::wstring servicePack;    // as reported, blanks not yet trimmed
    bool workstation = true;     // product type of the extended record
    uint16_t suiteMask = 0;
};

// True for NT systems of major version 6 or more: only they carry an edition name.
bool NeedsEditionName(const OsVersion &os);
// The edition by version and the product type number that GetProductInfo returns;
// empty for numbers and versions outside the table.
std::wstring EditionName(uint32_t major, uint32_t minor, uint32_t productType);
// The name of the system without version numbers (may be empty).
std::wstring OsName(const OsVersion &os, const std::wstring &edition);
// The whole operating-system line of the dialog.
std::wstring OsVersionText(const OsVersion &os, const std::wstring &edition);

// The memory line: "利用可能なメモリ:  a / t (KB)" with thousands separators.
std::wstring MemoryText(uint64_t availableBytes, uint64_t totalBytes, wchar_t thousandsSeparator);
// The progress bar in KB, brought to the nearest integer (halves away from zero).
struct MemoryBar {
    int64_t max = 0;
    int64_t position = 0;
};
MemoryBar MemoryBarRange(uint64_t availableBytes, uint64_t totalBytes);
// "[p %]" with one decimal, halves away from zero; "[0.0 %]" when the total is 0.
std::wstring MemoryPercentText(uint64_t availableBytes, uint64_t totalBytes);

// The support contact as the build configures it: the maker's web site address (ending
// in "/"), or empty when there is none. The dialog's address line shows the address as
// a link, or, without one, says that no contact is configured and is plain text; the
// icon opens the product page (the site, "products/", the product code "ferola19",
// "/"), and nothing without an address.
struct SupportContact {
    std::wstring text;
    bool link = false;
    std::wstring productPage; // empty: the icon opens nothing
};
extern const wchar_t kNoSupportContact[]; // "サポート窓口は設定されていません"
SupportContact SupportContactOf(const std::wstring &configured);

// A number without decimals, halves away from zero, with thousands separators.
std::wstring FormatThousands(double value, wchar_t separator);

} // namespace lintest

#endif
