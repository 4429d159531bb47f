// The application object of the tool, in plain Win32: a hidden top-level window that
// stands for the running program (other copies find it by its window property), the
// program's title and hint timing; and the tool's context, the state that start-up
// finds and every window of the tool shares, handed to each window explicitly.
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

class TApplication {
public:
    TApplication() = default;
    ~TApplication() { DestroyHandle(); }
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Creates the hidden application window (before anything else of the program).
    bool CreateHandle(HINSTANCE instance);
    void DestroyHandle();
    void SetTitle(const std::wstring &title);
    // MessageBoxW owned by the application window, other windows of the tool
    // disabled meanwhile; the active window and the focus are restored afterwards.
    int ShowMessageBox(const std::wstring &text, const std::wstring &caption, UINT flags);

    HINSTANCE Instance = nullptr;
    HWND Handle = nullptr;   // the hidden application window
    HWND MainForm = nullptr; // the main window, once created
    UINT HintPause = 0;      // ms before a hint shows
    UINT HintShortPause = 0; // ms between hints when moving from control to control
    UINT HintHidePause = 0;  // ms a hint stays
};

// What a window of the tool works with, besides its own state: the application
// object, the two folders, the settings in memory and the notification gate. Owned
// by the program's entry (or by a test), alive for the whole run.
struct TToolContext {
    explicit TToolContext(TApplication &app) : App(app) {}
    TApplication &App;
    std::wstring ToolFolder;     // folder of the program file, trailing backslash
    std::wstring SettingsFolder; // folder of "Lintest.ini" and "Telport3ip.ini"
    LintestSettings Settings;    // UseType, Adapter, Port, DLL, ipDLL and the flags
    bool ReceiveEnabled = false; // the main window takes the library's notifications

    std::wstring LintestIniPath() const { return SettingsFolder + L"Lintest.ini"; }
    std::wstring Telport3ipIniPath() const { return SettingsFolder + L"Telport3ip.ini"; }
};

// Windows 95/98 (not Me, not NT); fixed when the program loads.
extern const bool IsWin9x;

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
