/*
 * Runs a modal dialog that listens on one port for a device, shows progress during detection, then
 * lists the ranked kinds to choose from or saves what was captured to the desktop.
 * ShowPortDiagnosis creates the window, FormCreate builds the controls and starts a worker thread,
 * and ShowModal runs the loop. The worker writes progress text into a DiagShared under its lock
 * and posts WM_DIAGPROGRESS. At the end it stores the outcome and posts WM_DIAGDONE, after which
 * WMDiagDone fills the list. Select writes the kind through the caller's pointer and ends with
 * IDOK; both close paths join the worker before EndModal.
 */
#include "port_diagnosis_win.h"

#include <shlobj.h>

#include <atomic>
#include <memory>

#include "app.h"
#include "controls.h"
#include "detect_run.h"
#include "form_window.h"
#include "help_contexts.h"
#include "message_box.h"
#include "modal_dialog.h"
#include "settings_folder_win.h"
#include "texts.h"
#include "tp_version.h"

namespace lintest {

// Registered on every call to ShowPortDiagnosis. A repeat registration fails, and the class
// registered first stays in use.
const wchar_t kPortDiagnosisClass[] = L"TPortDiagnosis";

namespace {

// Private messages from the worker to this window: new progress text, and the run finished with
// Outcome set.
constexpr UINT WM_DIAGPROGRESS = WM_APP + 40;
constexpr UINT WM_DIAGDONE = WM_APP + 41;

// Client size in pixels. kInner is 540 - 2 * 12 = 516, and kButtonsY is 330 - 12 - 25 = 293, the
// top of the bottom button row.
constexpr int kClientWidth = 540, kClientHeight = 330;
constexpr int kMargin = 12, kInner = kClientWidth - 2 * kMargin;
constexpr int kButtonHeight = 25, kButtonsY = kClientHeight - 12 - kButtonHeight;

// What the worker thread hands the window: the two progress lines under a lock, the
// outcome once the run has ended (read by the window only after WM_DIAGDONE).
struct DiagShared {
    DiagShared() { InitializeCriticalSection(&Lock); }
    ~DiagShared() { DeleteCriticalSection(&Lock); }
    // Guards only Progress and Prompt. Cancel is atomic. Outcome needs no lock because the worker
    // writes it before posting WM_DIAGDONE.
    CRITICAL_SECTION Lock;
    std::wstring Progress, Prompt;
    std::atomic<bool> Cancel{false};
    tp::DetectOutcome Outcome;
    // Set before the thread starts; the thread only reads them.
    HWND Window = nullptr;
    int32_t Port = 0;
};

struct TPortDiagnosisState {
    int32_t PortNumber = 0;
    std::wstring PortName;
    std::vector<DiagListedKind> Listed;
    std::vector<DiagResultRow> Rows;
    // Null whenever there is no thread to join; StopWorker resets it.
    HANDLE Worker = nullptr;
    bool Running = false;
    // Set by WMDiagDone; Select and Save do nothing until then.
    bool Finished = false;
    // Points at a local of ShowPortDiagnosis that outlives the modal loop.
    int32_t *Chosen = nullptr; // the opener's: the kind chosen with "この機種を選択"
};

struct TPortDiagnosisControls {
    HWND lblPort, lblIntro, lblProgress, lblCallPrompt, lstKinds, lblResult;
    HWND btnStop, btnSelect, btnSave, btnHelp, btnClose;
};

// Runs on its own thread. Each progress step updates the shared texts and posts one
// WM_DIAGPROGRESS, so one message may find several steps applied and shows only the latest.
DWORD WINAPI DiagWorker(void *param)
{
    auto *shared = static_cast<DiagShared *>(param);
    tp::DetectRequest request;
    request.port = shared->Port;
    request.seconds = kDiagListenSeconds;
    request.cancel = &shared->Cancel;
    request.stopAtFirstNumber = true;
    // Bytes heard in the current trial: a Heard step of 5 bytes then one of 3 shows 8, and the
    // next Trial step resets it to 0.
    size_t heard = 0;
    request.progress = [&](const tp::DetectStep &step) {
        // The lock covers only the string changes; the post happens outside it.
        EnterCriticalSection(&shared->Lock);
        switch (step.kind) {
        case tp::DetectStep::Kind::Trial:
            shared->Progress = DiagTrialText(step.trialIndex, step.trialCount, step.trial->port);
            // A new trial clears the prompt line left by the previous trial.
            shared->Prompt.clear();
            heard = 0;
            break;
        case tp::DetectStep::Kind::Probe:
            shared->Prompt = DiagProbeText(step.probe, step.reply);
            break;
        case tp::DetectStep::Kind::Listening:
            shared->Prompt = DiagCallPromptText(step.seconds);
            break;
        case tp::DetectStep::Kind::Heard:
            heard += step.bytes.size();
            shared->Prompt = DiagHeardText(heard);
            break;
        }
        LeaveCriticalSection(&shared->Lock);
        PostMessageW(shared->Window, WM_DIAGPROGRESS, 0, 0);
    };
    // Blocks until the run ends. Outcome is written before the done message, so the window reads
    // it complete.
    shared->Outcome = tp::RunDetection(request);
    PostMessageW(shared->Window, WM_DIAGDONE, 0, 0);
    return 0;
}

class TPortDiagnosis {
public:
    TPortDiagnosis(HWND wnd, TToolContext &ctx) : Handle(wnd), Ctx(ctx), Font(12) {}
    // Joining here keeps the thread from outliving Shared, which is freed only after this body,
    // with the members.
    ~TPortDiagnosis() { StopWorker(); }
    friend LRESULT CALLBACK lintest::FormWindowProc<TPortDiagnosis>(HWND, UINT, WPARAM, LPARAM);

    void FormCreate(int32_t portNumber, const std::wstring &portName, const std::vector<DiagListedKind> &listed,
                    int32_t &chosen);

private:
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void StartWorker();
    void StopWorker();
    void WMDiagProgress();
    void WMDiagDone();
    void btnStopClick();
    void btnSelectClick();
    void btnSaveClick();
    void btnCloseClick();
    int Box(const std::wstring &text, UINT flags)
    {
        // Mode 0 centres the box over this dialog.
        return CenteredMessageBox(Ctx.App, Handle, text, kToolCaption, flags, 0, 0, 0);
    }

    HWND Handle;
    TToolContext &Ctx;
    TFont Font;
    TPortDiagnosisControls C = {};
    TPortDiagnosisState State;
    std::unique_ptr<DiagShared> Shared;
};

void TPortDiagnosis::CreateControls()
{
    HFONT f = Font.Handle();
    C.lblPort = CreateLabel(Handle, idDiagPort, DiagPortLine(State.PortName), kMargin, 10, f, kInner, 16);
    C.lblIntro = CreateLabel(Handle, idDiagIntro, DiagIntroText(State.PortName), kMargin, 32, f, kInner, 32);
    // The progress lines leave 90 pixels on the right for the stop button at x = 540 - 12 - 76 =
    // 452.
    C.lblProgress = CreateLabel(Handle, idDiagProgress, L"", kMargin, 74, f, kInner - 90, 16);
    C.lblCallPrompt = CreateLabel(Handle, idDiagCallPrompt, L"", kMargin, 92, f, kInner - 90, 16);
    C.btnStop = CreateButton(Handle, idDiagStop, kDiagStopButton, kClientWidth - kMargin - 76, 76, 76, kButtonHeight, f);
    // The list starts hidden, without WS_VISIBLE, and is shown only when result rows arrive.
    C.lstKinds = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                 WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                 kMargin, 170, kInner, 110, Handle, reinterpret_cast<HMENU>(idDiagKinds),
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(C.lstKinds, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    // The result label spans y 118 to 280, over the hidden list, for long texts. WMDiagDone
    // shrinks it when rows are shown.
    C.lblResult = CreateLabel(Handle, idDiagResult, L"", kMargin, 118, f, kInner, 162);
    const int selectW = 124, saveW = 100, w = 76;
    C.btnSelect = CreateButton(Handle, idDiagSelect, kDiagSelectButton, kMargin, kButtonsY, selectW, kButtonHeight, f);
    C.btnSave = CreateButton(Handle, idDiagSave, kDiagSaveButton, kMargin + selectW + 6, kButtonsY, saveW,
                             kButtonHeight, f);
    // Help sits left of Close: 540 - 12 - 152 - 6 = 370, with Close at 452.
    C.btnHelp = CreateButton(Handle, idDiagHelp, kDiagHelpButton, kClientWidth - kMargin - 2 * w - 6, kButtonsY, w,
                             kButtonHeight, f);
    C.btnClose = CreateButton(Handle, idDiagClose, kDiagCloseButton, kClientWidth - kMargin - w, kButtonsY, w,
                              kButtonHeight, f);
    // Nothing can be chosen or saved until the run has finished.
    EnableWindow(C.btnSelect, FALSE);
    EnableWindow(C.btnSave, FALSE);
}

void TPortDiagnosis::FormCreate(int32_t portNumber, const std::wstring &portName,
                                const std::vector<DiagListedKind> &listed, int32_t &chosen)
{
    // Chosen is set first, so a later Select always has a target.
    State.Chosen = &chosen;
    State.PortNumber = portNumber;
    State.PortName = portName;
    State.Listed = listed;
    // The controls exist before the worker starts, because its first message updates the labels.
    CreateControls();
    StartWorker();
}

void TPortDiagnosis::StartWorker()
{
    // Each run gets a fresh shared block. Window and Port are filled before CreateThread because
    // the thread reads them at once.
    Shared.reset(new DiagShared);
    Shared->Window = Handle;
    Shared->Port = State.PortNumber;
    State.Running = true;
    State.Worker = CreateThread(nullptr, 0, DiagWorker, Shared.get(), 0, nullptr);
    // If no thread starts, the run is reported as a port failure through the usual done message,
    // so the dialog shows its normal failure text.
    if (!State.Worker) {
        State.Running = false;
        Shared->Outcome.status = tp::DetectOutcome::Status::PortFailed;
        PostMessageW(Handle, WM_DIAGDONE, 0, 0);
    }
}

// The run ends within a read of the port once the flag is set; the worker only posts
// to this window, so waiting for it here cannot block it.
void TPortDiagnosis::StopWorker()
{
    if (!State.Worker)
        return;
    Shared->Cancel = true;
    WaitForSingleObject(State.Worker, INFINITE);
    CloseHandle(State.Worker);
    State.Worker = nullptr;
    // Clearing Running makes WMDiagProgress ignore progress messages that arrive late.
    State.Running = false;
}

LRESULT TPortDiagnosis::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case idDiagStop:
            btnStopClick();
            return 0;
        case idDiagSelect:
            btnSelectClick();
            return 0;
        case idDiagSave:
            btnSaveClick();
            return 0;
        case idDiagHelp:
            // The Help button sends the same request as F1, with the dialog's context id.
            SendHelpRequest(Handle);
            return 0;
        case idDiagClose:
            btnCloseClick();
            return 0;
        case idDiagKinds:
            // A double click in the list chooses the row, as the Select button does.
            if (HIWORD(wParam) == LBN_DBLCLK)
                btnSelectClick();
            return 0;
        }
        break;
    case WM_DIAGPROGRESS:
        WMDiagProgress();
        return 0;
    case WM_DIAGDONE:
        WMDiagDone();
        return 0;
    case WM_CLOSE:
        // Closing by the caption goes the Close button's way, so the worker is joined.
        btnCloseClick();
        return 0;
    case WM_CTLCOLORSTATIC:
        // Labels paint on the button-face system brush, which is shared and not deleted here.
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

void TPortDiagnosis::WMDiagProgress()
{
    // Progress messages still queued after the worker stopped are ignored.
    if (!Shared || !State.Running)
        return;
    EnterCriticalSection(&Shared->Lock);
    // The texts are copied under the lock and set outside it, so the worker is not held while the
    // labels repaint.
    const std::wstring progress = Shared->Progress, prompt = Shared->Prompt;
    LeaveCriticalSection(&Shared->Lock);
    SetWindowTextW(C.lblProgress, progress.c_str());
    SetWindowTextW(C.lblCallPrompt, prompt.c_str());
}

void TPortDiagnosis::WMDiagDone()
{
    // Join the worker before reading Outcome. When no thread was started, StopWorker returns at
    // once.
    StopWorker(); // ended already: only the handle is closed
    State.Finished = true;
    const tp::DetectOutcome &outcome = Shared->Outcome;
    EnableWindow(C.btnStop, FALSE);
    SetWindowTextW(C.lblCallPrompt, L"");
    std::wstring result;
    if (outcome.status == tp::DetectOutcome::Status::PortFailed) {
        SetWindowTextW(C.lblProgress, L"");
        result = DiagPortFailedText(State.PortName, outcome.portInUse);
    } else if (outcome.status == tp::DetectOutcome::Status::Cancelled) {
        // After a cancel, the progress line keeps the trial that was running, and Rows stays
        // empty.
        result = kDiagCancelledText;
    } else {
        SetWindowTextW(C.lblProgress, L"");
        // Rows are built from the ranked outcome and the listed kinds. An empty result means
        // nothing usable was heard.
        State.Rows = DiagResultRows(outcome.ranked, State.Listed);
        if (State.Rows.empty())
            result = DiagNothingHeardText(State.PortName);
    }
    if (!State.Rows.empty()) {
        SetWindowTextW(C.lblProgress, L"");
        SetWindowTextW(C.lblResult, DiagFoundText(State.PortName, State.Rows.size()).c_str());
        // The result label shrinks to y 118 to 166, so it clears the list at y 170.
        SetWindowPos(C.lblResult, nullptr, kMargin, 118, kInner, 48, SWP_NOZORDER | SWP_NOACTIVATE);
        // The list scrolls sideways only when a row is wider than it.
        HDC dc = GetDC(C.lstKinds);
        HGDIOBJ old = SelectObject(dc, Font.Handle());
        LONG widest = 0;
        for (const DiagResultRow &row : State.Rows) {
            SendMessageW(C.lstKinds, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str()));
            SIZE size = {};
            GetTextExtentPoint32W(dc, row.text.c_str(), static_cast<int>(row.text.size()), &size);
            widest = size.cx > widest ? size.cx : widest;
        }
        SelectObject(dc, old);
        ReleaseDC(C.lstKinds, dc);
        // The extent is the widest row plus 8 pixels. A 600-pixel row in the 516-pixel list makes
        // it scroll sideways.
        SendMessageW(C.lstKinds, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
        SendMessageW(C.lstKinds, LB_SETCURSEL, 0, 0);
        ShowWindow(C.lstKinds, SW_SHOW);
        // The first row is selected, and Select follows it: a selectCode of 0 marks a row that
        // cannot be chosen.
        EnableWindow(C.btnSelect, State.Rows.front().selectCode != 0);
        SetFocus(C.lstKinds);
    } else {
        SetWindowTextW(C.lblResult, result.c_str());
        SetFocus(C.btnClose);
    }
    // What was received and sent is kept for support, also when nothing was heard.
    EnableWindow(C.btnSave, outcome.status != tp::DetectOutcome::Status::PortFailed && !outcome.captures.empty());
}

void TPortDiagnosis::btnStopClick()
{
    // Only sets the flag. The run ends by itself and reports through WM_DIAGDONE.
    if (Shared && State.Running) {
        Shared->Cancel = true;
        EnableWindow(C.btnStop, FALSE);
    }
}

void TPortDiagnosis::btnSelectClick()
{
    const LRESULT index = SendMessageW(C.lstKinds, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL returns LB_ERR (-1) when nothing is selected. An unfinished run or an
    // unselectable row also returns here.
    if (!State.Finished || index < 0 || static_cast<size_t>(index) >= State.Rows.size() ||
        State.Rows[static_cast<size_t>(index)].selectCode == 0)
        return;
    *State.Chosen = State.Rows[static_cast<size_t>(index)].selectCode;
    // IDOK makes ShowPortDiagnosis return the value just written to chosen.
    EndModal(Handle, IDOK);
}

void TPortDiagnosis::btnSaveClick()
{
    if (!State.Finished || !Shared)
        return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    // With no desktop folder, the path is the bare file name, relative to the current directory.
    std::wstring folder = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    const std::wstring path =
        folder + CaptureFileName(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const std::string text = tp::WriteCapture(
        tp::DetectionCapture(Shared->Outcome, std::string("Lintest ") + TP_VERSION_TEXT, State.PortNumber));
    bool ok = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // A short write counts as failure, and so does a failed close. In either case the partial
        // file is deleted.
        ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
        ok = CloseHandle(file) && ok;
        if (!ok)
            DeleteFileW(path.c_str());
    }
    // Both boxes name the path that was tried.
    if (ok)
        Box(DiagSavedText(path), MB_OK | MB_ICONINFORMATION);
    else
        Box(DiagSaveFailedText(path), MB_OK | MB_ICONERROR);
}

void TPortDiagnosis::btnCloseClick()
{
    // The worker is joined before EndModal, so no thread is running when ShowModal destroys the
    // window.
    StopWorker();
    EndModal(Handle, IDCANCEL);
}

} // namespace

int32_t ShowPortDiagnosis(TToolContext &ctx, HWND owner, int32_t portNumber, const std::wstring &portName,
                          const std::vector<DiagListedKind> &listed)
{
    // The class and window use the owner's module instance, or the program's own when there is no
    // owner.
    HINSTANCE instance =
        owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormWindowProc<TPortDiagnosis>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPortDiagnosisClass;
    RegisterClassExW(&wc); // fails harmlessly when already registered

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    // Turns the 540 x 330 client area into the outer window size for this style.
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND dialog = CreateWindowExW(exStyle, kPortDiagnosisClass, kDiagCaption, style, 0, 0, r.right - r.left,
                                  r.bottom - r.top, owner, nullptr, instance, &ctx);
    // A return of 0 also means no kind was chosen, as after a cancel.
    if (!dialog)
        return 0;
    SetWindowContextHelpId(dialog, kHelpContextPortDiagnosis); // F1 opens the guide at the dialog's page
    // Placed while still hidden; ShowModal shows the window.
    PlaceDialog(dialog, owner);
    TPortDiagnosis *form = FormOf<TPortDiagnosis>(dialog);
    // chosen stays alive through the modal loop, and State.Chosen points at it.
    int32_t chosen = 0;
    form->FormCreate(portNumber, portName, listed, chosen);
    // The form goes with the window, inside ShowModal; the choice is written to chosen.
    return ShowModal(dialog) == IDOK ? chosen : 0;
}

} // namespace lintest
