// How the library tells the host window about a line: SendMessage, wParam the
// process's module handle, lParam a copy of the record that lives on the sending
// thread only for the duration of the call.
#pragma once

#include <windows.h>

#include <cstdint>

#include "telport3_types.h"

inline void NotifyHost(HWND host, uint32_t message, const TNotifyData &data)
{
    TNotifyData record = data;
    SendMessageA(host, message, reinterpret_cast<WPARAM>(GetModuleHandleA(nullptr)), reinterpret_cast<LPARAM>(&record));
}
