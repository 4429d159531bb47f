// Entry of the connection test tool: one running copy, the application window, the
// settings folder and line type, the main window and the message loop.
#include <windows.h>
#include <commctrl.h>

#include "app.h"
#include "main_form.h"
#include "message_box.h"
#include "settings_folder_win.h"
#include "single_instance.h"
#include "texts.h"
#include "win_files.h"

using namespace lintest;

namespace {

// Takes the current directory out of the DLL search path where the system allows it
// (SetDllDirectoryW exists from Windows XP SP1 on, so it is looked up).
void NarrowDllSearchPath()
{
    typedef BOOL(WINAPI * PFN_SetDllDirectoryW)(LPCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDllDirectory = EntryOf<PFN_SetDllDirectoryW>(kernel, "SetDllDirectoryW");
    if (setDllDirectory)
        setDllDirectory(L"");
}

int RunMessageLoop(HWND mainForm)
{
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1)
            break;
        if (TMainForm::PreTranslate(mainForm, msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    NarrowDllSearchPath();
    // The application object exists before anything else, as its window owns the
    // message boxes from the first step on.
    TApplication Application;
    Application.CreateHandle(instance);

    HANDLE instanceMutex = nullptr;
    if (CheckPreviousInstance(kInstanceName, true, instanceMutex)) {
        AppMessageBox(Application, kAlreadyRunningText, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    SetPropW(Application.Handle, kInstanceName, reinterpret_cast<HANDLE>(1));
    SetWindowLongPtrW(Application.Handle, GWL_EXSTYLE,
                      GetWindowLongPtrW(Application.Handle, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);

    InitCommonControls();
    Application.SetTitle(kToolCaption);
    Application.HintPause = 300;
    Application.HintShortPause = 30;
    Application.HintHidePause = 20000;

    int exitCode = 0;
    try {
        TToolContext context(Application);
        context.ToolFolder = ProgramFolder();
        context.SettingsFolder = FindSettingsFolder(context.ToolFolder);
        {
            Win32FileOps files;
            ReadSettings(LoadIniFile(files, context.LintestIniPath()), kStartupKeys, context.Settings);
        }
        context.ReceiveEnabled = false;
        Application.MainForm = TMainForm::Create(context);
        ShowWindow(Application.Handle, SW_HIDE);
        if (Application.MainForm)
            exitCode = RunMessageLoop(Application.MainForm);
    } catch (...) {
        exitCode = 1;
    }
    RemovePropW(Application.Handle, kInstanceName);
    if (instanceMutex)
        CloseHandle(instanceMutex);
    Application.DestroyHandle();
    return exitCode;
}
