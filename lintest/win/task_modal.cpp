#include "task_modal.h"

namespace lintest {

namespace {

BOOL CALLBACK DisableOne(HWND wnd, LPARAM param)
{
    if (IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        reinterpret_cast<std::vector<HWND> *>(param)->push_back(wnd);
        EnableWindow(wnd, FALSE);
    }
    return TRUE;
}

} // namespace

TaskModalScope::TaskModalScope() : active_(GetActiveWindow())
{
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled_));
    focus_ = GetFocus();
}

TaskModalScope::~TaskModalScope()
{
    for (HWND wnd : disabled_)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
    if (active_ && IsWindow(active_))
        SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_))
        SetFocus(focus_);
}

} // namespace lintest
