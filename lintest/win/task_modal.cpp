/*
 * Makes the tool's other windows unusable while a modal box is up: the calling thread's visible,
 * enabled windows are disabled and remembered, and later only those are enabled again, so windows
 * disabled for other reasons stay disabled.
 */
#include "task_modal.h"

namespace lintest {

namespace {

struct DisableRequest {
    HWND except;
    std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOne(HWND wnd, LPARAM param)
{
    auto *request = reinterpret_cast<DisableRequest *>(param);
    if (wnd != request->except && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        request->disabled.push_back(wnd);
        EnableWindow(wnd, FALSE);
    }
    return TRUE;
}

} // namespace

std::vector<HWND> DisableThreadWindows(HWND except)
{
    DisableRequest request{except, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&request));
    return request.disabled;
}

void EnableWindows(const std::vector<HWND> &windows)
{
    // IsWindow skips windows destroyed while they were disabled.
    for (HWND wnd : windows)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
}

TaskModalScope::TaskModalScope() : active_(GetActiveWindow()), disabled_(DisableThreadWindows())
{
    focus_ = GetFocus();
}

// Undoes the constructor: enables the remembered windows, then restores activation and focus where
// their windows still exist.
TaskModalScope::~TaskModalScope()
{
    EnableWindows(disabled_);
    if (active_ && IsWindow(active_))
        SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_))
        SetFocus(focus_);
}

} // namespace lintest
