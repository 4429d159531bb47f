#include "set_ippbx.h"

#include <commctrl.h>

#include <memory>
#include <vector>

#include "app.h"
#include "controls.h"
#include "form_window.h"
#include "help_contexts.h"
#include "hints.h"
#include "ip_detail.h"
#include "settings_check.h"
#include "message_box.h"
#include "modal_dialog.h"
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
    // Fields of the dialog.
    bool FIniExists = false;
    std::wstring FKindName;
    int32_t FKind = 0;
    DetailValues Read; // FHost, FFrom, FTelno, FUser, FPassword
    std::wstring ReadNotice; // what of the file could not be read, for the user
    // What it works with.
    std::wstring IniPath;
    TDetailRecord *Record = nullptr;
    DetailPage Page = DetailPage::Param9;
    HWND LastFocus = nullptr; // given back when the dialog is activated again
    int SeparatorY = 0;       // the line between the address and the page's rows
};

struct TSetIPPBXDetailControls {
    HWND edtKind = nullptr, edtHost = nullptr, btnSet = nullptr, btnCancel = nullptr;
    std::vector<HWND> PageBoxes; // the shown page's boxes, in tab order
};

class TSetIPPBXDetail {
public:
    TSetIPPBXDetail(HWND wnd, TToolContext &ctx) : Handle(wnd), Ctx(ctx), Font(12) {}
    friend LRESULT CALLBACK lintest::FormWindowProc<TSetIPPBXDetail>(HWND, UINT, WPARAM, LPARAM);

    // What the opener hands the dialog, then FormCreate: read the file, the controls
    // with their hints, SetDevice. The focus starts in the address box.
    void FormCreate(const std::wstring &kindName, int32_t kind, TDetailRecord &record);
    // What of "Telport3ip.ini" FormCreate could not read (empty when all of it).
    const std::wstring &ReadNotice() const { return State.ReadNotice; }

private:
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND Label(const std::wstring &text, int x, int y, int w, DWORD style = SS_LEFT, int id = -1);
    HWND Row(const DetailBox &box, int id, int &y, int boxWidth, bool readOnly);
    void ReadIPSettings();
    void SetDevice();
    HWND BoxOf(DetailField field) const;
    void btnSetClick();
    void btnCancelClick() { EndModal(Handle, IDCANCEL); } // "キャンセル", Escape, the close box: nothing written
    void WMActivate(WPARAM wParam);
    void FormPaint();
    HBRUSH CtlColorStatic(HDC dc, HWND control);

    HWND Handle;
    TToolContext &Ctx;
    TFont Font;
    std::unique_ptr<THints> Hints;
    TSetIPPBXDetailControls C;
    TSetIPPBXDetailState State;
};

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
        } else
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
    auto get = EntryOf<GetContext>(imm, "ImmGetContext");
    auto set = EntryOf<SetOpen>(imm, "ImmSetOpenStatus");
    auto rel = EntryOf<Release>(imm, "ImmReleaseContext");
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

HWND TSetIPPBXDetail::Label(const std::wstring &text, int x, int y, int w, DWORD style, int id)
{
    // SS_NOTIFY: the label takes the mouse, so its hint shows.
    return CreateLabel(Handle, id, text, x, y, Font.Handle(), w, kLineHeight, style | SS_NOTIFY);
}

// One row: explanation line(s), the caption to the left of the box, the box; the
// hint on all of them. Returns the box.
HWND TSetIPPBXDetail::Row(const DetailBox &box, int id, int &y, int boxWidth, bool readOnly)
{
    const int left = kPanelLeft + kBoxLeft;
    std::vector<HWND> parts;
    for (const wchar_t *line : box.explanation)
        if (line) {
            parts.push_back(Label(line, left, y, kPanelWidth - kBoxLeft - 8));
            y += kLineHeight;
        }
    parts.push_back(Label(box.caption, kPanelLeft + kCaptionLeft, y + 3, kCaptionWidth, SS_RIGHT));
    DWORD style = WS_CLIPSIBLINGS | ES_AUTOHSCROLL | ES_LEFT;
    if (readOnly)
        style |= ES_READONLY;
    else
        style |= WS_TABSTOP;
    if (box.password)
        style |= ES_PASSWORD;
    HWND edit = CreateEdit(Handle, id, left, y, boxWidth, kBoxHeight, Font.Handle(), style);
    if (box.password)
        SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
    // A box without a limit takes as much as the system allows (the default would be 30000).
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(box.maxLength > 0 ? box.maxLength : 0), 0);
    SetWindowSubclass(edit, BoxProc, 0, 0);
    parts.push_back(edit);
    for (HWND part : parts)
        Hints->Set(part, box.hint);
    y += kBoxHeight + kRowGap;
    return edit;
}

void TSetIPPBXDetail::CreateControls()
{
    // Header and the red notices.
    Label(kDetailHeader1, kMargin, 10, kClientWidth - 2 * kMargin);
    Label(kDetailHeader2, kMargin, 28, kClientWidth - 2 * kMargin);
    Label(kDetailAttention1, kMargin, 52, kClientWidth - 2 * kMargin, SS_LEFT, idAttention1);
    Label(kDetailAttention2, kMargin + 12, 68, kClientWidth - 2 * kMargin - 12, SS_LEFT, idAttention2);
    // pnlSetting: its frame and the line below the address are painted by the dialog
    // (WM_PAINT), so no window lies over the rows.
    int y = kPanelTop + 10;
    C.edtKind = Row(kKindBox, idedtKind, y, kKindWidth, true);
    C.edtHost = Row(kHostBox, idedtHost, y, kBoxWidth, false);
    State.SeparatorY = y - kRowGap / 2;
    y += 8;
    const DetailPageInfo &page = PageInfo(State.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        C.PageBoxes.push_back(Row(page.boxes[i], idPageBox + static_cast<int>(i), y, kBoxWidth, false));
    // btnSet is no default button; btnCancel answers Escape (IDCANCEL).
    const int by = kClientHeight - 12 - kButtonHeight;
    C.btnSet = CreateButton(Handle, idbtnSet, kDetailSetButton, kClientWidth - kMargin - 2 * kButtonWidth - 6, by,
                            kButtonWidth, kButtonHeight, Font.Handle());
    C.btnCancel = CreateButton(Handle, idbtnCancel, kDetailCancelButton, kClientWidth - kMargin - kButtonWidth, by,
                               kButtonWidth, kButtonHeight, Font.Handle());
}

void TSetIPPBXDetail::FormCreate(const std::wstring &kindName, int32_t kind, TDetailRecord &record)
{
    State.IniPath = Ctx.Telport3ipIniPath();
    State.Record = &record;
    State.Page = PageForKind(kind);
    State.FKindName = kindName;
    State.FKind = kind;
    {
        TWaitCursor wait;
        ReadIPSettings();
        Hints.reset(new THints(Handle, Ctx.App));
        CreateControls();
        SetDevice();
    }
    State.LastFocus = C.edtHost;
}

// ReadIPSettings: once, when the dialog is created.
void TSetIPPBXDetail::ReadIPSettings()
{
    State.FIniExists = FileExists(State.IniPath);
    if (!State.FIniExists)
        return;
    Win32FileOps files;
    CheckedIniFile read = LoadIniFileChecked(files, State.IniPath);
    State.Read = ReadDetailValues(read.ini);
    State.ReadNotice = std::move(read.notice);
}

// SetDevice: the device name, the address read, the page for the code and its boxes
// filled from the values read.
void TSetIPPBXDetail::SetDevice()
{
    SetWindowTextW(C.edtKind, State.FKindName.c_str());
    SetWindowTextW(C.edtHost, FromSjis(State.Read.Host).c_str());
    const DetailPageInfo &page = PageInfo(State.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        SetWindowTextW(C.PageBoxes[i], FromSjis(State.Read[page.boxes[i].field]).c_str());
}

HWND TSetIPPBXDetail::BoxOf(DetailField field) const
{
    if (field == DetailField::Host)
        return C.edtHost;
    const DetailPageInfo &page = PageInfo(State.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        if (page.boxes[i].field == field)
            return C.PageBoxes[i];
    return C.edtHost;
}

// --- events ------------------------------------------------------------------------

LRESULT TSetIPPBXDetail::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
            if (LOWORD(wParam) == idbtnSet) {
                btnSetClick();
                return 0;
            }
            if (LOWORD(wParam) == idbtnCancel) {
                btnCancelClick();
                return 0;
            }
        }
        break;
    case WM_ACTIVATE:
        WMActivate(wParam);
        return 0;
    case WM_PAINT:
        FormPaint();
        return 0;
    case WM_CLOSE: // the close box: as "キャンセル"
        btnCancelClick();
        return 0;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(CtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

// As a dialog does: the focus goes back to the control that had it.
void TSetIPPBXDetail::WMActivate(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle, focus))
            State.LastFocus = focus;
    } else if (State.LastFocus && IsWindow(State.LastFocus)) {
        SetFocus(State.LastFocus);
    }
}

// The panel's etched frame and the line between the fixed rows and the page's rows.
void TSetIPPBXDetail::FormPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle, &ps);
    RECT frame = {kPanelLeft, kPanelTop, kPanelLeft + kPanelWidth, kPanelTop + kPanelHeight};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT line = {kPanelLeft + 10, State.SeparatorY, kPanelLeft + kPanelWidth - 10, State.SeparatorY + 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    EndPaint(Handle, &ps);
}

HBRUSH TSetIPPBXDetail::CtlColorStatic(HDC dc, HWND control)
{
    const int id = GetDlgCtrlID(control);
    if (id == idAttention1 || id == idAttention2)
        SetTextColor(dc, kAttentionColour);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE)); // the read-only device name is grey
    return GetSysColorBrush(COLOR_BTNFACE);
}

// btnSetClick: check, ask, save, tell, record, close.
void TSetIPPBXDetail::btnSetClick()
{
    DetailValues boxes;
    std::vector<DetailField> unstorable;
    const auto take = [&](DetailField field, HWND box) {
        bool refused = false;
        boxes[field] = BoxBytes(box, &refused);
        if (refused)
            unstorable.push_back(field);
    };
    take(DetailField::Host, C.edtHost);
    const DetailPageInfo &page = PageInfo(State.Page);
    for (size_t i = 0; i < page.boxCount; ++i)
        take(page.boxes[i].field, C.PageBoxes[i]);
    boxes = Trimmed(boxes);

    DetailCheck check = CheckStorable(State.Page, unstorable);
    if (check.ok)
        check = CheckDetail(State.Page, boxes);
    if (!check.ok) {
        CenteredMessageBox(Ctx.App, Handle, check.message, kToolCaption, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
        HWND box = BoxOf(check.focus);
        SetFocus(box);
        if (check.caretAtEnd)
            PutCaretAtEnd(box);
        return;
    }
    if (CenteredMessageBox(Ctx.App, Handle, ConfirmQuestion(State.FIniExists), kToolCaption, MB_YESNO | MB_ICONQUESTION,
                           0, 0, 0) != IDYES)
        return;
    DetailSaveResult saved;
    {
        TWaitCursor wait;
        Win32FileOps files;
        saved = SaveDetailSettings(files, State.IniPath, State.Page, boxes);
    }
    if (saved != DetailSaveResult::Saved) {
        // Nothing is recorded and the dialog stays open; the old file is untouched.
        CenteredMessageBox(Ctx.App, Handle, DetailSaveFailedText(State.IniPath), kToolCaption, MB_OK | MB_ICONERROR, 0,
                           0, 0);
        return;
    }
    CenteredMessageBox(Ctx.App, Handle, kDetailDoneText, kToolCaption, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
    State.Record->DetailDone = true;
    State.Record->DetailDevice = State.FKind;
    EndModal(Handle, IDOK);
}

} // namespace

int ShowSetIPPBXDetail(TToolContext &ctx, HWND owner, const std::wstring &kindName, int32_t kind, TDetailRecord &record)
{
    HINSTANCE instance =
        owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormWindowProc<TSetIPPBXDetail>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kSetIPPBXDetailClass;
    RegisterClassExW(&wc); // fails harmlessly when already registered

    // A fixed-size dialog window: caption and close box, no resizing.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND dialog = CreateWindowExW(exStyle, kSetIPPBXDetailClass, kDetailCaption, style, 0, 0, r.right - r.left,
                                  r.bottom - r.top, owner, nullptr, instance, &ctx);
    if (!dialog)
        return IDCANCEL;
    SetWindowContextHelpId(dialog, kHelpContextIpDetail); // F1 opens the guide at the dialog's page
    FormOf<TSetIPPBXDetail>(dialog)->FormCreate(kindName, kind, record);
    // The file was read as the dialog was made: what could not be read is told before
    // the dialog shows what could.
    const std::wstring notice = FormOf<TSetIPPBXDetail>(dialog)->ReadNotice();
    if (!notice.empty())
        CenteredMessageBox(ctx.App, owner, notice, kToolCaption, MB_OK | MB_ICONWARNING, owner ? 0 : 2, 0, 0);
    PlaceDialog(dialog, owner);
    return ShowModal(dialog); // destroys the dialog and its form
}

} // namespace lintest
