/*
 * Keeps one running copy of the tool: a named mutex tells a later copy that an earlier one runs,
 * and the earlier copy's top-level window is found by a window property of the same name, then
 * restored and brought to the front.
 */
#include "single_instance.h"

#include "app.h"

namespace lintest {

namespace {
struct Search {
    const wchar_t *name;
    HWND found;
};

BOOL CALLBACK Probe(HWND wnd, LPARAM param)
{
    Search *s = reinterpret_cast<Search *>(param);
    if (GetPropW(wnd, s->name)) {
        s->found = wnd;
        // Returning FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND FindInstanceWindow(const wchar_t *name)
{
    Search s{name, nullptr};
    EnumWindows(Probe, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool CheckPreviousInstance(const wchar_t *name, bool activate, HANDLE &instanceMutex)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    const DWORD error = GetLastError();
    // The mutex already existed, so another copy holds it.
    if (error == ERROR_ALREADY_EXISTS) {
        if (activate) {
            if (HWND other = FindInstanceWindow(name)) {
                if (IsIconic(other))
                    ShowWindow(other, SW_RESTORE);
                SetForegroundWindow(other);
            }
        }
        CloseHandle(mutex);
        return true;
    }
    instanceMutex = mutex;
    // Any other failure (the handle may be null): act as if another copy ran.
    return error != ERROR_SUCCESS || mutex == nullptr;
}

} // namespace lintest
