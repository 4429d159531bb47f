// Helpers for the Wine tests: find windows of a thread or a process, read and answer
// message boxes, run a program and always stop it, and scratch folders. Every wait
// is bounded.
#ifndef LINTEST_WINE_HELPERS_H
#define LINTEST_WINE_HELPERS_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace wt {

std::wstring ExeFolder();
std::wstring ClassOf(HWND wnd);
// Text of a window or control, also of another process (WM_GETTEXT with a time-out).
std::wstring TextOf(HWND wnd);
// The message of a message box: the texts of its static controls, joined.
std::wstring MessageBoxText(HWND box);

// Polls every 20 ms until pred gives a window or timeoutMs passes.
HWND WaitForWindow(const std::function<HWND()> &pred, DWORD timeoutMs);
// A visible top-level window of that class belonging to the process / the thread.
HWND FindProcessWindow(DWORD pid, const wchar_t *className, bool visibleOnly = true);
HWND FindThreadWindow(DWORD tid, const wchar_t *className);
std::vector<HWND> ProcessWindows(DWORD pid, const wchar_t *className);

// Watches for a message box of a thread from a thread of its own, records its text
// and place, and presses a button. Ends within timeoutMs whatever happens.
class BoxWatcher {
public:
    BoxWatcher(DWORD threadId, int button, DWORD timeoutMs = 15000);
    ~BoxWatcher();
    // Waits for the watcher to end (it ends once it has answered a box).
    void Join();
    // Ends the watch at once when no box has come (the call that might show one has
    // returned).
    void Stop();
    bool found = false;
    std::wstring text, caption;
    RECT rect = {};

private:
    static DWORD WINAPI Run(LPVOID self);
    DWORD threadId_;
    int button_;
    DWORD timeoutMs_;
    HANDLE thread_ = nullptr;
    HANDLE stop_ = nullptr;
};

// A child process that is always ended: on destruction it is terminated if it
// still runs.
class ChildProcess {
public:
    ChildProcess(const std::wstring &program, const std::wstring &folder);
    ~ChildProcess();
    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Pid() const { return info_.dwProcessId; }
    // Exit code, or STILL_ACTIVE when it did not end in time.
    DWORD WaitExit(DWORD timeoutMs);

private:
    PROCESS_INFORMATION info_ = {};
};

// A fresh folder under the temporary folder, removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::wstring &Path() const { return path_; } // trailing backslash
    bool Copy(const std::wstring &from, const std::wstring &name) const;
    bool Write(const std::wstring &name, const std::string &bytes) const;

private:
    std::wstring path_;
};

void RemoveTree(const std::wstring &path);
bool WriteBytes(const std::wstring &path, const std::string &bytes);

// Saves what the screen shows in rect (screen coordinates) as a 24-bit BMP file; the
// test scripts turn these into PNG.
bool SaveScreenImage(const RECT &rect, const std::wstring &file);
std::string ReadBytes(const std::wstring &path);

// A key press as a person makes it: the window's top-level window is brought to the
// foreground (bounded wait), then the key goes down and up through SendInput, so the
// system treats it as keyboard input (for F1 it also makes its help request). False
// when the window could not be brought forward or the input was refused.
bool PressKey(HWND window, WORD vk);
// The same key press to whatever has the keyboard now (an open menu, say), nothing
// brought forward first.
bool TypeKey(WORD vk);
// A mouse click as a person makes it: the control's top-level window is brought to
// the foreground (bounded wait), the pointer moves to the middle of the control, the
// left button goes down and up through SendInput. False when the window could not be
// brought forward or the input was refused.
bool ClickWithMouse(HWND control);
// A left click at a point of the screen (an item of a drop-down list, say): the pointer
// moved there and resting, then the button down and up through SendInput. Nothing is
// brought forward first.
bool ClickAt(POINT at);

// Pumps this thread's messages until done() or timeoutMs.
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs);

} // namespace wt

#endif
