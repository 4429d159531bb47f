/*
 * Gives the form's controls tooltips from one tooltip window owned by the form, with its delays
 * taken from the application object. Set may be called again for the same control: the earlier
 * tool is removed before the new text is added.
 */
#include "hints.h"

#include <commctrl.h>

#include "app.h"

namespace lintest {

THints::THints(HWND owner, const TApplication &app)
    : tips_(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), nullptr))
{
    // Without a tooltip window, no delays are set and Set returns at once.
    if (!tips_)
        return;
    SendMessageW(tips_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(app.HintPause, 0));
    SendMessageW(tips_, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(app.HintShortPause, 0));
    SendMessageW(tips_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(app.HintHidePause, 0));
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600); // hints with "\r\n" break there
}

THints::~THints()
{
    if (tips_)
        DestroyWindow(tips_);
}

void THints::Set(HWND control, const std::wstring &text)
{
    if (!tips_ || !control)
        return;
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    // TTF_IDISHWND makes the control's handle both the tool's id and its area. TTF_SUBCLASS lets
    // the tooltip watch the control's mouse messages itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = GetParent(control);
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    std::wstring copy = text;
    ti.lpszText = &copy[0];
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

} // namespace lintest
