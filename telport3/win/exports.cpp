// The library's exports: version, kinds, open/close dispatch by family, history and
// dial entry points. No exception crosses this boundary.
#include <windows.h>

#include "dial_win.h"
#include "history_win.h"
#include "kinds.h"
#include "line_table.h"
#include "serial_line.h"
#include "telport3.h"
#include "thread_wait.h"
#include "usb_line.h"

LineSlot LineTable[2];

extern "C" {

TELPORT3_API void *_DialForm = nullptr;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        RememberLoaderThread();
        DisableThreadLibraryCalls(instance);
    }
    // Lines still open at unload are left alone: no waiting for threads under the
    // loader lock. Each receive thread holds its own reference on the module.
    return TRUE;
}

TELPORT3_API void WINAPI GetTelport3Version(int32_t *version)
{
    if (version)
        *version = static_cast<int32_t>(TELPORT3_VERSION);
}

TELPORT3_API void WINAPI GetKinds2(int32_t mode, int32_t *count, TKindRecord *buffer)
{
    if (!count)
        return;
    if (*count == 0) {
        *count = static_cast<int32_t>(tp::KindCount(mode));
        return;
    }
    // *count is what the caller's buffer holds: a smaller buffer gets the first kinds,
    // never more than it holds.
    if (buffer && *count > 0)
        tp::FillKindRecords(mode, buffer, static_cast<size_t>(*count));
}

TELPORT3_API int32_t WINAPI OpenCommLineEx(int32_t index, HWND host, int32_t port, int32_t type,
                                           int32_t CTISet)
{
    if (!ValidLineIndex(index))
        return TP_OPEN_BAD_LINE;
    LineSlot &slot = LineTable[index];
    if (SlotIsOpen(slot))
        return TP_OPEN_LINE_BUSY; // the open line and its TypeCode stay as they are

    slot.TypeCode = type;
    const tp::Family family = tp::FamilyOf(type);
    if (family == tp::Family::None)
        return TP_OPEN_UNSUPPORTED;
    // A line whose notifications could go nowhere would take every call and lose it.
    if (!IsWindow(host))
        return TP_OPEN_NO_WINDOW;
    try {
        if (tp::IsSerial(family)) {
            char portName[tp::kPortNameSize];
            if (!tp::FormPortName(port, portName))
                return TP_OPEN_PORT_FAILED; // no port has a negative number or one above 255
            return OpenSerialLine(index, host, portName, type, CTISet);
        }
        if (family == tp::Family::USB || family == tp::Family::ITMUX)
            return OpenUsbLine(index, host, family);
    } catch (...) {
        return TP_OPEN_PORT_FAILED;
    }
    return TP_OPEN_UNSUPPORTED;
}

TELPORT3_API int32_t WINAPI OpenCommLine(HWND host, int32_t port, int32_t type)
{
    return OpenCommLineEx(0, host, port, type, 1);
}

TELPORT3_API int32_t WINAPI CloseCommLineEx(int32_t index)
{
    if (!ValidLineIndex(index))
        return 1;
    const LineSlot &slot = LineTable[index];
    if (slot.TypeCode >= 10000)
        return 1;
    const tp::Family family = tp::FamilyOf(slot.TypeCode);
    try {
        if (family == tp::Family::USB || family == tp::Family::ITMUX)
            CloseUsbLine(index, family);
        else if (slot.RecvThread)
            CloseSerialLine(index);
    } catch (...) {
    }
    return 1;
}

TELPORT3_API int32_t WINAPI CloseCommLine(void) { return CloseCommLineEx(0); }

TELPORT3_API int32_t WINAPI GetHistoryEx(int32_t index, int32_t *count, THistoryRecord *buffer)
{
    try {
        return ReadLineHistory(index, count, buffer);
    } catch (...) {
        return TP_HISTORY_FAILED;
    }
}

TELPORT3_API int32_t WINAPI GetHistory(int32_t reserved, int32_t *count, THistoryRecord *buffer)
{
    return GetHistoryEx(0, count, buffer);
}

TELPORT3_API void WINAPI TelportDialEx(int32_t index, int32_t port, const char *number)
{
    try {
        DialLine(index, port, number);
    } catch (...) {
    }
}

TELPORT3_API void WINAPI TelportDial(int32_t port, const char *number)
{
    TelportDialEx(0, port, number);
}

} // extern "C"
