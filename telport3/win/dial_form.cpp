#include "dial_form.h"

#include <initializer_list>
#include <new>

extern "C" void *_DialForm; // exports.cpp

namespace {

const wchar_t kClassName[] = L"TDialForm";
constexpr int kCancelId = 1;

// Screen position and client size of the form; control rectangles in its client area.
constexpr int kLeft = 303, kTop = 444, kClientWidth = 311, kClientHeight = 97;

HINSTANCE ThisModule()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &self);
    return self;
}

// The form's icon: the host program's own (the prompt belongs to its application),
// or the system's application icon when it has none. The icon is loaded inside the
// callback: a group with a string name (such as "MAINICON") reaches it as the
// enumeration's own copy of the name, which is gone once the enumeration returns.
BOOL CALLBACK LoadFirstIcon(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<HICON *>(found) = static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 32, 32, LR_SHARED));
    return FALSE;
}

HICON FormIcon()
{
    HICON icon = nullptr;
    EnumResourceNamesW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, LoadFirstIcon,
                       reinterpret_cast<LONG_PTR>(&icon));
    return icon ? icon : LoadIconW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */);
}

} // namespace

TDialForm *DialForm() { return static_cast<TDialForm *>(_DialForm); }

bool DialFormIsOpen(const TDialForm *form) { return form && _DialForm == form; }

TDialForm *TDialForm::Create()
{
    const HINSTANCE module = ThisModule();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &TDialForm::Proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc); // a second registration fails harmlessly

    // One owner at a time: this function until the window exists, then the window,
    // which frees the form in WM_NCDESTROY. A creation that fails after WM_NCCREATE
    // also ends in WM_NCDESTROY, which then leaves the form to this function.
    TDialForm *form = new (std::nothrow) TDialForm;
    if (!form)
        return nullptr;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    if (!CreateWindowExW(exStyle, kClassName, L"ダイヤル発信", style, kLeft, kTop, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, module, form)) {
        delete form;
        return nullptr;
    }
    form->ownedByWindow_ = true;
    return form;
}

void TDialForm::FormCreate()
{
    CancelRequested = 0;
    const HINSTANCE module = ThisModule();
    font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
    icon_ = FormIcon();
    // The button first: tab order 0.
    btnCancel = CreateWindowExW(0, L"BUTTON", L"キャンセル", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                224, 60, 75, 25, hwnd_, reinterpret_cast<HMENU>(kCancelId), module, nullptr);
    imgIcon = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE, 12, 12, 33, 33,
                              hwnd_, nullptr, module, nullptr);
    SendMessageW(imgIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
    MoveWindow(imgIcon, 12, 12, 33, 33, FALSE); // SS_ICON sized itself to the icon
    lblMsg1 = CreateWindowExW(0, L"STATIC", L"発信準備が完了しました", WS_CHILD | WS_VISIBLE | SS_LEFT, 56, 12,
                              124, 12, hwnd_, nullptr, module, nullptr);
    lblMsg2 = CreateWindowExW(0, L"STATIC", L"現在鼓動している受話器を取ることで発信します",
                              WS_CHILD | WS_VISIBLE | SS_LEFT, 56, 32, 243, 12, hwnd_, nullptr, module, nullptr);
    for (HWND control : {btnCancel, lblMsg1, lblMsg2})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    _DialForm = this;
}

void TDialForm::Show()
{
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    SetFocus(btnCancel);
}

void TDialForm::Close()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void TDialForm::FormClose()
{
    // Close action "free": the form goes, and with it the library's pointer to it.
    if (_DialForm == this)
        _DialForm = nullptr;
}

TDialForm::~TDialForm()
{
    if (font_)
        DeleteObject(font_);
    // icon_ is shared (LR_SHARED or a system icon): not destroyed.
}

LRESULT CALLBACK TDialForm::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TDialForm *form = reinterpret_cast<TDialForm *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        form = static_cast<TDialForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        break;
    }
    case WM_CREATE:
        form->FormCreate();
        return 0;
    case WM_COMMAND:
        if (form && LOWORD(wParam) == kCancelId && HIWORD(wParam) == BN_CLICKED) {
            form->btnCancelClick();
            return 0;
        }
        if (form && LOWORD(wParam) == IDCANCEL) { // Esc
            form->btnCancelClick();
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
        DestroyWindow(hwnd); // the close box: FormClose follows with WM_NCDESTROY
        return 0;
    case WM_NCDESTROY:
        if (form) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            form->hwnd_ = nullptr;
            form->FormClose();
            if (form->ownedByWindow_)
                delete form; // else the creation failed: Create still owns it
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
