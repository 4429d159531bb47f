#include "message_box.h"


#include "app.h"
#include "placement.h"
#include "task_modal.h"
#include "text_convert.h"
#include "texts.h"

namespace lintest {

namespace {

// Boxes are shown one at a time on the main thread; the hook reads these.
int g_mode = 0;
long g_x = 0, g_y = 0;
ScreenRect g_ownerRect = {0, 0, 0, 0};
HHOOK g_hook = nullptr;

void RemoveHook()
{
    if (g_hook) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
}

// Moves the box the moment it is about to become active, then removes itself.
// Every other event is ignored and not passed on.
LRESULT CALLBACK PlaceBoxHook(int code, WPARAM wParam, LPARAM)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        RECT r;
        if (GetWindowRect(box, &r)) {
            const ScreenRect boxRect{r.left, r.top, r.right, r.bottom};
            if (auto p = BoxPosition(g_mode, g_ownerRect, boxRect, g_x, g_y))
                SetWindowPos(box, nullptr, static_cast<int>(p->X), static_cast<int>(p->Y), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RemoveHook();
    }
    return 0;
}

// Brings the application window forward when a box is done.
struct ForegroundOnExit {
    HWND app;
    ~ForegroundOnExit()
    {
        if (app)
            ForceForeground(app);
    }
};

// Undoes what a box changed, also when showing it failed: the hook goes first, then
// the other windows are enabled and the active window and focus restored, and last
// the application comes to the foreground (members end in reverse order).
class WindowStateGuard {
public:
    explicit WindowStateGuard(HWND app) : foreground_{app} {}
    ~WindowStateGuard() { RemoveHook(); }
    WindowStateGuard(const WindowStateGuard &) = delete;
    WindowStateGuard &operator=(const WindowStateGuard &) = delete;

private:
    ForegroundOnExit foreground_;
    TaskModalScope modal_;
};

} // namespace

int CenteredMessageBox(TApplication &app, HWND owner, const std::wstring &text, const std::wstring &caption,
                       UINT flags, int mode, int x, int y)
{
    g_mode = mode;
    g_x = x;
    g_y = y;
    if (mode == kBoxCentreOverOwner) {
        RECT r = {0, 0, 0, 0};
        GetWindowRect(owner, &r);
        g_ownerRect = {r.left, r.top, r.right, r.bottom};
    }
    if (mode != kBoxSystemPlaced) {
        RemoveHook();
        g_hook = SetWindowsHookExW(WH_CBT, PlaceBoxHook, nullptr, GetCurrentThreadId());
    }
    if (IsWin9x) {
        const int result = app.ShowMessageBox(text, caption, flags);
        RemoveHook();
        return result;
    }
    // The tool's reading order is always left to right, so MB_RTLREADING is never added.
    WindowStateGuard restore(app.Handle);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

int CenteredMessageBox(TApplication &app, HWND owner, const char *text, const char *caption, UINT flags, int mode,
                       int x, int y)
{
    return CenteredMessageBox(app, owner, FromSjis(text ? text : ""), FromSjis(caption ? caption : ""), flags, mode, x,
                              y);
}

int AppMessageBox(TApplication &app, const std::wstring &text, UINT flags)
{
    return app.ShowMessageBox(text, kToolCaption, flags);
}

void ForceForeground(HWND window)
{
    const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
    const bool attach = foregroundThread && windowThread && foregroundThread != windowThread;
    if (attach)
        AttachThreadInput(windowThread, foregroundThread, TRUE);
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    SetForegroundWindow(window);
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(timeout)),
                          0);
    if (attach)
        AttachThreadInput(windowThread, foregroundThread, FALSE);
}

} // namespace lintest
