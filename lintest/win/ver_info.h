// TVersionInfo: the version information dialog "バージョン情報", opened from the main
// window's menu "バージョン情報(&A)". Shows the tool's name and version, the maker's
// copyright and web site, both device libraries' versions and device counts (through
// short-lived bindings of its own), the system and the available memory, refreshed
// once a second. Clicking the address or the icon hands a page to the browser. Its
// help context is 999 (the guide's first page). The texts come from version_info.h.
#ifndef LINTEST_VER_INFO_H
#define LINTEST_VER_INFO_H

#include <windows.h>

#include <string>

namespace lintest {

struct TToolContext;

// Controls of the dialog that show something, by id (the dialog's class is
// "TVersionInfo").
namespace verinfo {
enum TVersionInfoControlId {
    idimgIcon = 100,
    idlblTitle,
    idlblCopyright,
    idlblURL,
    idlblTelportVersion,
    idlblSupportAdapters,
    idlblTelportIPVersion,
    idlblIPSupportAdapters,
    idlblOSVersion,
    idlblMemoryAvailable,
    idpgbarMemoryAvailable,
    idlblMemoryAvailablePer,
};
} // namespace verinfo

// The support contact of this build: the maker's web site (the build setting
// TP_SUPPORT_CONTACT, ending in "/"), empty when none is configured.
extern const wchar_t kSupportContact[];
// The browser hand-off's command line for an address: the system's rundll32.exe with
// url.dll's protocol handler.
std::wstring BrowserCommandLine(const std::wstring &url);

// Shows the dialog modally, owned by owner, centred on the screen.
// supportContact: the build's, or another for the tests.
void ShowVersionInfo(TToolContext &ctx, HWND owner, const std::wstring &supportContact = kSupportContact);

} // namespace lintest

#endif
