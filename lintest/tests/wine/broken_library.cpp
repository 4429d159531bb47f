// Device libraries that cannot be bound or have no kinds, for the binding tests.
// Built three times: without TelportDial (TP_BROKEN_NO_DIAL), without OpenCommLineEx
// (TP_BROKEN_NO_OPENEX), and with all exports but no kinds (TP_BROKEN_NO_KINDS).
#include <windows.h>

#include "telport3.h"

extern "C" {

TELPORT3_API void WINAPI GetTelport3Version(int32_t *version)
{
    if (version)
        *version = 0x00000001;
}

TELPORT3_API void WINAPI GetKinds2(int32_t, int32_t *count, TKindRecord *)
{
    if (count && *count == 0) {
#ifdef TP_BROKEN_NO_KINDS
        *count = 0;
#else
        *count = 1;
#endif
    }
}

TELPORT3_API int32_t WINAPI OpenCommLine(HWND, int32_t, int32_t) { return TP_OPEN_PORT_FAILED; }

#ifndef TP_BROKEN_NO_OPENEX
TELPORT3_API int32_t WINAPI OpenCommLineEx(int32_t, HWND, int32_t, int32_t, int32_t) { return TP_OPEN_PORT_FAILED; }
#endif

TELPORT3_API int32_t WINAPI CloseCommLine(void) { return 1; }

#ifndef TP_BROKEN_NO_DIAL
TELPORT3_API void WINAPI TelportDial(int32_t, const char *) {}
#endif

TELPORT3_API int32_t WINAPI GetHistory(int32_t, int32_t *, THistoryRecord *) { return TP_HISTORY_UNSUPPORTED; }

} // extern "C"
