// TMainForm: the tool's main window, a fixed-size two-page wizard. Page 1 "１.　対応機器
// の指定" chooses line type, device and port; "次へ(&N)" checks, confirms, stores the
// choice and opens the line; page 2 "２.　電話番号の取得確認" shows the settings in use,
// the line state and each caller number the library reports; "戻る(&P)" closes it.
//
// The pattern every window of the tool follows (one window per file):
// - the window's own state is a plain struct (TMainFormState here), its controls a
//   struct of handles (TMainFormControls);
// - the window procedure only routes messages to handlers named after the form's
//   events and messages (FormCreate, btnNextClick, WMStartup, ...);
// - handlers move values between controls, state and the portable decisions of
//   lintest/core (main_rules.h, and apply_settings.h for the sequence of "次へ(&N)"
//   here); they decide nothing themselves;
// - everything from outside comes in explicitly: the tool's context (TToolContext:
//   folders, settings, application object, notification gate) is handed to Create;
// - dialogs are opened through one function each (ShowSetIPPBXDetail,
//   ShowVersionInfo, ShowPortDiagnosis) and placed with PlaceDialog.
#ifndef LINTEST_MAIN_FORM_H
#define LINTEST_MAIN_FORM_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "controls.h"
#include "form_window.h"
#include "help_contexts.h"
#include "hints.h"
#include "ip_detail.h"
#include "line_notices.h"
#include "main_rules.h"
#include "pdf_help_win.h"
#include "telport.h"

namespace lintest {

constexpr UINT WM_STARTUP = 0x8100;
constexpr UINT WM_SHOWNUMBER = 0x06F0;
constexpr UINT WM_SHOWERROR = 0x06F2;
constexpr UINT WM_SHOWINFO = 0x06F4;

// Control ids: tests and the operation guide's screenshots find controls by them.
enum MainFormControlId : int {
    idpgctlLintest = 100,
    idtabstEnv,
    idtabstRecvTel,
    idbvlLine,
    idbtnPrior,
    idbtnNext,
    idbtnClose,
    idlblTelport3,
    idlblTelportVersion,
    idlblTelport3ip,
    idlblTelportIPVersion,
    // page 1
    idlblMsg1 = 200,
    idlblMsg1_1,
    idlblMsg1_2,
    idLabel3,
    idgbxAdapter,
    idlblstate,
    idrbNormal,
    idrbIPPBX,
    idpnlNormal,
    idcbxnmlAdapter,
    idlblPort,
    idcbxPort,
    idpnlIPPBX,
    idcbxPBXAdapter,
    idbtnDetail,
    idlblIPPBX,
    // page 2
    idlblMsg2 = 300,
    idlblMsg2_1,
    idLabel1,
    idgbxRecvState,
    idlnlRecvState_1,
    idpnlRecvState,
    idRecvTelNo,
    idpnlTelNo,
    idPaintBox1,
    idgbxSetState,
    idlblSetState_1 = 320, // caption labels 320..327, value labels 330..337
    idlblSetState_2 = 330,
    // menu
    idmmExit = 400,
    idmmiGuide,
    idmmiVersion,
    idmmiDiagnosis,
};

// Order of the eight summary rows (caption label idlblSetState_1 + row, value
// label idlblSetState_2 + row).
enum SummaryRow { rowState, rowAdapter, rowPort, rowHost, rowUser, rowPassword, rowTelno, rowFrom, rowCount };

struct TMainFormControls {
    HWND pgctlLintest, tabstEnv, tabstRecvTel, bvlLine, btnPrior, btnNext, btnClose;
    HWND lblTelport3, lblTelportVersion, lblTelport3ip, lblTelportIPVersion;
    HWND lblMsg1, lblMsg1_1, lblMsg1_2, Label3, gbxAdapter, lblstate, rbNormal, rbIPPBX;
    HWND pnlNormal, cbxnmlAdapter, lblPort, cbxPort, pnlIPPBX, cbxPBXAdapter, btnDetail, lblIPPBX;
    HWND lblMsg2, lblMsg2_1, Label1, gbxRecvState, lnlRecvState_1, pnlRecvState, RecvTelNo, pnlTelNo, PaintBox1;
    HWND gbxSetState;
    HWND SummaryCaption[rowCount], SummaryValue[rowCount];
};

struct TMainFormState {
    int32_t LineChoice = 0; // 0 analog/INS64 (rbNormal), 1 optical (rbIPPBX)
    int StartPortIndex = 0; // cbxPort index selected at the end of the start-up work
    std::vector<std::wstring> PortNames; // cbxPort's items, "USB" last
    TDetailRecord Detail;   // DetailDone, DetailDevice
    // Every notification of the open line (caller texts, line errors, line
    // information), in order of arrival, until the second page shows it.
    LineNoticeQueue RecvQueue;
    bool ShowingNotices = false; // an entry is being shown (an error's box may be up)
    int32_t LastErrorCode = 0;
    std::string LastErrorText;
    int32_t LastInfoCode = 0;
    std::string LastInfoText;
    // The library bindings and the versions found, owned by the window:
    std::unique_ptr<TTelportDLL> Telport3DLL, Telport3ipDLL;
    TTelportDLL *CurrentDLL = nullptr;
    std::string DllVersionText, IpDllVersionText;
    int Telport3KindCount = 0, Telport3ipKindCount = 0;
    int32_t HelpContext = kHelpContextSelectPage;
    std::wstring SettingsNotice; // what of "Lintest.ini" could not be read, told once shown
    bool StartupDone = false; // settings read and library versions taken: SaveSettings may write
    bool SecondPage = false;  // which page shows
    bool CloseAsked = false;  // the close question was answered Yes
};

class TMainForm {
public:
    // Creates the window hidden and posts WM_STARTUP to it. ctx outlives the window.
    static HWND Create(TToolContext &ctx);
    // Keyboard handling of the main window (Tab, Esc, mnemonics) for the message loop.
    static bool PreTranslate(HWND mainForm, MSG &msg);

private:
    explicit TMainForm(HWND wnd, TToolContext &ctx) : Handle(wnd), Ctx(ctx), FormFont(12), NumberFont(16) {}
    friend LRESULT CALLBACK FormWindowProc<TMainForm>(HWND, UINT, WPARAM, LPARAM);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);

    // Page 1 and the window (form events and window-message handlers).
    void FormCreate();
    void CreateControls();
    void WMStartup();
    bool CheckToolFiles();
    bool BindLibraries();
    void LoadSettings();
    void SaveSettings();
    void ReadLibraryVersions();
    void ShowLibraryVersions();
    void FillDeviceLists();
    void FillPortList();
    void FormShow();
    void rbStateClick(int tag);
    void cbxAdapterClick();
    void SetDetailNeed(bool needed);
    void btnDetailClick();
    void btnCloseClick();
    void mmiGuideClick();
    void mmiVersionClick();
    void mmiDiagnosisClick();
    void SelectAnalogKind(int32_t typeCode);
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    bool WMActivate(WPARAM wParam);
    void WMSetCursor(WPARAM wParam, LPARAM &lParam);
    // Page 2 and the notifications.
    void btnNextClick();
    bool ApplySettings();
    class ApplyWindow; // its ApplySystem
    void EnsureDefaultHost();
    void ShowSettingsSummary();
    void btnPriorClick();
    void ShowPage(bool second);
    void SetLineState(LineStateView state);
    void WMCallerNumber(LPARAM lParam);
    void WMLineError(LPARAM lParam);
    void WMLineInfo(LPARAM lParam);
    void PostShowMessage(LineNotice::Kind kind);
    void ShowNotices();
    void WMShowNumber(const std::string &caller);
    void WMShowError();
    void WMShowInfo();
    HBRUSH CtlColor(HDC dc, HWND control);

    int Box(const std::wstring &text, UINT flags, int mode);
    int AppBox(const std::wstring &text, UINT flags);
    uint32_t IpVersion();
    int32_t SelectedCode(HWND combo);
    const TKindRecord *SelectedAnalogKind();

    HWND Handle;
    TToolContext &Ctx;
    TFont FormFont, NumberFont;
    TMainFormControls C = {};
    TMainFormState State;
    std::unique_ptr<THints> Hints;
    std::unique_ptr<TPDFHelp> GuideViewer;
    HMENU mmMain = nullptr;
};

} // namespace lintest

#endif
