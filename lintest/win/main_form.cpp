/*
 * Runs the tool's two-page wizard window through FormWindowProc. WM_CREATE builds the controls and
 * posts WM_STARTUP, which checks the files, reads the settings, binds both line libraries, fills
 * the lists and shows the window. "次へ" hands the choices to RunApplySettings through the
 * ApplyWindow adapter, then shows the second page and enables receiving. The library's
 * notifications are copied into State.RecvQueue by the WM_* handlers and shown by ShowNotices only
 * while the second page is up and the window is enabled. "戻る" closes the line, and destruction
 * closes it, frees both libraries and saves the settings.
 */
#include "main_form.h"

#include "apply_settings.h"
#include "combo_items.h"
#include "control_classes.h"
#include "file_store.h"
#include "settings_check.h"
#include "ip_detail.h"
#include "message_box.h"
#include "modal_dialog.h"
#include "port_diagnosis_win.h"
#include "serial_ports_win.h"
#include "set_ippbx.h"
#include "sjis.h"
#include "text_convert.h"
#include "texts.h"
#include "ver_info.h"
#include "version_info.h"
#include "win_files.h"

namespace lintest {

namespace {

const wchar_t kMainClass[] = L"TMainForm";
// The client size is turned into the window size in Create, so these are the pixels the controls
// are placed in.
constexpr int kClientWidth = 479, kClientHeight = 471;
// Without WS_THICKFRAME or WS_MAXIMIZEBOX the window cannot be resized, so the fixed pixel layout
// holds.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Its own taskbar button (the application window has none); tabbing into the pages.
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr COLORREF kRed = RGB(255, 0, 0);

// The pages lie inside the page control with a margin of 4 pixels.
constexpr int kSheetX = 4, kSheetY = 4, kSheetW = 458, kSheetH = 407;

// A null record, a null text or a length of 0 or less gives an empty string. For example, Length
// 12 over a 10-byte text ending in a zero gives the 10 bytes.
std::string CopyNotifyText(LPARAM lParam)
{
    const auto *data = reinterpret_cast<const TNotifyData *>(lParam);
    if (!data || !data->Text || data->Length <= 0)
        return std::string();
    // Length bytes as the record says, but never past the text's terminating zero.
    return std::string(data->Text, strnlen(data->Text, static_cast<size_t>(data->Length)));
}

// The 50-byte name field may fill all 50 bytes without a terminating zero, so strnlen bounds it.
// The blanks are trimmed on the Shift-JIS bytes before conversion.
std::wstring TrimmedName(const char (&name)[50])
{
    return FromSjis(sjis_ini::TrimBlanks(std::string_view(name, strnlen(name, sizeof name))));
}

// Keeps the library's order of kinds and copies each name up to its terminator or the field's
// size, with its type code and USB flag.
std::vector<KindInfo> KindInfos(const TTelportDLL &dll)
{
    std::vector<KindInfo> kinds;
    for (const TKindRecord &k : dll.Kinds)
        kinds.push_back({std::string(k.Name, strnlen(k.Name, sizeof k.Name)), k.TypeCode, k.USBFlag});
    return kinds;
}

// Delivers messages sent to this thread (the library's notifications) while it waits.
void WaitDeliveringSent(DWORD ms)
{
    // The elapsed time is an unsigned difference of tick counts, so it stays correct when
    // GetTickCount wraps around.
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start) {
        // The wait wakes only for sent messages; the PeekMessageW call delivers them and leaves
        // posted messages in the queue. For ms 500, a wake at 120 ms is followed by a wait of at
        // most 380 ms.
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_SENDMESSAGE) == WAIT_OBJECT_0) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

} // namespace

HWND TMainForm::Create(TToolContext &ctx)
{
    // The control classes are registered before this window's class, because WM_CREATE creates
    // panels and paint boxes.
    HINSTANCE instance = ctx.App.Instance ? ctx.App.Instance : GetModuleHandleW(nullptr);
    RegisterControlClasses(instance);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormWindowProc<TMainForm>;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The system-colour convention (index + 1) paints the background in the face colour.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainClass;
    RegisterClassExW(&wc);
    RECT r = {0, 0, kClientWidth, kClientHeight};
    // The menu flag is TRUE because CreateControls attaches a menu bar, which takes part of the
    // window's height.
    AdjustWindowRectEx(&r, kStyle, TRUE, kExStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centred on the screen when first shown; no owner window.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    // The context travels as lpCreateParams, from which FormWindowProc builds the form at
    // WM_NCCREATE. The result is null when the window could not be made.
    return CreateWindowExW(kExStyle, kMainClass, kToolCaption, kStyle, x, y, w, h, nullptr, nullptr, instance, &ctx);
}

bool TMainForm::PreTranslate(HWND mainForm, MSG &msg)
{
    // Only messages for this window or its descendants are passed on. IsDialogMessageW gives them
    // Tab and arrow navigation, and turns Esc into the IDCANCEL command that OnCommand handles.
    if (!mainForm || !IsWindow(mainForm) || (msg.hwnd != mainForm && !IsChild(mainForm, msg.hwnd)))
        return false;
    // F1 is not handled here: the system turns the key into WM_HELP for the focused
    // control, which reaches this window through its parents; answering the key as
    // well would make one key press two help requests.
    return IsDialogMessageW(mainForm, &msg) != 0;
}

LRESULT TMainForm::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        // The window is not visible yet. FormCreate posts WM_STARTUP, so the startup work, with
        // its boxes and a possible DestroyWindow, runs from the message loop after CreateWindowExW
        // has returned.
        CreateControls();
        FormCreate();
        return 0;
    case WM_STARTUP:
        WMStartup();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    // The three notification handlers only queue. The show messages that they post drain the whole
    // queue, so one show message can show several notices.
    case WM_CALLERNUMBER:
        WMCallerNumber(lParam);
        return 0;
    case WM_LINEERROR:
        WMLineError(lParam);
        return 0;
    case WM_LINEINFO:
        WMLineInfo(lParam);
        return 0;
    case WM_SHOWNUMBER:
    case WM_SHOWERROR:
    case WM_SHOWINFO:
        ShowNotices();
        return 0;
    // wParam is nonzero when the window is enabled again.
    case WM_ENABLE:
        // A box or dialog of the tool has closed: what came meanwhile is shown now.
        if (wParam && !State.RecvQueue.Empty())
            PostMessageW(Handle, WM_SHOWNUMBER, 0, 0);
        return 0;
    // Labels, radio buttons and group boxes are all drawn transparent over the face colour.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(CtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_HELP:
        // From a dialog of the tool the request carries the dialog's context; F1 on
        // this window (the system's WM_HELP from the focused control) asks for the
        // page shown.
        if (GuideViewer)
            GuideViewer->AppHelp(HelpRequestContext(reinterpret_cast<const HELPINFO *>(lParam), State.HelpContext));
        // TRUE tells the sender that the help request was handled.
        return TRUE;
    case WM_ACTIVATE:
        // When WMActivate has sent the user to a pop-up, the default activation is skipped.
        if (WMActivate(wParam))
            return 0;
        break;
    case WM_SETCURSOR:
        // lParam is passed by reference and may be rewritten, and the break hands the rewritten
        // value to DefWindowProcW.
        WMSetCursor(wParam, lParam);
        break;
    case WM_CLOSE:
        // Returning 0 without DefWindowProcW keeps the window when the answer is No.
        if (FormCloseQuery()) {
            FormClose();
            DestroyWindow(Handle);
        }
        return 0;
    case WM_DESTROY:
        FormDestroy();
        // Ends the message loop that RunMessageLoop runs.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

void TMainForm::OnCommand(int id, int code)
{
    switch (id) {
    // Buttons react only to BN_CLICKED. Close, Esc and the exit menu item ignore the notification
    // code, since menu commands carry code 0.
    case idbtnNext:
        if (code == BN_CLICKED)
            btnNextClick();
        break;
    case idbtnPrior:
        if (code == BN_CLICKED)
            btnPriorClick();
        break;
    case idbtnClose:
    case IDCANCEL: // Esc presses "閉じる(&C)"
    case idmmExit:
        btnCloseClick();
        break;
    case idbtnDetail:
        if (code == BN_CLICKED)
            btnDetailClick();
        break;
    case idrbNormal:
    // The radio button's id becomes the line choice: 0 for analog or INS64, 1 for optical.
    case idrbIPPBX:
        if (code == BN_CLICKED)
            rbStateClick(id == idrbNormal ? 0 : 1);
        break;
    case idcbxnmlAdapter:
    // A selection change in either device list runs the same handler, which looks at both lists.
    case idcbxPBXAdapter:
        if (code == CBN_SELCHANGE)
            cbxAdapterClick();
        break;
    case idmmiGuide:
        mmiGuideClick();
        break;
    case idmmiVersion:
        mmiVersionClick();
        break;
    case idmmiDiagnosis:
        mmiDiagnosisClick();
        break;
    }
}

// The window's controls, each at its fixed pixel place (client area 479 x 471).
void TMainForm::CreateControls()
{
    HFONT f = FormFont.Handle();
    // Gives the form itself the form font, as dialog navigation and child controls may ask their
    // parent for it.
    SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);

    mmMain = CreateMenu();
    HMENU mmFile = CreatePopupMenu(), mmHelp = CreatePopupMenu();
    AppendMenuW(mmFile, MF_STRING, idmmiDiagnosis, kDiagMenuText);
    AppendMenuW(mmFile, MF_STRING, idmmExit, L"終了(&X)"); // stays last
    AppendMenuW(mmHelp, MF_STRING, idmmiGuide, L"操作ガイド(&H）");
    AppendMenuW(mmHelp, MF_STRING, idmmiVersion, L"バージョン情報(&A)");
    AppendMenuW(mmMain, MF_POPUP, reinterpret_cast<UINT_PTR>(mmFile), L"ファイル(&F)");
    AppendMenuW(mmMain, MF_POPUP, reinterpret_cast<UINT_PTR>(mmHelp), L"ヘルプ(&H)");
    SetMenu(Handle, mmMain);

    // The two page panels lie at the same place inside this container, and ShowPage shows one of
    // them.
    C.pgctlLintest = CreatePanel(Handle, idpgctlLintest, 4, 4, 466, 415);
    C.tabstEnv = CreatePanel(C.pgctlLintest, idtabstEnv, kSheetX, kSheetY, kSheetW, kSheetH);
    C.tabstRecvTel = CreatePanel(C.pgctlLintest, idtabstRecvTel, kSheetX, kSheetY, kSheetW, kSheetH);
    ShowWindow(C.tabstRecvTel, SW_HIDE);
    C.bvlLine = CreateBevelLine(Handle, idbvlLine, 8, 424, 462, 5);
    C.btnPrior = CreateButton(Handle, idbtnPrior, L"戻る(&P)", 225, 436, 76, 25, f);
    C.btnNext = CreateButton(Handle, idbtnNext, L"次へ(&N)", 306, 436, 76, 25, f);
    C.btnClose = CreateButton(Handle, idbtnClose, L"閉じる(&C)", 388, 436, 76, 25, f);
    // The version labels are made hidden; ShowLibraryVersions still sets their text.
    C.lblTelport3 = CreateLabel(Handle, idlblTelport3, L"Telport3.dll Version", 17, 433, f);
    C.lblTelportVersion = CreateLabel(Handle, idlblTelportVersion, L":  0.0.0.0 (0)", 142, 433, f, 120, 14);
    C.lblTelport3ip = CreateLabel(Handle, idlblTelport3ip, L"Telport3ip.dll Version", 17, 451, f);
    C.lblTelportIPVersion = CreateLabel(Handle, idlblTelportIPVersion, L":  0.0.0.0 (0)", 142, 451, f, 120, 14);
    for (HWND hidden : {C.lblTelport3, C.lblTelportVersion, C.lblTelport3ip, C.lblTelportIPVersion})
        ShowWindow(hidden, SW_HIDE);

    // Page 1: "１.　対応機器の指定".
    HWND p1 = C.tabstEnv;
    C.lblMsg1 = CreateLabel(p1, idlblMsg1, L"１.　対応機器の指定", 11, 6, f);
    C.lblMsg1_1 = CreateLabel(p1, idlblMsg1_1, L"ご利用の環境に合わせて対応機器を指定してください。", 26, 35, f);
    C.lblMsg1_2 = CreateLabel(p1, idlblMsg1_2, L"指定が完了したら「次へ」ボタンをクリックしてください。", 26, 55, f);
    C.Label3 = CreateLabel(p1, idLabel3,
                           L"詳しい使い方はキーボードの「F1」キーを押すと開く操作ガイドをご参照ください。", 26, 75, f);
    // As a container, the group box passes its radio buttons' and panels' WM_COMMAND on to this
    // window. Through the nested panels inside it, the combo boxes' reports arrive here as well.
    C.gbxAdapter = CreateGroupBox(p1, idgbxAdapter, L"対応機器設定", 11, 112, 445, 135, f);
    C.lblstate = CreateLabel(C.gbxAdapter, idlblstate, L"対応機器", 19, 25, f);
    // Only the first radio button starts a group, so the two radio buttons exclude each other.
    C.rbNormal = CreateRadio(C.gbxAdapter, idrbNormal, L"アナログ/INS64回線", 78, 20, 135, 21, f, true);
    C.rbIPPBX = CreateRadio(C.gbxAdapter, idrbIPPBX, L"光回線", 214, 20, 67, 21, f, false);
    SendMessageW(C.rbNormal, BM_SETCHECK, BST_CHECKED, 0); // analog/INS64 is chosen until the settings say otherwise
    // Both device panels share the same place inside the group box. The line choice shows one of
    // them.
    C.pnlNormal = CreatePanel(C.gbxAdapter, idpnlNormal, 0, 42, 445, 90);
    C.cbxnmlAdapter = CreateDropDownList(C.pnlNormal, idcbxnmlAdapter, 78, 4, 334, 20, f);
    C.lblPort = CreateLabel(C.pnlNormal, idlblPort, L"ポート", 36, 33, f);
    C.cbxPort = CreateDropDownList(C.pnlNormal, idcbxPort, 78, 30, 99, 20, f, 11);
    C.pnlIPPBX = CreatePanel(C.gbxAdapter, idpnlIPPBX, 0, 42, 445, 90);
    C.cbxPBXAdapter = CreateDropDownList(C.pnlIPPBX, idcbxPBXAdapter, 78, 4, 334, 20, f);
    C.btnDetail = CreateButton(C.pnlIPPBX, idbtnDetail, L"詳細設定(&D)", 78, 30, 99, 25, f);
    C.lblIPPBX = CreateLabel(C.pnlIPPBX, idlblIPPBX, L"※詳細設定を行う必要があります", 78, 64, f);
    ShowWindow(C.pnlIPPBX, SW_HIDE);

    // Page 2: "２.　電話番号の取得確認".
    HWND p2 = C.tabstRecvTel;
    C.lblMsg2 = CreateLabel(p2, idlblMsg2, L"２.　電話番号の取得確認", 10, 6, f);
    C.lblMsg2_1 = CreateLabel(p2, idlblMsg2_1,
                              L"電話がかかってきた際、電話番号取得に成功すると電話番号が表示されます。", 26, 35, f);
    C.Label1 = CreateLabel(p2, idLabel1, L"設定内容を変更する場合は「戻る」をクリックしてください。", 26, 55, f);
    C.gbxRecvState = CreateGroupBox(p2, idgbxRecvState, L"状態", 11, 112, 444, 88, f);
    C.lnlRecvState_1 = CreateLabel(C.gbxRecvState, idlnlRecvState_1, L"状態：", 88, 25, f);
    // The lowered, captioned panel shows the line state. SetLineState gives it its text and
    // colour.
    C.pnlRecvState = CreatePanel(C.gbxRecvState, idpnlRecvState, 128, 19, 201, 25, PNS_LOWERED | PNS_CAPTION, f);
    C.RecvTelNo = CreateLabel(C.gbxRecvState, idRecvTelNo, L"取得した電話番号：", 20, 56, f);
    C.pnlTelNo = CreatePanel(C.gbxRecvState, idpnlTelNo, 128, 50, 201, 25, PNS_LOWERED | PNS_CAPTION, f);
    // The paint box lies inside the number panel with a one-pixel inset and draws the caller
    // number in NumberFont.
    C.PaintBox1 = CreatePaintBox(C.pnlTelNo, idPaintBox1, 0, 1, 201, 23, NumberFont.Handle());
    C.gbxSetState = CreateGroupBox(p2, idgbxSetState, L"現在の設定内容", 11, 217, 444, 185, f);
    // The caption order matches the order of values in ShowSettingsSummary. Both use rowCount
    // rows.
    static const wchar_t *const captions[rowCount] = {L"回線：",     L"対応機器：",   L"ポート：",   L"IPアドレス：",
                                                      L"内線番号：", L"パスワード：", L"対象番号：", L"発信用内線："};
    static const int rowsY[rowCount] = {23, 41, 60, 79, 98, 117, 136, 155};
    for (int row = 0; row < rowCount; ++row) {
        // Caption labels end at x 118 (right-aligned), value labels start at x 128.
        HWND caption = CreateLabel(C.gbxSetState, idlblSetState_1 + row, captions[row], 0, rowsY[row], f);
        RECT r;
        GetWindowRect(caption, &r);
        SetWindowPos(caption, nullptr, 118 - (r.right - r.left), rowsY[row], 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        C.SummaryCaption[row] = caption;
        // The value labels have fixed 300 x 14 sizes and ids that follow idlblSetState_2 row by
        // row.
        C.SummaryValue[row] = CreateLabel(C.gbxSetState, idlblSetState_2 + row, L"-", 128, rowsY[row], f, 300, 14);
    }
}

void TMainForm::FormCreate()
{
    // The guide viewer and the hints need this window's handle, so they are made here rather than
    // in the constructor.
    GuideViewer.reset(new TPDFHelp(Ctx.App, Handle));
    GuideViewer->SetUp(Ctx.ToolFolder);
    Hints.reset(new THints(Handle, Ctx.App));
    PostMessageW(Handle, WM_STARTUP, 0, 0);
}

int TMainForm::Box(const std::wstring &text, UINT flags, int mode)
{
    return CenteredMessageBox(Ctx.App, Handle, text, kToolCaption, flags, mode, 0, 0);
}

// Adds MB_OK to the given icon flags.
int TMainForm::AppBox(const std::wstring &text, UINT flags) { return AppMessageBox(Ctx.App, text, MB_OK | flags); }

// Returns 0 while the optical library is not bound.
uint32_t TMainForm::IpVersion() { return State.Telport3ipDLL ? State.Telport3ipDLL->GetVersion() : 0; }

int32_t TMainForm::SelectedCode(HWND combo)
{
    const int index = ComboIndex(combo);
    // Returns 0 when nothing is selected; otherwise it returns the item data stored by ComboAdd.
    return index < 0 ? 0 : static_cast<int32_t>(ComboValue(combo, index));
}

const TKindRecord *TMainForm::SelectedAnalogKind()
{
    const int index = ComboIndex(C.cbxnmlAdapter);
    // Takes the list position as an index into the analog library's kinds. It returns null when
    // that library is unbound, nothing is selected, or the position is past the last kind.
    if (!State.Telport3DLL || index < 0 || static_cast<size_t>(index) >= State.Telport3DLL->Kinds.size())
        return nullptr;
    return &State.Telport3DLL->Kinds[static_cast<size_t>(index)];
}

bool TMainForm::CheckToolFiles()
{
    // The files are checked in this order, and only the first missing one is reported.
    for (const wchar_t *name : {L"Telport3.dll", L"Telport3ip.dll", L"Telport3ip"}) {
        if (!FileExists(Ctx.ToolFolder + name)) {
            Box(MissingFileText(name), MB_ICONERROR, 2);
            return false;
        }
    }
    return true;
}

void TMainForm::LoadSettings()
{
    TWaitCursor wait;
    Win32FileOps files;
    CheckedIniFile read = LoadIniFileChecked(files, Ctx.LintestIniPath());
    ReadSettings(read.ini, kMainWindowKeys, Ctx.Settings);
    // The notice about a file not read whole is kept until WMStartup shows it over the visible
    // window.
    State.SettingsNotice = std::move(read.notice);
}

void TMainForm::SaveSettings()
{
    // After a start-up that ended early the settings were never read nor the versions
    // taken: writing then would replace the stored values with defaults.
    if (!State.StartupDone)
        return;
    TWaitCursor wait;
    Win32FileOps files;
    LintestSettings written = Ctx.Settings;
    // The stored library versions are what NeedsVersionReset compares on the next start.
    written.DLL = State.DllVersionText;
    written.ipDLL = State.IpDllVersionText;
    // A file that cannot be read now is kept as it is (UpdateIniFile).
    UpdateIniFile(files, Ctx.LintestIniPath(), [&](IniFile &ini) { WriteSettings(ini, kMainWindowKeys, written); });
}

bool TMainForm::BindLibraries()
{
    // Each binding refers to the State slot that it fills. Index 0 binds the analog library, index
    // 1 the optical one.
    struct Binding {
        std::unique_ptr<TTelportDLL> &slot;
        uint8_t index;
        const wchar_t *failure;
    };
    const Binding bindings[] = {{State.Telport3DLL, 0, kAnalogKindsFailedText},
                                {State.Telport3ipDLL, 1, kOpticalKindsFailedText}};
    for (const Binding &b : bindings) {
        bool ok = false;
        {
            TWaitCursor wait;
            std::wstring bindFailure;
            b.slot = TTelportDLL::Create(Handle, Ctx.ToolFolder, b.index, bindFailure);
            if (!b.slot) {
                // A library that cannot be bound shows its own message and then the general
                // failure box. A bound library whose kinds fail to load shows only the general
                // box.
                AppBox(bindFailure, MB_ICONERROR); // the binding's own message first
            } else {
                b.slot->SetExtendMode(false);
                ok = b.slot->LoadKinds();
            }
        }
        if (!ok) {
            Box(b.failure, MB_ICONERROR, 2);
            // Stops at the first failure, so the second library stays unbound. WMStartup then
            // destroys the window.
            return false;
        }
    }
    return true;
}

void TMainForm::ReadLibraryVersions()
{
    // Needs both libraries bound, which BindLibraries has ensured by this point. The optical kind
    // count is corrected by version and by the two settings flags.
    const uint32_t ip = IpVersion();
    State.DllVersionText = VersionText(State.Telport3DLL->GetVersion());
    State.Telport3KindCount = static_cast<int>(State.Telport3DLL->Kinds.size());
    State.IpDllVersionText = VersionText(ip);
    std::vector<int32_t> codes;
    for (const TKindRecord &k : State.Telport3ipDLL->Kinds)
        codes.push_back(k.TypeCode);
    State.Telport3ipKindCount = CorrectedIpAdapterCount(ip, codes, Ctx.Settings.UseBelleBox, Ctx.Settings.UseOGW);
}

void TMainForm::ShowLibraryVersions()
{
    SetWindowTextW(C.lblTelportVersion,
                   VersionLabelText(State.Telport3DLL->GetVersion(), State.Telport3KindCount).c_str());
    SetWindowTextW(C.lblTelportIPVersion, VersionLabelText(IpVersion(), State.Telport3ipKindCount).c_str());
}

void TMainForm::FillDeviceLists()
{
    LintestSettings &s = Ctx.Settings;
    const uint32_t ip = IpVersion();
    const auto analog = AnalogDeviceItems(KindInfos(*State.Telport3DLL), ip);
    SendMessageW(C.cbxnmlAdapter, CB_RESETCONTENT, 0, 0);
    for (const DeviceItem &item : analog)
        ComboAdd(C.cbxnmlAdapter, FromSjis(item.Text), item.Code);
    // The start selection comes from the saved line type and adapter.
    ComboSelect(C.cbxnmlAdapter, AnalogStartIndex(analog, State.Telport3DLL->Kinds.size(), s.UseType, s.Adapter));

    const auto optical = OpticalDeviceItems(KindInfos(*State.Telport3ipDLL), s.UseBelleBox, s.UseOGW);
    SendMessageW(C.cbxPBXAdapter, CB_RESETCONTENT, 0, 0);
    for (const DeviceItem &item : optical)
        ComboAdd(C.cbxPBXAdapter, FromSjis(item.Text), item.Code);
    ComboSelect(C.cbxPBXAdapter, OpticalStartIndex(optical, s.UseType, s.Adapter));
}

void TMainForm::FillPortList()
{
    SendMessageW(C.cbxPort, CB_RESETCONTENT, 0, 0);
    State.PortNames = PortNames(ExtraComPorts(SerialDeviceMapNames()));
    for (const std::wstring &name : State.PortNames)
        ComboAdd(C.cbxPort, name, 0);
    // The saved port name is looked up only when the saved line type is analog (0). Otherwise the
    // first port is selected.
    ComboSelect(C.cbxPort, Ctx.Settings.UseType == 0 ? PortIndexByName(State.PortNames, Ctx.Settings.Port) : 0);
}

void TMainForm::WMStartup()
{
    if (!CheckToolFiles()) {
        // The window is destroyed before StartupDone is set, so FormDestroy skips SaveSettings and
        // the stored settings stay as they were.
        DestroyWindow(Handle); // ends the tool without the close question
        return;
    }
    LoadSettings();
    LintestSettings &s = Ctx.Settings;
    // With a saved optical line (UseType 1), the detail settings count as done for the saved
    // adapter.
    State.Detail = s.UseType == 1 ? TDetailRecord{true, s.Adapter} : TDetailRecord{false, 0};
    if (!BindLibraries()) {
        DestroyWindow(Handle);
        return;
    }
    ReadLibraryVersions();
    // From here on SaveSettings writes, because the settings and versions are now known.
    State.StartupDone = true;
    // When the libraries differ from those the settings were saved with, the choice falls back to
    // analog, adapter 0 and COM1.
    if (NeedsVersionReset(s.UseType, State.DllVersionText, State.IpDllVersionText, s.DLL, s.ipDLL)) {
        s.UseType = 0;
        s.Adapter = 0;
        s.Port = "COM1";
    }
    FillDeviceLists();
    if (s.UseType == 0 || s.UseType == 1)
        cbxAdapterClick(); // the port list is still empty: only the detail button and notice change
    FillPortList();
    // The port index at start is what PortAfterDeviceChange and RunApplySettings compare against.
    State.StartPortIndex = ComboIndex(C.cbxPort);
    ShowWindow(Handle, SW_SHOW);
    FormShow();
    UpdateWindow(Handle);
    // The wizard runs with what it could read; the user learns which file was not
    // read whole once the window is there.
    if (!State.SettingsNotice.empty())
        Box(State.SettingsNotice, MB_OK | MB_ICONWARNING, 0);
}

void TMainForm::FormShow()
{
    // Hides the application window again after the form has appeared.
    ShowWindow(Ctx.App.Handle, SW_HIDE);
    ShowPage(false);
    const int32_t useType = Ctx.Settings.UseType;
    if (useType == 0 || useType == 1) {
        SendMessageW(C.rbNormal, BM_SETCHECK, useType == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(C.rbIPPBX, BM_SETCHECK, useType == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
        // rbStateClick changes nothing when the choice equals State.LineChoice, so the panels are
        // also set explicitly below. A line type other than 0 or 1 leaves both panels hidden.
        rbStateClick(useType);
    }
    ShowWindow(C.pnlNormal, useType == 0 ? SW_SHOW : SW_HIDE);
    ShowWindow(C.pnlIPPBX, useType == 1 ? SW_SHOW : SW_HIDE);
    ShowLibraryVersions();
    // Needs Hints, which FormCreate has made before WM_STARTUP arrives.
    for (HWND w : {C.gbxAdapter, C.pnlNormal, C.pnlIPPBX})
        Hints->Set(w, L"対応機器を選択します");
    Hints->Set(C.rbNormal, L"アナログ回線もしくはINS64回線に対応した機器を使用します");
    Hints->Set(C.rbIPPBX, L"光回線に対応した機器を使用します");
    Hints->Set(C.cbxnmlAdapter, L"使用するナンバーディスプレイアダプター\r\nもしくはターミナルアダプターを選択します");
    Hints->Set(C.cbxPBXAdapter, L"使用する光回線対応機器を選択します");
    Hints->Set(C.btnDetail, L"詳細設定画面を表示します");
    Hints->Set(C.cbxPort, L"対応機器を接続しているポートを選択します");
    SetFocus(C.btnNext);
}

void TMainForm::rbStateClick(int tag)
{
    // A repeated click on the chosen line does nothing.
    if (tag == State.LineChoice)
        return;
    ShowWindow(C.pnlNormal, tag == 0 ? SW_SHOW : SW_HIDE);
    ShowWindow(C.pnlIPPBX, tag == 1 ? SW_SHOW : SW_HIDE);
    State.LineChoice = tag;
}

void TMainForm::SetDetailNeed(bool needed)
{
    EnableWindow(C.btnDetail, needed);
    ShowWindow(C.lblIPPBX, needed ? SW_SHOW : SW_HIDE);
}

void TMainForm::cbxAdapterClick()
{
    // On a selection in either list, the analog selection is checked first for a device that
    // belongs on the optical line.
    const uint32_t ip = IpVersion();
    const int32_t analogCode = SelectedCode(C.cbxnmlAdapter);
    if (const auto notice = VeSwitchNotice(ip, analogCode)) {
        Box(*notice, MB_ICONINFORMATION, 2);
        // The analog list goes back to its first item and the optical line is chosen.
        ComboSelect(C.cbxnmlAdapter, 0);
        SendMessageW(C.rbNormal, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(C.rbIPPBX, BM_SETCHECK, BST_CHECKED, 0);
        rbStateClick(1);
        int index = 0;
        // The optical item with the same code is selected: the last match if there are several, or
        // item 0 if there is none.
        for (int i = 0; i < ComboCount(C.cbxPBXAdapter); ++i)
            if (ComboValue(C.cbxPBXAdapter, i) == analogCode)
                index = i; // the last of several
        ComboSelect(C.cbxPBXAdapter, index);
        SetDetailNeed(DetailNeeded(ip, SelectedCode(C.cbxPBXAdapter)));
        return;
    }
    SetDetailNeed(DetailNeeded(ip, SelectedCode(C.cbxPBXAdapter)));
    // The port is adjusted only on the analog line and once the port list is filled. At startup
    // the list is still empty, so only the detail state changes there.
    if (SendMessageW(C.rbNormal, BM_GETCHECK, 0, 0) != BST_CHECKED || ComboCount(C.cbxPort) == 0)
        return;
    if (const TKindRecord *kind = SelectedAnalogKind())
        ComboSelect(C.cbxPort, PortAfterDeviceChange(kind->USBFlag, ComboIndex(C.cbxPort), State.StartPortIndex,
                                                       UsbPortIndex(State.PortNames)));
}

void TMainForm::btnDetailClick()
{
    TWaitCursor wait;
    ShowSetIPPBXDetail(Ctx, Handle, ComboText(C.cbxPBXAdapter), SelectedCode(C.cbxPBXAdapter), State.Detail);
}

// Posting WM_CLOSE sends every way of closing through FormCloseQuery.
void TMainForm::btnCloseClick() { PostMessageW(Handle, WM_CLOSE, 0, 0); }

void TMainForm::mmiGuideClick()
{
    if (GuideViewer)
        GuideViewer->AppHelp(kHelpContextGuideStart);
}

void TMainForm::mmiVersionClick()
{
    // The line's notifications keep being taken while the dialog is up; they wait in
    // the queue until it has closed.
    ShowVersionInfo(Ctx, Handle);
}

// The port diagnosis of the port chosen on the first page; the line must not be open
// (the diagnosis opens the port itself).
void TMainForm::mmiDiagnosisClick()
{
    // The second page means the line is open, so the diagnosis is refused.
    if (State.SecondPage) {
        Box(kDiagLineOpenText, MB_OK | MB_ICONINFORMATION, 0);
        return;
    }
    const std::wstring portName = ComboText(C.cbxPort);
    const int32_t port = PortNumberOf(portName);
    // A port name without a COM number gives 0, and no diagnosis runs.
    if (port == 0) {
        Box(kDiagUsbPortText, MB_OK | MB_ICONINFORMATION, 0);
        return;
    }
    std::vector<DiagListedKind> listed;
    wchar_t text[256];
    for (int i = 0; i < ComboCount(C.cbxnmlAdapter); ++i) {
        // Items of 256 characters or more are left out, because the buffer holds 255 characters
        // and the terminating zero.
        if (SendMessageW(C.cbxnmlAdapter, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 256)
            continue;
        SendMessageW(C.cbxnmlAdapter, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        listed.push_back({static_cast<int32_t>(ComboValue(C.cbxnmlAdapter, i)), text});
    }
    const int32_t chosen = ShowPortDiagnosis(Ctx, Handle, port, portName, listed);
    // 0 means that no kind was chosen in the diagnosis.
    if (chosen != 0)
        SelectAnalogKind(chosen);
}

// The kind found, put on the first page as the user's own choice would be: the analog
// line, the kind in its list, then what a choice in the list does (cbxAdapterClick).
void TMainForm::SelectAnalogKind(int32_t typeCode)
{
    // Only the first item with the code is used. A code not in the list changes nothing.
    for (int i = 0; i < ComboCount(C.cbxnmlAdapter); ++i) {
        if (ComboValue(C.cbxnmlAdapter, i) != typeCode)
            continue;
        SendMessageW(C.rbNormal, BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(C.rbIPPBX, BM_SETCHECK, BST_UNCHECKED, 0);
        rbStateClick(0);
        ComboSelect(C.cbxnmlAdapter, i);
        cbxAdapterClick();
        return;
    }
}

bool TMainForm::FormCloseQuery()
{
    // A WM_CLOSE dispatched by the box's own message loop finds the flag set and is refused.
    if (State.CloseAsked)
        return false; // the question is up already
    State.CloseAsked = true;
    // Notifications that come while the question is up wait in the queue: shown after
    // No, dropped with the window after Yes.
    const bool yes = Box(kCloseQuestionText, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 2) == IDYES;
    State.CloseAsked = false;
    return yes;
}

void TMainForm::FormClose()
{
    TWaitCursor wait;
    // The guide document is closed before the window is destroyed.
    if (GuideViewer)
        GuideViewer->CloseDocument();
}

void TMainForm::FormDestroy()
{
    // Receiving stops and the queue is emptied first, so anything the line reports while it closes
    // is dropped.
    Ctx.ReceiveEnabled = false;
    State.RecvQueue.Clear();
    if (State.CurrentDLL)
        State.CurrentDLL->CloseLine();
    // CurrentDLL points into one of the two libraries that State owns. It is cleared before they
    // are freed.
    State.CurrentDLL = nullptr;
    State.Telport3DLL.reset();
    State.Telport3ipDLL.reset();
    GuideViewer.reset();
    // SaveSettings uses only State and the context, so it can run after the libraries are gone.
    SaveSettings();
    Hints.reset();
    if (Ctx.App.MainForm == Handle)
        Ctx.App.MainForm = nullptr;
}

// The application's last active pop-up (a message box or dialog of the tool).
static HWND LastActivePopup(HWND app, HWND main)
{
    // GetLastActivePopup returns the window itself when it has no pop-up. The application window's
    // pop-ups are looked at first, then the main window's; the main window alone gives null.
    HWND popup = app ? GetLastActivePopup(app) : nullptr;
    if (!popup || popup == app)
        popup = GetLastActivePopup(main);
    return popup == main ? nullptr : popup;
}

bool TMainForm::WMActivate(WPARAM wParam)
{
    // Acts only on activation by means other than a mouse click while the window is disabled, that
    // is, while a box or dialog of the tool is up.
    if (LOWORD(wParam) != WA_ACTIVE || IsWindowEnabled(Handle))
        return false;
    HWND popup = LastActivePopup(Ctx.App.Handle, Handle);
    if (!popup)
        return false;
    SetForegroundWindow(popup);
    return true;
}

void TMainForm::WMSetCursor(WPARAM wParam, LPARAM &lParam)
{
    const UINT mouse = HIWORD(lParam);
    // HTERROR marks a pointer over this window while it is disabled. Only a mouse button press
    // goes on.
    if (reinterpret_cast<HWND>(wParam) != Handle || static_cast<short>(LOWORD(lParam)) != HTERROR)
        return;
    if (mouse != WM_LBUTTONDOWN && mouse != WM_RBUTTONDOWN && mouse != WM_MBUTTONDOWN && mouse != WM_XBUTTONDOWN)
        return;
    if (HWND popup = LastActivePopup(Ctx.App.Handle, Handle)) {
        SetForegroundWindow(popup);
        // Places the main window directly behind the pop-up, so the pop-up stays in front of it.
        SetWindowPos(Handle, popup, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (mouse == WM_LBUTTONDOWN)
        lParam = MAKELPARAM(LOWORD(lParam), WM_RBUTTONDOWN); // no beep for the click
}

HBRUSH TMainForm::CtlColor(HDC dc, HWND control)
{
    // The system colour brush is returned without being made here, so nothing is deleted
    // afterwards.
    SetBkMode(dc, TRANSPARENT);
    // The "※詳細設定…" notice alone is red. Every other label and button uses the system text colour.
    SetTextColor(dc, control == C.lblIPPBX ? kRed : GetSysColor(COLOR_BTNTEXT));
    return GetSysColorBrush(COLOR_BTNFACE);
}

// ---- "次へ", the second page and the notifications ----

void TMainForm::ShowPage(bool second)
{
    State.SecondPage = second;
    ShowWindow(C.tabstEnv, second ? SW_HIDE : SW_SHOW);
    ShowWindow(C.tabstRecvTel, second ? SW_SHOW : SW_HIDE);
    // "戻る" is enabled only on the second page and "次へ" only on the first.
    EnableWindow(C.btnPrior, second);
    EnableWindow(C.btnNext, !second);
    HWND focus = GetFocus();
    // When focus was on a control that is now hidden or disabled, it moves to the page's button.
    // For example, after "次へ", which is now disabled, focus goes to "戻る".
    if (!focus || !IsWindowVisible(focus) || !IsWindowEnabled(focus))
        SetFocus(second ? C.btnPrior : C.btnNext);
}

void TMainForm::SetLineState(LineStateView state)
{
    const StatePanelLook look = StatePanel(state);
    SetWindowTextW(C.pnlRecvState, look.Text);
    SendMessageW(C.pnlRecvState, PNM_SETCOLOR, look.Colour, 0);
}

void TMainForm::btnNextClick()
{
    // A second "次へ" on the second page does nothing.
    if (State.SecondPage)
        return;
    // When the settings were not applied, the first page stays.
    if (!ApplySettings())
        return;
    ShowSettingsSummary();
    ShowPage(true);
    SetLineState(LineStateView::Waiting);
    SetWindowTextW(C.pnlTelNo, L"");
    // The number panel's own caption is cleared too, since the paint box draws the number.
    SetWindowTextW(C.PaintBox1, L""); // a new test starts without the number of the last one
    InvalidateRect(C.PaintBox1, nullptr, TRUE);
    {
        TWaitCursor wait;
        Win32FileOps files;
        // Only the line type, adapter and port keys are written, so the other keys in the file
        // stay.
        UpdateIniFile(files, Ctx.LintestIniPath(), [&](IniFile &ini) {
            WriteSettings(ini, {SettingKey::UseType, SettingKey::Adapter, SettingKey::Port}, Ctx.Settings);
        });
    }
    // The queue was emptied when the line opened: what the line reported since (while
    // the confirmation was up) is shown now, in order.
    State.HelpContext = kHelpContextCallTestPage;
    // Enables receiving before the queue is drained, so the handlers keep queueing from here on.
    Ctx.ReceiveEnabled = true;
    ShowNotices();
}

// The window's side of the sequence of "次へ(&N)": its boxes, focus and port list, the
// port test, the waits, and the binding of the chosen line.
class TMainForm::ApplyWindow : public ApplySystem {
public:
    // Lives only for one ApplySettings call and works on the form that it refers to.
    explicit ApplyWindow(TMainForm &form) : F(form) {}

    void ShowAppMessage(const std::wstring &text, ApplyIcon icon) override
    {
        // Any icon other than Information or Warning shows as an error.
        const UINT flags = icon == ApplyIcon::Information ? MB_ICONINFORMATION
                           : icon == ApplyIcon::Warning   ? MB_ICONWARNING
                                                          : static_cast<UINT>(MB_ICONERROR);
        F.AppBox(text, flags);
    }
    void ShowWindowMessage(const std::wstring &text) override { F.Box(text, MB_ICONINFORMATION, 0); }
    bool Confirm(const std::wstring &question) override
    {
        return F.Box(question, MB_YESNO | MB_ICONQUESTION, 2) == IDYES;
    }
    void SelectPort(int index) override { ComboSelect(F.C.cbxPort, index); }
    void Focus(ApplyFocus control) override { SetFocus(control == ApplyFocus::Port ? F.C.cbxPort : F.C.btnDetail); }
    bool TestOpenPort(const std::wstring &name) override
    {
        // With a share mode of 0 the open fails while any other handle holds the port. A
        // successful test handle is closed at once.
        HANDLE port = CreateFileW(PortDevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        if (port == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(port);
        return true;
    }
    // Sent messages are delivered during the wait, so the library's notifications are taken while
    // it lasts.
    void Wait(uint32_t ms) override { WaitDeliveringSent(ms); }
    void EnsureDefaultHost() override { F.EnsureDefaultHost(); }
    void UseLibrary(int32_t lineChoice) override
    {
        // Choice 1 selects the optical library and anything else the analog one. State keeps
        // ownership.
        F.State.CurrentDLL = (lineChoice == 1 ? F.State.Telport3ipDLL : F.State.Telport3DLL).get();
    }
    void SetExtendMode(bool value) override { Dll().SetExtendMode(value); }
    void LoadKinds() override { Dll().LoadKinds(); }
    void SelectKind(int32_t typeCode) override { Dll().SelectKind(typeCode); }
    void SetDeviceType(int32_t typeCode) override { Dll().SetDeviceType(typeCode); }
    void SetPort(int32_t port) override { Dll().SetPort(port); }
    int32_t LineState() override { return Dll().LineState; }
    void OpenLine() override { Dll().OpenLine(); }
    void OpenLineEx(int32_t lineIndex, int32_t option) override { Dll().OpenLineEx(lineIndex, option); }
    // The selected kind's 50-byte name field, trimmed and converted.
    std::wstring SelectedKindName() override { return TrimmedName(Dll().SelectedKind.Name); }
    void EmptyNoticeQueue() override { F.State.RecvQueue.Clear(); }
    void EnableReceive() override { F.Ctx.ReceiveEnabled = true; }

private:
    // Both libraries are bound before the window shows (WMStartup).
    TTelportDLL &Dll() { return *F.State.CurrentDLL; }
    TMainForm &F;
};

bool TMainForm::ApplySettings()
{
    TWaitCursor wait;
    ApplyChoice choice;
    choice.LineChoice = State.LineChoice;
    const TKindRecord *kind = SelectedAnalogKind();
    choice.AnalogUsbFlag = kind ? kind->USBFlag : 0;
    choice.AnalogCode = SelectedCode(C.cbxnmlAdapter);
    choice.OpticalCode = SelectedCode(C.cbxPBXAdapter);
    choice.PortIndex = ComboIndex(C.cbxPort);
    choice.StartPortIndex = State.StartPortIndex;
    choice.UsbPortIndex = UsbPortIndex(State.PortNames);
    choice.PortText = ComboText(C.cbxPort);
    // The port text is also passed in Shift-JIS bytes.
    choice.PortBytes = ToSjis(choice.PortText);
    choice.IpVersion = IpVersion();
    choice.DetailDone = State.Detail.DetailDone;
    choice.DetailDevice = State.Detail.DetailDevice;
    ApplyWindow system(*this);
    // RunApplySettings works through the adapter and may change Ctx.Settings. Its result decides
    // whether the second page is shown.
    return RunApplySettings(choice, Ctx.Settings, system);
}

void TMainForm::EnsureDefaultHost()
{
    TWaitCursor wait;
    Win32FileOps files;
    // An existing file that cannot be read is kept: writing only Host would drop the
    // settings it holds. The open that follows reports what the library makes of it.
    EnsureDefaultHostSetting(files, Ctx.Telport3ipIniPath());
}

void TMainForm::ShowSettingsSummary()
{
    IniFile ipIni;
    // The optical library's file is read only for the optical line. Otherwise the summary gets an
    // empty IniFile.
    if (State.LineChoice == 1) {
        Win32FileOps files;
        ipIni = LoadIniFile(files, Ctx.Telport3ipIniPath());
    }
    const SummaryRows rows =
        SettingsSummary(State.LineChoice, ComboText(C.cbxnmlAdapter), ComboText(C.cbxPort), ComboText(C.cbxPBXAdapter),
                        SelectedCode(C.cbxPBXAdapter), ipIni, [](std::string_view bytes) { return FromSjis(bytes); });
    // The order matches the captions built in CreateControls.
    const std::wstring *values[rowCount] = {&rows.State, &rows.Adapter,  &rows.Port,  &rows.Host,
                                            &rows.User,  &rows.Password, &rows.Telno, &rows.From};
    for (int row = 0; row < rowCount; ++row)
        SetWindowTextW(C.SummaryValue[row], values[row]->c_str());
}

void TMainForm::btnPriorClick()
{
    if (!State.SecondPage)
        return;
    // Receiving stops before the line closes, so nothing is queued during the close, and what was
    // queued before is cleared next.
    Ctx.ReceiveEnabled = false;
    if (State.CurrentDLL)
        State.CurrentDLL->CloseLine();
    State.RecvQueue.Clear(); // the line is left: what it reported is no longer shown
    AppBox(kReceiveStopsText, MB_ICONINFORMATION);
    ShowPage(false);
    State.HelpContext = kHelpContextSelectPage;
}

// The notification handlers run while the library's thread waits in SendMessage:
// they copy, queue and post, nothing more. They take every notification of the open
// line; ShowNotices decides when each is shown.
void TMainForm::PostShowMessage(LineNotice::Kind kind)
{
    // Each notice kind has its own show message, though all three run ShowNotices.
    const UINT msg = kind == LineNotice::Kind::CallerNumber ? WM_SHOWNUMBER
                     : kind == LineNotice::Kind::LineError  ? WM_SHOWERROR
                                                            : WM_SHOWINFO;
    PostMessageW(Handle, msg, 0, 0);
}

void TMainForm::WMCallerNumber(LPARAM lParam)
{
    // Notices are dropped while receiving is off: on the first page, during startup and while the
    // window is destroyed.
    if (!Ctx.ReceiveEnabled)
        return;
    State.RecvQueue.Push({LineNotice::Kind::CallerNumber, 12, CopyNotifyText(lParam)});
    PostShowMessage(LineNotice::Kind::CallerNumber);
}

void TMainForm::WMLineError(LPARAM lParam)
{
    if (!Ctx.ReceiveEnabled)
        return;
    const auto *data = reinterpret_cast<const TNotifyData *>(lParam);
    // A null record gives code 0 and an empty text.
    State.RecvQueue.Push({LineNotice::Kind::LineError, data ? data->Code : 0, CopyNotifyText(lParam)});
    PostShowMessage(LineNotice::Kind::LineError);
}

void TMainForm::WMLineInfo(LPARAM lParam)
{
    if (!Ctx.ReceiveEnabled)
        return;
    const auto *data = reinterpret_cast<const TNotifyData *>(lParam);
    State.RecvQueue.Push({LineNotice::Kind::LineInfo, data ? data->Code : 0, CopyNotifyText(lParam)});
    PostShowMessage(LineNotice::Kind::LineInfo);
}

// Shows what the queue holds, in order, while the second page shows and no box or
// dialog of the tool is up (each of them disables this window). An error or an
// information box shown from here stops the rest until it has closed.
void TMainForm::ShowNotices()
{
    if (State.ShowingNotices)
        return; // the loop below goes on when the box it shows has closed
    State.ShowingNotices = true;
    // The destructor clears the flag when the loop ends, also when a handler throws.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{State.ShowingNotices};
    // TakeShowable yields nothing while the first page is shown or the window is disabled, and the
    // loop then ends. The re-enabled window's WM_ENABLE posts a new show message when notices are
    // waiting.
    while (const auto notice = State.RecvQueue.TakeShowable(State.SecondPage, !IsWindowEnabled(Handle))) {
        switch (notice->kind) {
        case LineNotice::Kind::CallerNumber:
            WMShowNumber(notice->text);
            break;
        case LineNotice::Kind::LineError:
            State.LastErrorCode = notice->code;
            State.LastErrorText = notice->text;
            WMShowError();
            break;
        case LineNotice::Kind::LineInfo:
            State.LastInfoCode = notice->code;
            State.LastInfoText = notice->text;
            WMShowInfo();
            break;
        }
    }
}

void TMainForm::WMShowNumber(const std::string &caller)
{
    TWaitCursor wait;
    // A number that is empty or only blanks is ignored, and the line state stays as it was.
    if (sjis_ini::TrimBlanks(caller).empty())
        return;
    const std::wstring shown = CallerDisplayText(caller, [](std::string_view bytes) { return FromSjis(bytes); });
    SetWindowTextW(C.pnlTelNo, L"");
    // The box is cleared before the number is drawn: a short text never shows
    // through it what is left of a longer one.
    SetWindowTextW(C.PaintBox1, shown.c_str());
    RedrawWindow(C.PaintBox1, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SetLineState(LineStateView::NumberReceived);
}

void TMainForm::WMShowError()
{
    // Error codes for which LineErrorShown is false are dropped without a box or a state change.
    if (!LineErrorShown(State.LastErrorCode))
        return;
    Box(LineErrorMessage(State.LastErrorCode, FromSjis(State.LastErrorText)), MB_ICONERROR, 2);
    SetLineState(LineStateView::Failed);
}

void TMainForm::WMShowInfo()
{
    Box(LineInfoMessage(State.LastInfoCode, FromSjis(State.LastInfoText)), MB_ICONINFORMATION, 2);
    // After the information box, the panel shows waiting again.
    SetLineState(LineStateView::Waiting);
}

} // namespace lintest
