/*
 * Builds the tool's child controls at fixed pixel places through one helper, Create, which makes
 * each window a visible child of its parent, passes the control id as the child identifier and
 * sets the given font. The public creators only pick the class and style bits. The group box and
 * panel creators also make containers, so their controls' reports reach the form.
 */
#include "controls.h"

#include "control_classes.h"

namespace lintest {

const wchar_t kFormFontFace[] = L"ＭＳ Ｐゴシック";

namespace {

// The module handle is taken from the parent's window, and the id travels in the menu parameter,
// which is how a child window receives its identifier.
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

// A negative height makes GDI match the character height rather than the cell height. The font is
// deleted once, in the destructor, because the class cannot be copied.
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
    // An auto-sized label measures its text in its own font on the parent's device context, and
    // puts the old font back before the context is released. For example, text that measures 120 x
    // 12 gives a 120 x 12 label.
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
    // Only the first radio button gets WS_GROUP and WS_TABSTOP, so the automatic radio buttons
    // after it form one group, and Tab stops once in that group.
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
        // The closed box keeps the height it is placed with; items are 12 pixels high.
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h - 6);
        SendMessageW(combo, CB_SETITEMHEIGHT, 0, 12);
    }
    return combo;
}

HWND CreateGroupBox(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font)
{
    HWND box =
        Create(L"BUTTON", parent, id, text, BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, x, y, w, h, font);
    if (box)
        MakeGroupBoxContainer(box);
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

std::wstring WindowText(HWND wnd)
{
    // Allots one character more than the reported length for the terminating zero. The string is
    // then cut to what GetWindowTextW copied, so a length of 0 or a failed read gives an empty
    // string.
    const int n = GetWindowTextLengthW(wnd);
    if (n <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(wnd, &text[0], n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

} // namespace lintest
