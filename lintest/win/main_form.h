// TMainForm: the tool's main window. So far a plain window: it checks the tool's
// files, binds both device libraries when its start-up message arrives and then
// shows itself; the wizard pages come later.
#ifndef LINTEST_MAIN_FORM_H
#define LINTEST_MAIN_FORM_H

#include <windows.h>

#include <memory>

#include "telport.h"

namespace lintest {

constexpr UINT WM_STARTUP = 0x8100;

class TMainForm {
public:
    // Creates the window hidden and posts WM_STARTUP to it.
    static HWND Create(HINSTANCE instance);

private:
    explicit TMainForm(HWND wnd) : Handle(wnd) {}
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void WMStartup();
    bool CheckToolFiles();
    void LoadSettings();
    void FormDestroy();

    HWND Handle;
    std::unique_ptr<TTelportDLL> Telport3DLL;
    std::unique_ptr<TTelportDLL> Telport3ipDLL;
};

} // namespace lintest

#endif
