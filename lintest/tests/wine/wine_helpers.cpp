/*
 * Window, file, process and input helpers for tests that run under Wine. Windows of a process or
 * thread are found by class, and a predicate or message pump is polled until a deadline.
 * BoxWatcher runs its own thread that waits for a message box on a watched thread, records the
 * box's text, caption and rectangle, then presses a button. ChildProcess kills a program that is
 * still running when the object is destroyed, and ScratchFolder is a unique temporary folder
 * removed with all its contents. The input helpers bring a window forward, then inject keys and
 * mouse clicks through SendInput, repeating a click until the control captures the mouse.
 */
#include "wine_helpers.h"

#include <cstdlib>

namespace wt {

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH];
    // With a null module this is the running executable's path; n is the copied length, cut at
    // MAX_PATH.
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    // Keeps the trailing separator so callers can append file names directly. With no separator,
    // find_last_of gives npos, npos + 1 wraps to 0, and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring ClassOf(HWND wnd)
{
    wchar_t name[256] = {};
    GetClassNameW(wnd, name, 256);
    return name;
}

std::wstring TextOf(HWND wnd)
{
    wchar_t text[2048] = {};
    DWORD_PTR result = 0;
    // A window of another process answers WM_GETTEXT with its real text. SMTO_ABORTIFHUNG and the
    // 5 s limit keep a hung owner from blocking the caller; on failure the zeroed buffer gives an
    // empty string. Texts longer than 2047 characters are cut.
    SendMessageTimeoutW(wnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &result);
    return text;
}

namespace {
// Appends the non-empty text of each Static control, compared without regard to case, in
// enumeration order; EnumChildWindows also descends into nested children.
BOOL CALLBACK CollectStatic(HWND wnd, LPARAM param)
{
    auto *out = reinterpret_cast<std::wstring *>(param);
    if (_wcsicmp(ClassOf(wnd).c_str(), L"Static") == 0) {
        const std::wstring t = TextOf(wnd);
        if (!t.empty())
            *out += t;
    }
    return TRUE;
}

// id is a process id for FindOfProcess and a thread id for FindOfThread; found collects the
// matches.
struct Finder {
    DWORD id;
    const wchar_t *cls;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK FindOfProcess(HWND wnd, LPARAM param)
{
    auto *f = reinterpret_cast<Finder *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    // Collects every match; a hidden window is skipped only when visibleOnly is set.
    if (pid == f->id && ClassOf(wnd) == f->cls && (!f->visibleOnly || IsWindowVisible(wnd)))
        f->found.push_back(wnd);
    return TRUE;
}

BOOL CALLBACK FindOfThread(HWND wnd, LPARAM param)
{
    auto *f = reinterpret_cast<Finder *>(param);
    // Checks visibility regardless of visibleOnly and stops the enumeration at the first match by
    // returning FALSE.
    if (ClassOf(wnd) == f->cls && IsWindowVisible(wnd)) {
        f->found.push_back(wnd);
        return FALSE;
    }
    return TRUE;
}
} // namespace

std::wstring MessageBoxText(HWND box)
{
    std::wstring text;
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

// Polls every 20 ms without retrieving messages, so it suits waiting on windows that other threads
// or processes create. pred runs at least once, even with a zero timeout.
HWND WaitForWindow(const std::function<HWND()> &pred, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND w = pred())
            return w;
        if (GetTickCount() - start > timeoutMs)
            return nullptr;
        Sleep(20);
    }
}

// EnumWindows visits only top-level windows, so child controls are never matched.
std::vector<HWND> ProcessWindows(DWORD pid, const wchar_t *className)
{
    Finder f{pid, className, false, {}};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

HWND FindProcessWindow(DWORD pid, const wchar_t *className, bool visibleOnly)
{
    Finder f{pid, className, visibleOnly, {}};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    return f.found.empty() ? nullptr : f.found.front();
}

HWND FindThreadWindow(DWORD tid, const wchar_t *className)
{
    Finder f{tid, className, true, {}};
    // EnumThreadWindows visits the thread's non-child windows, so a dialog or message box is found
    // but its controls are not.
    EnumThreadWindows(tid, FindOfThread, reinterpret_cast<LPARAM>(&f));
    return f.found.empty() ? nullptr : f.found.front();
}

BoxWatcher::BoxWatcher(DWORD threadId, int button, DWORD timeoutMs)
    : threadId_(threadId), button_(button), timeoutMs_(timeoutMs)
{
    // Manual reset, so once Stop signals the event, every later wait sees it; it is created before
    // the thread so Run never waits on a null handle.
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxWatcher::~BoxWatcher()
{
    // The thread is ended before the event it waits on is closed.
    Stop();
    CloseHandle(stop_);
}

void BoxWatcher::Stop()
{
    SetEvent(stop_);
    Join();
}

void BoxWatcher::Join()
{
    if (thread_) {
        // Waits at most the watcher's timeout plus 5 s. The handle is then closed and cleared, so
        // a later Join, such as the destructor's after an explicit Stop, does nothing.
        WaitForSingleObject(thread_, timeoutMs_ + 5000);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
}

DWORD WINAPI BoxWatcher::Run(LPVOID param)
{
    auto *self = static_cast<BoxWatcher *>(param);
    HWND box = nullptr;
    const DWORD start = GetTickCount();
    // Each round sleeps 20 ms inside the wait on stop_; it gives up when Stop was called or the
    // timeout passed, leaving found false.
    while (!(box = FindThreadWindow(self->threadId_, L"#32770"))) {
        if (GetTickCount() - start > self->timeoutMs_ || WaitForSingleObject(self->stop_, 20) == WAIT_OBJECT_0)
            return 0;
    }
    // The box is placed the moment it becomes active: wait until it is the active
    // window of its thread.
    for (;;) {
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof gui;
        if (GetGUIThreadInfo(self->threadId_, &gui) && gui.hwndActive == box)
            break;
        // The same start time bounds both waits, so finding and activating the box together take
        // at most timeoutMs.
        if (GetTickCount() - start > self->timeoutMs_)
            break; // read it anyway; the test's expectations will tell
        Sleep(20);
    }
    self->found = true;
    self->text = MessageBoxText(box);
    self->caption = TextOf(box);
    GetWindowRect(box, &self->rect);
    // For screenshots: keep the box up a while longer when asked to.
    wchar_t hold[16] = {};
    if (GetEnvironmentVariableW(L"LINTEST_BOX_HOLD_MS", hold, 16) > 0)
        Sleep(static_cast<DWORD>(_wtoi(hold)) % 30000);
    // Posts the same WM_COMMAND with BN_CLICKED that a click on that button sends, so no control
    // handle or focus is needed.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->button_, BN_CLICKED), 0);
    return 0;
}

ChildProcess::ChildProcess(const std::wstring &program, const std::wstring &folder)
{
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // Quoted so a path with spaces stays the first argument; CreateProcessW may write into the
    // command-line buffer, so it is a mutable string.
    std::wstring cmd = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &info_))
        info_ = PROCESS_INFORMATION();
}

ChildProcess::~ChildProcess()
{
    if (!info_.hProcess)
        return;
    // A process still running is killed with exit code 99 and waited for up to 10 s before its
    // handles are closed.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

DWORD ChildProcess::WaitExit(DWORD timeoutMs)
{
    // STILL_ACTIVE is returned both when there is no process and when the wait times out.
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

ScratchFolder::ScratchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter;
    // Process id, tick count and a counter for each process keep two folders made within one tick
    // apart; the trailing backslash lets names be appended directly.
    path_ = std::wstring(temp) + L"lintest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

bool ScratchFolder::Copy(const std::wstring &from, const std::wstring &name) const
{
    // Overwrites a file of the same name.
    return CopyFileW(from.c_str(), (path_ + name).c_str(), FALSE) != 0;
}

bool ScratchFolder::Write(const std::wstring &name, const std::string &bytes) const
{
    return WriteBytes(path_ + name, bytes);
}

void RemoveTree(const std::wstring &path)
{
    std::wstring folder = path;
    // Drops the trailing separator so the path names the folder itself for the attribute call and
    // RemoveDirectoryW.
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    const DWORD attr = GetFileAttributesW(folder.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        // Read-only files are made normal first, since DeleteFileW refuses them.
        SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(folder.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name != L"." && name != L"..")
                RemoveTree(folder + L"\\" + name);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    // Runs after the contents have been removed depth first; only an empty folder can be removed.
    RemoveDirectoryW(folder.c_str());
}

bool WriteBytes(const std::wstring &path, const std::string &bytes)
{
    // CREATE_ALWAYS truncates an existing file; with no sharing, no other handle can open it
    // during the write.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    // Succeeds only when every byte was written.
    const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(f);
    return ok;
}

bool SaveScreenImage(const RECT &rect, const std::wstring &file)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A positive height makes the DIB bottom-up, the row order a BMP file stores, so the bits go
    // into the file unchanged.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
        // Finishes the pending drawing before the bits are read directly through the DIB section
        // pointer.
        GdiFlush();
        SelectObject(mem, old);
        // Each row is padded to a multiple of four bytes: a width of 101 gives 303 bytes, rounded
        // up to 304.
        const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u, size = stride * static_cast<DWORD>(h);
        BITMAPFILEHEADER fh = {};
        // The BMP signature "BM", stored little-endian.
        fh.bfType = 0x4D42;
        // The pixels follow the two headers directly, since a 24-bit image has no colour table.
        fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
        fh.bfSize = fh.bfOffBits + size;
        std::string bytes(reinterpret_cast<const char *>(&fh), sizeof fh);
        bytes.append(reinterpret_cast<const char *>(&bi.bmiHeader), sizeof bi.bmiHeader);
        bytes.append(static_cast<const char *>(bits), size);
        saved = WriteBytes(file, bytes);
        DeleteObject(bmp);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return saved;
}

std::string ReadBytes(const std::wstring &path)
{
    // Read sharing only, so a file that another handle holds open for writing cannot be opened.
    // That failure, or a missing file, gives an empty string.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(f);
    return bytes;
}

namespace {
bool BringForward(HWND window)
{
    // Works on the root window, because only a top-level window can be the foreground one; the
    // system may refuse the change, so it is retried every 20 ms for up to 5 s.
    HWND top = GetAncestor(window, GA_ROOT);
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != top) {
        if (GetTickCount() - start > 5000)
            return false;
        SetForegroundWindow(top);
        Sleep(20);
    }
    return true;
}
} // namespace

bool PressKey(HWND window, WORD vk)
{
    // Keys go to whatever has focus, so the window is brought forward first; nothing is typed if
    // that fails.
    return BringForward(window) && TypeKey(vk);
}

bool TypeKey(WORD vk)
{
    INPUT keys[2] = {};
    for (INPUT &key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = vk;
        key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Press and release are injected in one call, so no other input can fall between them.
    return SendInput(2, keys, sizeof(INPUT)) == 2;
}

namespace {

// One step of the mouse at a point of the screen through SendInput (absolute pointer
// positions run from 0 to 65535 across the screen).
bool MouseStep(POINT at, DWORD flags)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT step = {};
    step.type = INPUT_MOUSE;
    // Scales pixels to 0–65535: on a screen 1920 wide, x 1919 maps to 65535 and x 0 to 0.
    step.mi.dx = MulDiv(at.x, 65535, width - 1);
    step.mi.dy = MulDiv(at.y, 65535, height - 1);
    step.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &step, sizeof(INPUT)) == 1;
}

// The pointer moved to a point, and there once it rests (read twice; bounded wait).
bool MovePointerTo(POINT at)
{
    if (!MouseStep(at, MOUSEEVENTF_MOVE))
        return false;
    const DWORD start = GetTickCount();
    for (int still = 0; still < 2;) {
        if (GetTickCount() - start > 5000)
            return false;
        Sleep(20);
        POINT now = {};
        GetCursorPos(&now);
        // The pointer counts as resting only after two reads in a row within one pixel of the
        // target; any miss resets the count.
        still = std::abs(now.x - at.x) <= 1 && std::abs(now.y - at.y) <= 1 ? still + 1 : 0;
    }
    return true;
}

} // namespace

bool ClickAt(POINT at)
{
    if (!MovePointerTo(at) || !MouseStep(at, MOUSEEVENTF_LEFTDOWN))
        return false;
    // A short hold between press and release.
    Sleep(50);
    return MouseStep(at, MOUSEEVENTF_LEFTUP);
}

bool ClickWithMouse(HWND control)
{
    if (!control || !BringForward(control))
        return false;
    // The control's own thread, whose capture state shows whether the press reached the control.
    const DWORD thread = GetWindowThreadProcessId(control, nullptr);
    const auto captured = [&] {
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof gui;
        return GetGUIThreadInfo(thread, &gui) && gui.hwndCapture == control;
    };
    // A press that did not reach the control (under Wine it can land while a new
    // window is still being placed) is made again, as a person clicks again when
    // nothing happened: a control takes the mouse (captures it) on the press.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT r = {};
        GetWindowRect(control, &r);
        // The centre is measured again on each attempt, since the window may still be moving.
        const POINT target = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The pointer first; the press once it rests on the control.
        if (!MovePointerTo(target) || !MouseStep(target, MOUSEEVENTF_LEFTDOWN))
            return false;
        const DWORD start = GetTickCount();
        // Allows up to 2 s for the control to take the capture.
        while (!captured() && GetTickCount() - start < 2000)
            Sleep(10);
        const bool took = captured();
        // Released in any case: the button must not stay down.
        if (!MouseStep(target, MOUSEEVENTF_LEFTUP))
            return false;
        if (took)
            return true;
        // A pause before the next attempt.
        Sleep(200);
    }
    return false;
}

bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // done is checked before any waiting, so a condition that already holds returns at once
    // without pumping.
    while (!done()) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > timeoutMs)
            return false;
        // Waits up to 50 ms for any message or input. PeekMessageW then also delivers messages
        // that other threads sent to this thread's windows, which is how their SendMessage calls
        // get answered.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

} // namespace wt
