// TSetIPPBXDetail: the IP line detail settings dialog "詳細設定", opened by the main
// window's "詳細設定(&D)" for the chosen optical device. It records in `record` that
// detail settings were saved for `kind` (DetailDone, DetailDevice).
//
// So far the dialog is an empty frame (caption and "キャンセル"); its pages, checks and
// "Telport3ip.ini" come with the dialog's own work.
#ifndef LINTEST_SET_IPPBX_H
#define LINTEST_SET_IPPBX_H

#include <windows.h>

#include <cstdint>
#include <string>

namespace lintest {

struct TToolContext;
struct TDetailRecord;

// Shows the dialog modally over owner; returns IDOK after a save, IDCANCEL otherwise.
int ShowSetIPPBXDetail(TToolContext &ctx, HWND owner, const std::wstring &kindName, int32_t kind,
                       TDetailRecord &record);

} // namespace lintest

#endif
