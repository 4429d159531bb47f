#include "controls.h"

#include <commctrl.h>

#include "app.h"
#include "placement.h"

namespace lintest {

const wchar_t kPanelClass[] = L"TLintestPanel";
const wchar_t kPaintBoxClass[] = L"TLintestPaintBox";
const wchar_t kFormFontFace[] = L"ＭＳ Ｐゴシック";

namespace {

const wchar_t kFontProp[] = L"Lintest.Font";
const wchar_t kColorProp[] = L"Lintest.Color";
const wchar_t kOldProcProp[] = L"Lintest.OldProc";
const wchar_t kModalProp[] = L"Lintest.Modal";

bool IsForwarded(UINT msg)
{
    return msg == WM_COMMAND || msg == WM_NOTIFY || msg == WM_DRAWITEM || msg == WM_MEASUREITEM ||
           (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC);
}

HFONT FontOf(HWND wnd) { return reinterpret_cast<HFONT>(GetPropW(wnd, kFontProp)); }

// Text centred in rect, in the window's font, on a transparent background.
void DrawCentred(HDC dc, HWND wnd, const RECT &rect, const std::wstring &text)
{
    HGDIOBJ old = SelectObject(dc, FontOf(wnd) ? FontOf(wnd) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT r = rect;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

LRESULT CALLBACK PanelProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (IsForwarded(msg))
        return SendMessageW(GetParent(wnd), msg, wParam, lParam);
    switch (msg) {
    case WM_SETFONT:
        SetPropW(wnd, kFontProp, reinterpret_cast<HANDLE>(wParam));
        if (LOWORD(lParam))
            InvalidateRect(wnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FontOf(wnd));
    case PNM_SETCOLOR:
        SetPropW(wnd, kColorProp, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(wParam) + 1));
        InvalidateRect(wnd, nullptr, TRUE);
        return 0;
    case PNM_GETCOLOR: {
        const ULONG_PTR stored = reinterpret_cast<ULONG_PTR>(GetPropW(wnd, kColorProp));
        return stored ? static_cast<LRESULT>(stored - 1) : static_cast<LRESULT>(CLR_INVALID);
    }
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcW(wnd, msg, wParam, lParam);
        InvalidateRect(wnd, nullptr, TRUE);
        return r;
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(wnd, &r);
        // A panel as wide as the group box it lies in leaves the box's frame (two
        // pixels, drawn by the box) visible at its sides and bottom.
        wchar_t parentClass[16] = {};
        GetClassNameW(GetParent(wnd), parentClass, 16);
        if (lstrcmpiW(parentClass, L"Button") == 0) {
            RECT box, me;
            GetClientRect(GetParent(wnd), &box);
            GetWindowRect(wnd, &me);
            MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT *>(&me), 2);
            if (me.left < 2)
                r.left += 2 - me.left;
            if (me.right > box.right - 2)
                r.right -= me.right - (box.right - 2);
            if (me.bottom > box.bottom - 2)
                r.bottom -= me.bottom - (box.bottom - 2);
        }
        const LRESULT color = PanelProc(wnd, PNM_GETCOLOR, 0, 0);
        HBRUSH brush = color == static_cast<LRESULT>(CLR_INVALID) ? GetSysColorBrush(COLOR_BTNFACE)
                                                                  : CreateSolidBrush(static_cast<COLORREF>(color));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        if (color != static_cast<LRESULT>(CLR_INVALID))
            DeleteObject(brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        const LONG_PTR style = GetWindowLongPtrW(wnd, GWL_STYLE);
        if (style & PNS_LOWERED)
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        if (style & PNS_CAPTION)
            DrawCentred(dc, wnd, r, WindowText(wnd));
        EndPaint(wnd, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        RemovePropW(wnd, kFontProp);
        RemovePropW(wnd, kColorProp);
        break;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// Draws its text at ((width - text width) / 2, (height - text height) / 2), black
// on the face colour.
void PaintBoxText(HWND wnd, HDC dc, const std::wstring &text)
{
    RECT r;
    GetClientRect(wnd, &r);
    HGDIOBJ old = SelectObject(dc, FontOf(wnd) ? FontOf(wnd) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, OPAQUE);
    TextOutW(dc, (r.right - size.cx) / 2, (r.bottom - size.cy) / 2, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
}

LRESULT CALLBACK PaintBoxProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETFONT:
        SetPropW(wnd, kFontProp, reinterpret_cast<HANDLE>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FontOf(wnd));
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(wnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        PaintBoxText(wnd, dc, WindowText(wnd));
        EndPaint(wnd, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        RemovePropW(wnd, kFontProp);
        break;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// Group boxes are buttons: their children's reports go to the parent as well.
LRESULT CALLBACK GroupBoxProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetPropW(wnd, kOldProcProp));
    if (IsForwarded(msg))
        return SendMessageW(GetParent(wnd), msg, wParam, lParam);
    if (msg == WM_ERASEBKGND) {
        // A group box draws only its frame and caption; its inside is the face colour.
        RECT r;
        GetClientRect(wnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(wnd, kOldProcProp);
    }
    return CallWindowProcW(old, wnd, msg, wParam, lParam);
}

HWND Create(const wchar_t *cls, HWND parent, int id, const std::wstring &text, DWORD style, DWORD exStyle, int x, int y,
            int w, int h, HFONT font)
{
    HWND wnd = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (wnd && font)
        SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return wnd;
}

} // namespace

void RegisterControlClasses(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = PaintBoxProc;
    wc.lpszClassName = kPaintBoxClass;
    RegisterClassExW(&wc);
}

TFont::TFont(int pixelHeight, int weight)
    : font_(CreateFontW(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFormFontFace))
{}

TFont::~TFont()
{
    if (font_)
        DeleteObject(font_);
}

HWND CreateLabel(HWND parent, int id, const std::wstring &text, int x, int y, HFONT font, int w, int h, DWORD style)
{
    if (w == 0) {
        HDC dc = GetDC(parent);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(parent, dc);
        w = size.cx;
        h = size.cy;
    }
    return Create(L"STATIC", parent, id, text, SS_LEFT | SS_NOPREFIX | style, 0, x, y, w, h, font);
}

HWND CreateButton(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font, DWORD style)
{
    return Create(L"BUTTON", parent, id, text, WS_TABSTOP | style, 0, x, y, w, h, font);
}

HWND CreateRadio(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font,
                 bool firstOfGroup)
{
    return Create(L"BUTTON", parent, id, text, BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0), 0, x, y,
                  w, h, font);
}

HWND CreateEdit(HWND parent, int id, int x, int y, int w, int h, HFONT font, DWORD style)
{
    return Create(L"EDIT", parent, id, L"", style, WS_EX_CLIENTEDGE, x, y, w, h, font);
}

HWND CreateDropDownList(HWND parent, int id, int x, int y, int w, int h, HFONT font, int rows)
{
    // The height given to a combo box is that of the box with its list dropped down.
    HWND combo = Create(L"COMBOBOX", parent, id, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, x, y, w,
                        h + rows * 14 + 2, font);
    if (combo) {
        // The closed box keeps the design's height; items are 12 pixels high.
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h - 6);
        SendMessageW(combo, CB_SETITEMHEIGHT, 0, 12);
    }
    return combo;
}

HWND CreateGroupBox(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font)
{
    HWND box =
        Create(L"BUTTON", parent, id, text, BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, x, y, w, h, font);
    if (box) {
        SetPropW(box, kOldProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc));
    }
    return box;
}

HWND CreatePanel(HWND parent, int id, int x, int y, int w, int h, DWORD panelStyle, HFONT font)
{
    return Create(kPanelClass, parent, id, L"", WS_CLIPCHILDREN | panelStyle, WS_EX_CONTROLPARENT, x, y, w, h, font);
}

HWND CreatePaintBox(HWND parent, int id, int x, int y, int w, int h, HFONT font)
{
    return Create(kPaintBoxClass, parent, id, L"", 0, 0, x, y, w, h, font);
}

HWND CreateBevelLine(HWND parent, int id, int x, int y, int w, int h)
{
    // An etched line is the lowered bevel's top edge.
    return Create(L"STATIC", parent, id, L"", SS_ETCHEDHORZ, 0, x, y, w, 2, nullptr);
}

int ComboAdd(HWND combo, const std::wstring &text, LPARAM value)
{
    const int index = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (index >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
    return index;
}

int ComboIndex(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
void ComboSelect(HWND combo, int index) { SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
LPARAM ComboValue(HWND combo, int index) { return SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0); }
int ComboCount(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); }

std::wstring ComboText(HWND combo)
{
    const int index = ComboIndex(combo);
    if (index < 0)
        return std::wstring();
    const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(n));
    return text;
}

std::wstring WindowText(HWND wnd)
{
    const int n = GetWindowTextLengthW(wnd);
    if (n <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(wnd, &text[0], n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

THints::THints(HWND owner, const TApplication &app)
    : tips_(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), nullptr))
{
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
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = GetParent(control);
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    std::wstring copy = text;
    ti.lpszText = &copy[0];
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

namespace {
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

BOOL CALLBACK DisableOthers(HWND wnd, LPARAM param)
{
    auto *list = reinterpret_cast<std::pair<HWND, std::basic_string<HWND>> *>(param);
    if (wnd != list->first && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        list->second.push_back(wnd);
        EnableWindow(wnd, FALSE);
    }
    return TRUE;
}
} // namespace

int ShowModal(HWND dialog)
{
    ModalState state;
    SetPropW(dialog, kModalProp, &state);
    SetWindowSubclass(dialog, DialogHelpProc, 0, 0);
    std::pair<HWND, std::basic_string<HWND>> disabled{dialog, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOthers, reinterpret_cast<LPARAM>(&disabled));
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
    for (HWND wnd : disabled.second)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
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
