// Drives the real Lintest.exe from outside, as a person would: a copy of the tool in
// a folder of its own, its windows found by class, its controls by id, combo boxes
// selected, buttons clicked, texts and colours read, message boxes read and answered
// by their text, and screenshots of what is on the (virtual) screen. Every wait is
// bounded and polls a condition.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wine_helpers.h"

namespace gui {

// The shared settings folder of the prefix: <all users' application data>\Kovato\Lintest\.
std::wstring SettingsFolder();
// Removes "Lintest.ini" and "Telport3ip.ini" (a clean start).
void ClearSettings();
void WriteSettingsFile(const std::wstring &name, const std::string &bytes);
std::string ReadSettingsFile(const std::wstring &name);

// Waits for cond with generous bounds (a loaded two-core machine); true when it held.
bool Eventually(const std::function<bool()> &cond, DWORD timeoutMs = 30000);

class Tool {
public:
    // A copy of the tool, the two libraries and the IP simulator's script in a
    // scratch folder; `ipScript` is the script file "Telport3ip".
    explicit Tool(const std::string &ipScript);
    ~Tool();
    const std::wstring &Folder() const { return folder_.Path(); }
    void WriteIpScript(const std::string &script) const;
    // Starts Lintest.exe and waits for its main window; false when it did not show.
    bool Start();
    DWORD Pid() const { return process_ ? process_->Pid() : 0; }
    HWND Main() const { return main_; }
    DWORD WaitExit(DWORD timeoutMs) { return process_ ? process_->WaitExit(timeoutMs) : STILL_ACTIVE; }

    HWND Control(int id) const;
    std::wstring Text(int id) const { return wt::TextOf(Control(id)); }
    bool Visible(int id) const;
    bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }
    bool Checked(int id) const;
    // Position and size relative to the control's parent (client coordinates).
    RECT PlaceInParent(int id) const;

    // Combo boxes.
    int ComboCount(int id) const;
    int ComboIndex(int id) const;
    std::wstring ComboItem(int id, int index) const;
    LPARAM ComboValue(int id, int index) const;
    int ComboFind(int id, const std::wstring &text) const; // -1 when absent
    int ComboFindValue(int id, LPARAM value) const;         // -1 when absent
    // Selects as the user does: the selection changes and the form hears of it.
    void ComboChoose(int id, int index) const;
    void Click(int id) const;
    unsigned PanelColour(int id) const;

    // The message box of the tool now up, or null after timeoutMs.
    HWND WaitBox(DWORD timeoutMs = 30000) const;
    // Waits for a box with exactly `text`, presses `button`; false when none came or
    // its text differed (the text seen goes to *seen).
    bool Answer(const std::wstring &text, int button, std::wstring *seen = nullptr, const char *shot = nullptr);
    bool NoBoxFor(DWORD ms) const;
    // The same as a person does it: the button pressed with a mouse click (SendInput).
    bool AnswerWithMouse(const std::wstring &text, int button, std::wstring *seen = nullptr, const char *shot = nullptr);

    // Puts a test module beside Lintest.exe (from this program's folder) and has the
    // running tool load it, as a thread of its own calling LoadLibraryW with its full
    // path. True when the module is in the tool's process afterwards (a module whose
    // DllMain refuses the load is not).
    bool LoadIntoTool(const std::wstring &module);

    // The optical line and its device `code`, one that needs no detail settings (the
    // detail button goes grey), then "次へ(&N)" and Yes to the confirmation. False
    // when the device is not listed or a step did not come.
    bool NextWithOpticalDevice(LPARAM code);

    // Saves the screen area of the main window (and the box, when up) as <name>.bmp
    // in %LINTEST_SHOTS% (converted to PNG by the runner). No-op without it.
    void Shot(const char *name, HWND box = nullptr) const;

private:
    wt::ScratchFolder folder_;
    std::unique_ptr<wt::ChildProcess> process_;
    HWND main_ = nullptr;
};

} // namespace gui
