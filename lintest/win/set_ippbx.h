// TSetIPPBXDetail: the IP line detail settings dialog "詳細設定", opened by the main
// window's "詳細設定(&D)" for the chosen optical device. It shows the page of boxes
// that the device code asks for, checks what was typed, writes "Telport3ip.ini" in
// the settings folder and, after a completed save, records in `record` that detail
// settings exist for `kind` (DetailDone, DetailDevice). Decisions and texts live in
// core/ip_detail.*; this file only moves values between the controls and the state.
#ifndef LINTEST_SET_IPPBX_H
#define LINTEST_SET_IPPBX_H

#include <windows.h>

#include <cstdint>
#include <string>

namespace lintest {

struct TToolContext;
struct TDetailRecord; // DetailDone, DetailDevice of the main window (ip_detail.h)

// Control ids, so the window's tests find the boxes. The shown page's boxes take
// idPageBox + 0..3 in their tab order (core/ip_detail.h, PageInfo).
enum : int {
    idedtKind = 100,
    idedtHost = 101,
    idPageBox = 110,
    idbtnSet = 120,
    idbtnCancel = IDCANCEL, // Escape presses it
};
extern const wchar_t kSetIPPBXDetailClass[]; // "TSetIPPBXDetail"

// Creates the dialog owned by owner, places it over owner inside the work area, and
// shows it modally; "Telport3ip.ini" is the one in ctx's settings folder. Returns
// IDOK after a completed save (record then names kind), IDCANCEL otherwise.
int ShowSetIPPBXDetail(TToolContext &ctx, HWND owner, const std::wstring &kindName, int32_t kind,
                       TDetailRecord &record);

} // namespace lintest

#endif
