// Serial families: open, close and the shared write of a line's COM port.
#pragma once

#include <windows.h>

#include <cstdint>

// Opens portName ("COM" and a digit, or "\\.\COMnn") for the line's family, starts
// its receive thread and stores it in LineTable[index]. Returns 0 or an open code
// 1..7; a failed open leaves the slot as it was and the port closed.
int32_t OpenSerialLine(int32_t index, HWND host, const char *portName, int32_t typeCode,
                       int32_t ctiSet);

// Closes the serial line of slot index: the slot lets go of its RecvThread, whose
// destruction takes the line down (event mask 0, the family's close steps, the wait
// for the thread, the port closed).
void CloseSerialLine(int32_t index);

// Writes bytes to the port of the line's receive thread and waits for completion.
// Only for an open serial line; failures are ignored.
void WriteLine(int32_t index, const void *bytes, uint32_t length);
