// The library-wide table of the two line slots.
#pragma once

#include <windows.h>

#include <cstdint>

class TRecvThread;
class TRecvUSBThread;
class TRecvITMUXThread;

struct LineSlot {
    TRecvThread *RecvThread;       // serial families: owns the COM port handle
    TRecvUSBThread *USBThread;     // USB family
    TRecvITMUXThread *ITMUXThread; // ITMUX family
    int32_t TypeCode;              // type given to the last open of this index, whatever its result
};

extern LineSlot LineTable[2];

// A slot holds an open line while one of its thread fields is set.
inline bool SlotIsOpen(const LineSlot &slot)
{
    return slot.RecvThread || slot.USBThread || slot.ITMUXThread;
}

inline bool ValidLineIndex(int32_t index) { return index == 0 || index == 1; }
