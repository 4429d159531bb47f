// TVersionInfo: the version information dialog "バージョン情報", opened from the main
// window's menu "バージョン情報(&A)". So far an empty frame with "OK"; the versions of
// the tool and the libraries come with the dialog's own work.
#ifndef LINTEST_VER_INFO_H
#define LINTEST_VER_INFO_H

#include <windows.h>

namespace lintest {

struct TToolContext;

// Shows the dialog modally over owner.
void ShowVersionInfo(TToolContext &ctx, HWND owner);

} // namespace lintest

#endif
