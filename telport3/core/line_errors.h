// Line error codes and their texts (WM_LINEERROR). Portable: no Windows headers.
#pragma once

#include <cstdint>

namespace tp {

// Communication error flags as ClearCommError reports them.
enum CommErrorFlag : uint32_t {
    kCeRxOver = 0x0001,
    kCeOverrun = 0x0002,
    kCeRxParity = 0x0004,
    kCeFrame = 0x0008,
    kCeBreak = 0x0010,
    kCeTxFull = 0x0100,
    kCePto = 0x0200,
    kCeIoe = 0x0400,
    kCeDns = 0x0800,
    kCeMode = 0x8000,
};

// Code 1..10 of the first flag set, tested in the table's order (break, frame, parity,
// rx overflow, overrun, tx full, I/O, mode, timeout, device not selected); 0 when none.
int32_t LineErrorCodeForFlags(uint32_t flags);

// Text of a line error code (1..10, 311..313, 320, 321), Shift-JIS, zero-terminated, inside a
// zero-padded 50-byte slot. Null for any other code.
const char *LineErrorText(int32_t code);

} // namespace tp
