// Building blocks of the tool's windows in plain Win32: the form font, controls made
// in code at pixel places, containers that stand for the pages, panels and group
// boxes of the design, hints, combo box items with values, and the modal loop of a
// dialog. Every window of the tool is made of these; see main_form.* for the pattern.
//
// Containers ("TLintestPanel" windows and subclassed group boxes) pass what their
// controls report (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM) on to their
// parent, so the window procedure of the form sees every control's events whatever
// the nesting.
#ifndef LINTEST_CONTROLS_H
#define LINTEST_CONTROLS_H

#include <windows.h>

#include <string>

namespace lintest {

struct TToolContext;

// The window procedure of a form class: the form object is made from the tool context
// passed at creation (lpCreateParams), every message goes to its Dispatch, and the
// object is deleted with the window. No exception crosses the system's code: the window
// closes instead. A form makes this procedure its friend when Dispatch is private.
template <class Form> LRESULT CALLBACK FormWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Form *form = reinterpret_cast<Form *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        auto *ctx = static_cast<TToolContext *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form = new Form(wnd, *ctx);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (!form)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    LRESULT result = 0;
    try {
        result = form->Dispatch(msg, wParam, lParam);
    } catch (...) {
        PostMessageW(wnd, WM_CLOSE, 0, 0);
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        delete form;
    }
    return result;
}

// The form object of a window made on FormWindowProc<Form>: its opener hands it what
// it needs (FormCreate) after the window is made and before it shows.
template <class Form> Form *FormOf(HWND wnd) { return reinterpret_cast<Form *>(GetWindowLongPtrW(wnd, GWLP_USERDATA)); }

class TApplication;

// Classes of the tool's own controls; registered once per process.
extern const wchar_t kPanelClass[];    // container / panel: background colour, caption, bevel
extern const wchar_t kPaintBoxClass[]; // draws its window text centred, in its font
void RegisterControlClasses(HINSTANCE instance);

// Panel style bits (the low word of a panel's window style).
constexpr DWORD PNS_LOWERED = 0x0001; // a lowered one-pixel bevel inside the edge
constexpr DWORD PNS_CAPTION = 0x0002; // draws its window text centred
// Panel messages: the background colour (0x00BBGGRR; CLR_INVALID: the face colour).
constexpr UINT PNM_SETCOLOR = WM_APP + 0x300; // wParam colour
constexpr UINT PNM_GETCOLOR = WM_APP + 0x301; // returns the colour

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

// Combo box items with an associated value.
int ComboAdd(HWND combo, const std::wstring &text, LPARAM value);
int ComboIndex(HWND combo);
void ComboSelect(HWND combo, int index);
LPARAM ComboValue(HWND combo, int index);
int ComboCount(HWND combo);
std::wstring ComboText(HWND combo); // text of the selected item, "" when none
std::wstring WindowText(HWND wnd);

// Tooltips as hints, with the application's timing.
class THints {
public:
    THints(HWND owner, const TApplication &app);
    ~THints();
    THints(const THints &) = delete;
    THints &operator=(const THints &) = delete;
    void Set(HWND control, const std::wstring &text);

private:
    HWND tips_;
};

// Runs a modal loop for a dialog window: its owner and the tool's other windows are
// disabled while it is up; ends when the dialog is destroyed or EndModal is called.
// Returns the result given to EndModal (IDCANCEL when the window simply closed).
// F1 in the dialog (the system's WM_HELP, from whichever control has the focus) sends
// its owner one help request with the dialog's context (SendHelpRequest).
int ShowModal(HWND dialog);
void EndModal(HWND dialog, int result);

// Asks the owner of a dialog for help with the dialog's help context (its window
// context help id, SetWindowContextHelpId): WM_HELP with a HELPINFO that carries it.
void SendHelpRequest(HWND dialog);

// Where a dialog goes over its parent window, inside the work area of the desktop.
void PlaceDialog(HWND dialog, HWND parent);

} // namespace lintest

#endif
