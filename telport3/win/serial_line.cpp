#include "serial_line.h"

#include "line_table.h"
#include "telport3_types.h"

// The serial families are not part of this build yet: every open fails as if the port
// could not be opened, and nothing is started.
int32_t OpenSerialLine(int32_t index, HWND host, const char *portName, int32_t typeCode,
                       int32_t ctiSet)
{
    return TP_OPEN_PORT_FAILED;
}

void CloseSerialLine(int32_t index) {}

void WriteLine(int32_t index, const void *bytes, uint32_t length) {}
