// The application object of the tool, in plain Win32: a hidden top-level window that
// stands for the running program (other copies find it by its window property), the
// program's title and hint timing, and the program-wide state of the tool.
//
// How the steps of the application object map onto plain Win32:
// - the application window is a hidden, zero-size popup of class "TApplication";
//   it never gets a taskbar button (WS_EX_TOOLWINDOW); the main window has its own;
// - when the application window is activated (a second copy starting, or a message
//   box of the tool ending) it hands the activation on: the main window is restored
//   when minimised and it, or its last active pop-up, comes to the front;
// - the hint timing is kept here for the tooltips of the main window;
// - the application's message box is MessageBoxW owned by the application window,
//   with the other windows of the tool disabled while it is up.
#ifndef LINTEST_APP_H
#define LINTEST_APP_H

#include <windows.h>

#include <string>

#include "settings.h"

namespace lintest {

struct TApplication {
    HINSTANCE Instance = nullptr;
    HWND Handle = nullptr;   // the hidden application window
    HWND MainForm = nullptr; // the main window, once created
    UINT HintPause = 0;      // ms before a hint shows
    UINT HintShortPause = 0; // ms between hints when moving from control to control
    UINT HintHidePause = 0;  // ms a hint stays

    // Creates the hidden application window (before anything else of the program).
    bool CreateHandle(HINSTANCE instance);
    void DestroyHandle();
    void SetTitle(const std::wstring &title);
    // MessageBoxW owned by the application window, other windows of the tool
    // disabled meanwhile; the active window and the focus are restored afterwards.
    int ShowMessageBox(const std::wstring &text, const std::wstring &caption, UINT flags);
};

extern TApplication Application;

// Program-wide state, alive for the whole run.
extern std::wstring ToolFolder;     // folder of the program file, trailing backslash
extern std::wstring SettingsFolder; // folder of "Lintest.ini" and "Telport3ip.ini"
extern HANDLE InstanceMutex;
extern LintestSettings Settings;    // UseType, Adapter, Port, DLL, ipDLL and the flags
extern bool ReceiveEnabled;
extern const bool IsWin9x;          // Windows 95/98 (not Me, not NT)

// The fixed name of the single-instance mutex and of the window property on the
// application window.
extern const wchar_t kInstanceName[];

// The hourglass while the tool talks to a library or a file, restored on every way out.
class TWaitCursor {
public:
    TWaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~TWaitCursor() { SetCursor(previous_); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    HCURSOR previous_;
};

} // namespace lintest

#endif
