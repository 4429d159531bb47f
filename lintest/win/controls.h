// Controls made in code at pixel places, as the tool's windows use them: the form
// font, labels, buttons, radio buttons, text boxes, drop-down lists, group boxes,
// panels, the paint box and bevel lines (the own classes in control_classes.*), and
// a window's text. See main_form.* for how a window is built of them.
#ifndef LINTEST_CONTROLS_H
#define LINTEST_CONTROLS_H

#include <windows.h>

#include <string>

namespace lintest {

// The tool's dialog font: "ＭＳ Ｐゴシック", height in pixels, Shift-JIS character set.
class TFont {
public:
    explicit TFont(int pixelHeight, int weight = FW_NORMAL);
    ~TFont();
    TFont(const TFont &) = delete;
    TFont &operator=(const TFont &) = delete;
    HFONT Handle() const { return font_; }

private:
    HFONT font_;
};
extern const wchar_t kFormFontFace[]; // "ＭＳ Ｐゴシック"

// Controls at (x, y, w, h) of their parent, in the given font. A label with w = 0
// takes the width and height of its text (an auto-sized label).
HWND CreateLabel(HWND parent, int id, const std::wstring &text, int x, int y, HFONT font, int w = 0, int h = 0,
                 DWORD style = 0);
HWND CreateButton(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font,
                  DWORD style = BS_PUSHBUTTON);
HWND CreateRadio(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font,
                 bool firstOfGroup);
// A text box with a sunken edge; style: its ES_* bits, WS_TABSTOP when it takes the focus.
HWND CreateEdit(HWND parent, int id, int x, int y, int w, int h, HFONT font, DWORD style = ES_AUTOHSCROLL | ES_LEFT);
// A drop-down list (no typing) showing `rows` rows when dropped down.
HWND CreateDropDownList(HWND parent, int id, int x, int y, int w, int h, HFONT font, int rows = 8);
HWND CreateGroupBox(HWND parent, int id, const std::wstring &text, int x, int y, int w, int h, HFONT font);
HWND CreatePanel(HWND parent, int id, int x, int y, int w, int h, DWORD panelStyle = 0, HFONT font = nullptr);
HWND CreatePaintBox(HWND parent, int id, int x, int y, int w, int h, HFONT font);
// A horizontal line along the top of (x, y, w, h).
HWND CreateBevelLine(HWND parent, int id, int x, int y, int w, int h);

std::wstring WindowText(HWND wnd);

} // namespace lintest

#endif
