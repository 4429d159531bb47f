#include "set_ippbx.h"

#include <commctrl.h>

#include <memory>
#include <vector>

#include "app.h"
#include "controls.h"
#include "help_contexts.h"
#include "ip_detail.h"
#include "message_box.h"
#include "text_convert.h"
#include "texts.h"
#include "win_files.h"

namespace lintest {

const wchar_t kSetIPPBXDetailClass[] = L"TSetIPPBXDetail";

namespace {

// Layout (pixels, client coordinates). Every page uses the same frame: the header
// and the red notices on top, the panel with the device name, the address and up to
// four rows of the page, the buttons at the bottom right. Each row has its caption
// right-aligned in a column on the left, its explanation line(s) above the box.
constexpr int kClientWidth = 470;
constexpr int kMargin = 12;
constexpr int kPanelTop = 92;
constexpr int kPanelLeft = 8, kPanelWidth = kClientWidth - 2 * kPanelLeft;
constexpr int kCaptionLeft = 14, kCaptionWidth = 84; // inside the panel
constexpr int kBoxLeft = kCaptionLeft + kCaptionWidth + 6;
constexpr int kBoxWidth = 240, kKindWidth = kPanelWidth - kBoxLeft - 14;
constexpr int kLineHeight = 16, kBoxHeight = 20, kRowGap = 10;
constexpr int kPageRowsHeight = 4 * (kLineHeight + kBoxHeight + kRowGap); // the tallest page
constexpr int kPanelHeight = 10 + 2 * (kLineHeight + kBoxHeight + kRowGap) + 8 + kPageRowsHeight;
constexpr int kButtonWidth = 76, kButtonHeight = 25;
constexpr int kClientHeight = kPanelTop + kPanelHeight + 12 + kButtonHeight + 12;
constexpr COLORREF kAttentionColour = RGB(255, 0, 0);
constexpr int idAttention1 = 91, idAttention2 = 92;

struct TSetIPPBXDetailState {
    TToolContext *Ctx = nullptr;
    // Fields of the dialog.
    bool FIniExists = false;
    std::wstring FKindName;
    int32_t FKind = 0;
    DetailValues Read; // FHost, FFrom, FTelno, FUser, FPassword
    // What it works with.
    std::wstring IniPath;
    TDetailRecord *Record = nullptr;
    DetailPage Page = DetailPage::Param9;
    TFont Font{12};
    std::unique_ptr<THints> Hints;
    HWND edtKind = nullptr, edtHost = nullptr, btnSet = nullptr, btnCancel = nullptr;
    std::vector<HWND> PageBoxes; // in tab order
    HWND LastFocus = nullptr;    // given back when the dialog is activated again
    int SeparatorY = 0;          // the line between the address and the page's rows
};

// The panel's etched frame and the line between the fixed rows and the page's rows.
void PaintPanel(const TSetIPPBXDetailState &s, HWND dialog)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT frame = {kPanelLeft, kPanelTop, kPanelLeft + kPanelWidth, kPanelTop + kPanelHeight};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT line = {kPanelLeft + 10, s.SeparatorY, kPanelLeft + kPanelWidth - 10, s.SeparatorY + 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    EndPaint(dialog, &ps);
}

// --- text boxes ------------------------------------------------------------------

// The box's text as Shift-JIS bytes. A character that code page 932 cannot hold
// becomes the full-width "？" here and sets *unstorable: the save refuses the box
// rather than store something else than what was typed.
std::string BoxBytes(HWND box, bool *unstorable)
{
    *unstorable = false;
    const int n = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(box, &text[0], n + 1)));
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t len = (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size()) ? 2 : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int got = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &text[i], static_cast<int>(len), bytes,
                                            sizeof bytes, nullptr, &usedDefault);
        if (got <= 0 || usedDefault) {
            out += "\x81\x48";
            *unstorable = true;
        }
        else
            out.append(bytes, static_cast<size_t>(got));
        i += len;
    }
    return out;
}

void SetImeOpen(HWND wnd, bool open)
{
    // imm32 is loaded on demand: not every Windows of the family has it.
    using GetContext = HANDLE(WINAPI *)(HWND);
    using SetOpen = BOOL(WINAPI *)(HANDLE, BOOL);
    using Release = BOOL(WINAPI *)(HWND, HANDLE);
    static HMODULE imm = [] {
        // Usually loaded already; otherwise from the system folder, never by bare name.
        if (HMODULE loaded = GetModuleHandleW(L"imm32.dll"))
            return loaded;
        return LoadSystemLibrary(L"imm32.dll");
    }();
    if (!imm)
        return;
    auto get = reinterpret_cast<GetContext>(reinterpret_cast<void *>(GetProcAddress(imm, "ImmGetContext")));
    auto set = reinterpret_cast<SetOpen>(reinterpret_cast<void *>(GetProcAddress(imm, "ImmSetOpenStatus")));
    auto rel = reinterpret_cast<Release>(reinterpret_cast<void *>(GetProcAddress(imm, "ImmReleaseContext")));
    if (!get || !set || !rel)
        return;
    if (HANDLE context = get(wnd)) {
        set(context, open ? TRUE : FALSE);
        rel(wnd, context);
    }
}

void PutCaretAtEnd(HWND box)
{
    const int len = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(len), static_cast<LPARAM>(len));
}

// NextFocusKeyPress: Enter in a text box moves the focus to the next control in
// tab order that can take it, without a beep and without pressing anything.
void NextFocusKeyPress(HWND dialog, HWND box)
{
    std::vector<HWND> order;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.push_back(c);
    std::vector<bool> can(order.size());
    size_t current = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const LONG_PTR style = GetWindowLongPtrW(order[i], GWL_STYLE);
        can[i] = (style & WS_TABSTOP) && IsWindowVisible(order[i]) && IsWindowEnabled(order[i]);
        if (order[i] == box)
            current = i;
    }
    const size_t next = NextFocusIndex(can, current);
    if (next >= order.size())
        return;
    SetFocus(order[next]);
    wchar_t cls[16] = {};
    GetClassNameW(order[next], cls, 16);
    if (lstrcmpiW(cls, L"Edit") == 0)
        PutCaretAtEnd(order[next]);
}

// The text boxes' own handling: Enter is the dialog's (above), never the edit
// control's (which would beep) nor the dialog manager's (which would press a
// button); entering a box selects nothing and closes the input method.
LRESULT CALLBACK BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(box, msg, wParam, lParam) & ~DLGC_HASSETSEL;
        const MSG *m = reinterpret_cast<const MSG *>(lParam);
        if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && m->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR:
        if (wParam == VK_RETURN) {
            NextFocusKeyPress(GetParent(box), box);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (!(GetWindowLongPtrW(box, GWL_STYLE) & ES_READONLY))
            SetImeOpen(box, false);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(box, BoxProc, 0);
        break;
    }
    return DefSubclassProc(box, msg, wParam, lParam);
}

// --- building the window ---------------------------------------------------------

HWND Create(const wchar_t *cls, HWND parent, int id, const std::wstring &text, DWORD style, DWORD exStyle, int x, int y,
            int w, int h, HFONT font)
{
    HWND wnd = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (wnd && font)
        SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return wnd;
}

HWND Label(TSetIPPBXDetailState &s, HWND dialog, const std::wstring &text, int x, int y, int w, DWORD style = SS_LEFT,
           int id = -1)
{
    // SS_NOTIFY: the label takes the mouse, so its hint shows.
    return CreateLabel(dialog, id, text, x, y, s.Font.Handle(), w, kLineHeight, style | SS_NOTIFY);
}

// One row: explanation line(s), the caption to the left of the box, the box; the
// hint on all of them. Returns the box.
HWND Row(TSetIPPBXDetailState &s, HWND dialog, const DetailBox &box, int id, int &y, int boxWidth, bool readOnly)
{
    const int left = kPanelLeft + kBoxLeft;
    std::vector<HWND> parts;
    for (const wchar_t *line : box.explanation)
        if (line) {
            parts.push_back(Label(s, dialog, line, left, y, kPanelWidth - kBoxLeft - 8));
            y += kLineHeight;
        }
    parts.push_back(Label(s, dialog, box.caption, kPanelLeft + kCaptionLeft, y + 3, kCaptionWidth, SS_RIGHT));
    DWORD style = ES_AUTOHSCROLL | ES_LEFT;
    if (readOnly)
        style |= ES_READONLY;
    else
        style |= WS_TABSTOP;
    if (box.password)
        style |= ES_PASSWORD;
    HWND edit =
        Create(L"EDIT", dialog, id, L"", style, WS_EX_CLIENTEDGE, left, y, boxWidth, kBoxHeight, s.Font.Handle());
    if (box.password)
        SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
    // A box without a limit takes as much as the system allows (the default would be 30000).
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(box.maxLength > 0 ? box.maxLength : 0), 0);
    SetWindowSubclass(edit, BoxProc, 0, 0);
    parts.push_back(edit);
    for (HWND part : parts)
        s.Hints->Set(part, box.hint);
    y += kBoxHeight + kRowGap;
    return edit;
}

void CreateControls(TSetIPPBXDetailState &s, HWND dialog)
{
    // Header and the red notices.
    Label(s, dialog, kDetailHeader1, kMargin, 10, kClientWidth - 2 * kMargin);
    Label(s, dialog, kDetailHeader2, kMargin, 28, kClientWidth - 2 * kMargin);
    Label(s, dialog, kDetailAttention1, kMargin, 52, kClientWidth - 2 * kMargin, SS_LEFT, idAttention1);
    Label(s, dialog, kDetailAttention2, kMargin + 12, 68, kClientWidth - 2 * kMargin - 12, SS_LEFT, idAttention2);
    // pnlSetting: its frame and the line below the address are painted by the dialog
    // (WM_PAINT), so no window lies over the rows.
    int y = kPanelTop + 10;
    s.edtKind = Row(s, dialog, kKindBox, idedtKind, y, kKindWidth, true);
    s.edtHost = Row(s, dialog, kHostBox, idedtHost, y, kBoxWidth, false);
    s.SeparatorY = y - kRowGap / 2;
    y += 8;
    const DetailPageInfo &page = PageInfo(s.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        s.PageBoxes.push_back(Row(s, dialog, page.boxes[i], idPageBox + static_cast<int>(i), y, kBoxWidth, false));
    // btnSet is no default button; btnCancel answers Escape (IDCANCEL).
    const int by = kClientHeight - 12 - kButtonHeight;
    s.btnSet = CreateButton(dialog, idbtnSet, kDetailSetButton, kClientWidth - kMargin - 2 * kButtonWidth - 6, by,
                            kButtonWidth, kButtonHeight, s.Font.Handle());
    s.btnCancel = CreateButton(dialog, idbtnCancel, kDetailCancelButton, kClientWidth - kMargin - kButtonWidth, by,
                               kButtonWidth, kButtonHeight, s.Font.Handle());
}

// ReadIPSettings: once, when the dialog is created.
void ReadIPSettings(TSetIPPBXDetailState &s)
{
    s.FIniExists = FileExists(s.IniPath);
    if (!s.FIniExists)
        return;
    Win32FileOps files;
    s.Read = ReadDetailValues(LoadIniFile(files, s.IniPath));
}

// SetDevice: the device name, the address read, the page for the code and its boxes
// filled from the values read.
void SetDevice(TSetIPPBXDetailState &s)
{
    SetWindowTextW(s.edtKind, s.FKindName.c_str());
    SetWindowTextW(s.edtHost, FromSjis(s.Read.Host).c_str());
    const DetailPageInfo &page = PageInfo(s.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        SetWindowTextW(s.PageBoxes[i], FromSjis(s.Read[page.boxes[i].field]).c_str());
}

HWND BoxOf(const TSetIPPBXDetailState &s, DetailField field)
{
    if (field == DetailField::Host)
        return s.edtHost;
    const DetailPageInfo &page = PageInfo(s.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        if (page.boxes[i].field == field)
            return s.PageBoxes[i];
    return s.edtHost;
}

// btnSetClick: check, ask, save, tell, record, close.
void btnSetClick(TSetIPPBXDetailState &s, HWND dialog)
{
    DetailValues boxes;
    std::vector<DetailField> unstorable;
    const auto take = [&](DetailField field, HWND box) {
        bool refused = false;
        boxes[field] = BoxBytes(box, &refused);
        if (refused)
            unstorable.push_back(field);
    };
    take(DetailField::Host, s.edtHost);
    const DetailPageInfo &page = PageInfo(s.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        take(page.boxes[i].field, s.PageBoxes[i]);
    boxes = Trimmed(boxes);

    DetailCheck check = CheckStorable(s.Page, unstorable);
    if (check.ok)
        check = CheckDetail(s.Page, boxes);
    if (!check.ok) {
        CenteredMessageBox(s.Ctx->App, dialog, check.message, kToolCaption, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
        HWND box = BoxOf(s, check.focus);
        SetFocus(box);
        if (check.caretAtEnd)
            PutCaretAtEnd(box);
        return;
    }
    if (CenteredMessageBox(s.Ctx->App, dialog, ConfirmQuestion(s.FIniExists), kToolCaption, MB_YESNO | MB_ICONQUESTION,
                           0, 0, 0) != IDYES)
        return;
    DetailSaveResult saved;
    {
        TWaitCursor wait;
        Win32FileOps files;
        saved = SaveDetailSettings(files, s.IniPath, FileExists(s.IniPath), s.Page, boxes);
    }
    if (saved != DetailSaveResult::Saved) {
        // Nothing is recorded and the dialog stays open; the old file is untouched.
        CenteredMessageBox(s.Ctx->App, dialog, DetailSaveFailedText(s.IniPath), kToolCaption, MB_OK | MB_ICONERROR, 0,
                           0, 0);
        return;
    }
    CenteredMessageBox(s.Ctx->App, dialog, kDetailDoneText, kToolCaption, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
    s.Record->DetailDone = true;
    s.Record->DetailDevice = s.FKind;
    EndModal(dialog, IDOK);
}

LRESULT CALLBACK WndProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(dialog, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
    auto *s = reinterpret_cast<TSetIPPBXDetailState *>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (!s)
        return DefWindowProcW(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
            if (LOWORD(wParam) == idbtnSet) {
                btnSetClick(*s, dialog);
                return 0;
            }
            if (LOWORD(wParam) == idbtnCancel) { // "キャンセル" and Escape: nothing written
                EndModal(dialog, IDCANCEL);
                return 0;
            }
        }
        break;
    case WM_ACTIVATE:
        // As a dialog does: the focus goes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus))
                s->LastFocus = focus;
        } else if (s->LastFocus && IsWindow(s->LastFocus)) {
            SetFocus(s->LastFocus);
        }
        return 0;
    case WM_PAINT:
        PaintPanel(*s, dialog);
        return 0;
    case WM_CLOSE: // the close box: as "キャンセル"
        EndModal(dialog, IDCANCEL);
        return 0;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == idAttention1 || id == idAttention2)
            SetTextColor(dc, kAttentionColour);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE)); // the read-only device name is grey
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    }
    return DefWindowProcW(dialog, msg, wParam, lParam);
}

} // namespace

int ShowSetIPPBXDetail(TToolContext &ctx, HWND owner, const std::wstring &kindName, int32_t kind, TDetailRecord &record)
{
    HINSTANCE instance =
        owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kSetIPPBXDetailClass;
    RegisterClassExW(&wc); // fails harmlessly when already registered

    TSetIPPBXDetailState s;
    s.Ctx = &ctx;
    s.IniPath = ctx.Telport3ipIniPath();
    s.Record = &record;
    s.Page = PageForKind(kind);
    s.FKindName = kindName;
    s.FKind = kind;

    // A fixed-size dialog window: caption and close box, no resizing.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND dialog = CreateWindowExW(exStyle, kSetIPPBXDetailClass, kDetailCaption, style, 0, 0, r.right - r.left,
                                  r.bottom - r.top, owner, nullptr, instance, &s);
    if (!dialog)
        return IDCANCEL;
    SetWindowContextHelpId(dialog, kHelpContextIpDetail); // F1 opens the guide at the dialog's page
    {
        // FormCreate: read the file, then the controls with their hints; SetDevice.
        TWaitCursor wait;
        ReadIPSettings(s);
        s.Hints.reset(new THints(dialog, ctx.App));
        CreateControls(s, dialog);
        SetDevice(s);
    }
    s.LastFocus = s.edtHost; // the focus starts in the address box
    PlaceDialog(dialog, owner);
    const int result = ShowModal(dialog); // destroys the dialog
    s.Hints.reset();
    return result;
}

} // namespace lintest
