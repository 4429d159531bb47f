#include "ver_info.h"

#include "app.h"
#include "controls.h"

namespace lintest {

namespace {

const wchar_t kClass[] = L"TVersionInfo";
constexpr int kClientWidth = 360, kClientHeight = 120;

LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndModal(wnd, IDOK);
        return 0;
    case WM_CLOSE:
        EndModal(wnd, IDCANCEL);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

} // namespace

void ShowVersionInfo(TToolContext &, HWND owner)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, exStyle = WS_EX_DLGMODALFRAME;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND dialog = CreateWindowExW(exStyle, kClass, L"バージョン情報", style, 0, 0, r.right - r.left,
                                  r.bottom - r.top, owner, nullptr, instance, nullptr);
    if (!dialog)
        return;
    TFont font(12);
    CreateButton(dialog, IDOK, L"OK", kClientWidth - 92, kClientHeight - 37, 76, 25, font.Handle(),
                 BS_DEFPUSHBUTTON);
    PlaceDialog(dialog, owner);
    ShowModal(dialog);
}

} // namespace lintest
