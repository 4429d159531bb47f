// One running copy of the tool: a named mutex, and a window property by the same
// name on the application window by which other copies find the running one.
#ifndef LINTEST_SINGLE_INSTANCE_H
#define LINTEST_SINGLE_INSTANCE_H

#include <windows.h>

namespace lintest {

// True when another copy runs or the mutex cannot be made; with activate, the other
// copy's window is restored and brought forward. On false the new mutex handle is in
// instanceMutex (the caller closes it when the program ends).
bool CheckPreviousInstance(const wchar_t *name, bool activate, HANDLE &instanceMutex);

// The first top-level window (in the system's order) that carries a property of
// that name, or null.
HWND FindInstanceWindow(const wchar_t *name);

} // namespace lintest

#endif
