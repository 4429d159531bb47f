// TelportDialEx of one line: the device's dial, by family.
#pragma once

#include <cstdint>

// Dials the digits of number on the device's telephone port. Returns when the dial
// sequence has ended; reports nothing.
void DialLine(int32_t index, int32_t port, const char *number);
