/*
 * Registers the tool's panel and paint-box window classes and subclasses group boxes so that all
 * three can hold other controls. Each keeps its font, colour or former window procedure in window
 * properties, removed at WM_NCDESTROY. Panels and subclassed group boxes send notifications,
 * drawing requests and colour queries straight to their parent, so a window's handlers answer for
 * controls nested inside them. RegisterControlClasses must run before windows of the two classes
 * are created, and MakeGroupBoxContainer after the box exists.
 */
#include "control_classes.h"

#include <string>

#include "controls.h"

namespace lintest {

const wchar_t kPanelClass[] = L"TLintestPanel";
const wchar_t kPaintBoxClass[] = L"TLintestPaintBox";

namespace {

const wchar_t kFontProp[] = L"Lintest.Font";
const wchar_t kColorProp[] = L"Lintest.Color";
const wchar_t kOldProcProp[] = L"Lintest.OldProc";

// The range WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC covers every WM_CTLCOLOR message.
bool IsForwarded(UINT msg)
{
    return msg == WM_COMMAND || msg == WM_NOTIFY || msg == WM_DRAWITEM || msg == WM_MEASUREITEM ||
           (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC);
}

HFONT FontOf(HWND wnd) { return reinterpret_cast<HFONT>(GetPropW(wnd, kFontProp)); }

// Text centred in rect, in the window's font, on a transparent background.
void DrawCentred(HDC dc, HWND wnd, const RECT &rect, const std::wstring &text)
{
    // Falls back to the stock GUI font while no WM_SETFONT has come.
    HGDIOBJ old = SelectObject(dc, FontOf(wnd) ? FontOf(wnd) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT r = rect;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

LRESULT CALLBACK PanelProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The parent's return value is handed back unchanged, since colour messages return a brush.
    if (IsForwarded(msg))
        return SendMessageW(GetParent(wnd), msg, wParam, lParam);
    switch (msg) {
    case WM_SETFONT:
        // Only the handle is kept: the font is borrowed, and WM_NCDESTROY removes the property but
        // never deletes it.
        SetPropW(wnd, kFontProp, reinterpret_cast<HANDLE>(wParam));
        if (LOWORD(lParam))
            InvalidateRect(wnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FontOf(wnd));
    case PNM_SETCOLOR:
        // Stored as colour + 1 because a null property means "none set": black (0) is kept as 1
        // and read back as 0.
        SetPropW(wnd, kColorProp, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(wParam) + 1));
        InvalidateRect(wnd, nullptr, TRUE);
        return 0;
    case PNM_GETCOLOR: {
        const ULONG_PTR stored = reinterpret_cast<ULONG_PTR>(GetPropW(wnd, kColorProp));
        // No colour set gives CLR_INVALID, which WM_ERASEBKGND paints as the face colour.
        return stored ? static_cast<LRESULT>(stored - 1) : static_cast<LRESULT>(CLR_INVALID);
    }
    case WM_SETTEXT: {
        // The text is painted by WM_PAINT, so a change needs a redraw.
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
        // Group boxes have the class "Button"; only then are the edges trimmed.
        if (lstrcmpiW(parentClass, L"Button") == 0) {
            RECT box, me;
            GetClientRect(GetParent(wnd), &box);
            GetWindowRect(wnd, &me);
            // The panel's rectangle is brought into the box's client coordinates. Example: a panel
            // at 0..200 in a box 200 wide keeps its fill to 2..198.
            MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT *>(&me), 2);
            if (me.left < 2)
                r.left += 2 - me.left;
            if (me.right > box.right - 2)
                r.right -= me.right - (box.right - 2);
            if (me.bottom > box.bottom - 2)
                r.bottom -= me.bottom - (box.bottom - 2);
        }
        // The colour is read through this procedure's own PNM_GETCOLOR case.
        const LRESULT color = PanelProc(wnd, PNM_GETCOLOR, 0, 0);
        HBRUSH brush = color == static_cast<LRESULT>(CLR_INVALID) ? GetSysColorBrush(COLOR_BTNFACE)
                                                                  : CreateSolidBrush(static_cast<COLORREF>(color));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        if (color != static_cast<LRESULT>(CLR_INVALID))
            DeleteObject(brush);
        // A nonzero return tells the system the background is erased.
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        const LONG_PTR style = GetWindowLongPtrW(wnd, GWL_STYLE);
        // Lowered panels get a one-pixel sunken edge; captioned ones draw their text over it.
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
    // Example: width 100, text 60 wide gives x = 20; text wider than the box gives a negative
    // offset and is clipped. The opaque background fills behind the text with the face colour.
    TextOutW(dc, (r.right - size.cx) / 2, (r.bottom - size.cy) / 2, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
}

LRESULT CALLBACK PaintBoxProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETFONT:
        // Unlike the panel, the redraw flag is ignored; the new font shows at the next paint.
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
    // The former procedure is read on every message; forwarded messages never reach it.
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
        // The former procedure is put back and the property removed before passing WM_NCDESTROY
        // on, through the copy held in old.
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(wnd, kOldProcProp);
    }
    return CallWindowProcW(old, wnd, msg, wParam, lParam);
}

} // namespace

void RegisterControlClasses(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The same structure serves both classes, only procedure and name changing; no background
    // brush is set, so each class erases in its own WM_ERASEBKGND.
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = PaintBoxProc;
    wc.lpszClassName = kPaintBoxClass;
    RegisterClassExW(&wc);
}

void MakeGroupBoxContainer(HWND box)
{
    // The property must exist before the swap, since GroupBoxProc reads it on its first message.
    SetPropW(box, kOldProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc));
}

} // namespace lintest
