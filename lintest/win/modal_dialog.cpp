#include "modal_dialog.h"

#include <commctrl.h>

#include <optional>
#include <vector>

#include "placement.h"
#include "task_modal.h"

namespace lintest {

namespace {

const wchar_t kModalProp[] = L"Lintest.Modal";

struct ModalState {
    bool done = false;
    int result = IDCANCEL;
};

// The system turns F1 into WM_HELP for the focused control, which passes it up to the
// dialog; the dialog asks its owner with its own context. This is the only road of a
// key press to a help request (the key itself is not handled besides).
LRESULT CALLBACK DialogHelpProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (msg == WM_HELP) {
        SendHelpRequest(wnd);
        return TRUE;
    }
    return DefSubclassProc(wnd, msg, wParam, lParam);
}

} // namespace

int ShowModal(HWND dialog)
{
    ModalState state;
    SetPropW(dialog, kModalProp, &state);
    SetWindowSubclass(dialog, DialogHelpProc, 0, 0);
    const std::vector<HWND> disabled = DisableThreadWindows(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    MSG msg;
    while (!state.done && IsWindow(dialog)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // hand the quit on to the outer loop
            break;
        }
        if (got == -1)
            break;
        if (IsDialogMessageW(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner is enabled before the dialog goes, so the activation returns to it.
    EnableWindows(disabled);
    if (IsWindow(dialog)) {
        RemovePropW(dialog, kModalProp);
        RemoveWindowSubclass(dialog, DialogHelpProc, 0);
        DestroyWindow(dialog);
    }
    return state.result;
}

void SendHelpRequest(HWND dialog)
{
    HELPINFO info = {};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = dialog;
    info.dwContextId = GetWindowContextHelpId(dialog);
    GetCursorPos(&info.MousePos);
    if (HWND owner = GetWindow(dialog, GW_OWNER))
        SendMessageW(owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

void EndModal(HWND dialog, int result)
{
    if (auto *state = reinterpret_cast<ModalState *>(GetPropW(dialog, kModalProp))) {
        state->result = result;
        state->done = true;
        PostMessageW(dialog, WM_NULL, 0, 0); // wakes the loop
    }
}

void PlaceDialog(HWND dialog, HWND parent)
{
    RECT area = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT d;
    GetWindowRect(dialog, &d);
    const long w = d.right - d.left, h = d.bottom - d.top;
    std::optional<ScreenRect> parentRect;
    RECT p;
    if (parent && GetWindowRect(parent, &p))
        parentRect = ScreenRect{p.left, p.top, p.right, p.bottom};
    const ScreenPoint at = DialogPosition({area.left, area.top, area.right, area.bottom}, parentRect, w, h);
    SetWindowPos(dialog, nullptr, static_cast<int>(at.X), static_cast<int>(at.Y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace lintest
