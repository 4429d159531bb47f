#include "set_ippbx.h"

#include "app.h"
#include "controls.h"
#include "main_form.h"

namespace lintest {

namespace {

const wchar_t kClass[] = L"TSetIPPBXDetail";
constexpr int kClientWidth = 420, kClientHeight = 120;
constexpr int idbtnCancel = IDCANCEL;

struct TSetIPPBXDetailState {
    TToolContext *Ctx = nullptr;
    std::wstring FKindName;
    int32_t FKind = 0;
    TDetailRecord *Record = nullptr;
    TFont Font{12};
};

LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto *state = reinterpret_cast<TSetIPPBXDetailState *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(wnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == idbtnCancel)
            EndModal(wnd, IDCANCEL);
        return 0;
    case WM_CLOSE:
        EndModal(wnd, IDCANCEL);
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    (void)state;
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

} // namespace

int ShowSetIPPBXDetail(TToolContext &ctx, HWND owner, const std::wstring &kindName, int32_t kind,
                       TDetailRecord &record)
{
    TWaitCursor wait;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);

    TSetIPPBXDetailState state;
    state.Ctx = &ctx;
    state.FKindName = kindName;
    state.FKind = kind;
    state.Record = &record;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, exStyle = WS_EX_DLGMODALFRAME;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND dialog = CreateWindowExW(exStyle, kClass, L"詳細設定", style, 0, 0, r.right - r.left, r.bottom - r.top,
                                  owner, nullptr, instance, &state);
    if (!dialog)
        return IDCANCEL;
    SetWindowContextHelpId(dialog, 17); // F1 opens the guide at the dialog's page
    CreateLabel(dialog, -1, L"機器名：" + kindName, 16, 16, state.Font.Handle());
    CreateButton(dialog, idbtnCancel, L"キャンセル", kClientWidth - 92, kClientHeight - 37, 76, 25,
                 state.Font.Handle());
    PlaceDialog(dialog, owner);
    return ShowModal(dialog);
}

} // namespace lintest
