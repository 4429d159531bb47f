// The device kinds table and the grouping of type codes into families.
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "telport3_types.h"

namespace tp {

// Families share port settings, framing and parser (serial) or a driver (USB).
enum class Family { None, ND, NDA, FSK, ALEXON, INS, Aterm, MN128, USB, ITMUX };

Family FamilyOf(int32_t typeCode);
bool IsSerial(Family family);
const char *FamilyName(Family family);

struct KindRow {
    const char *name; // Shift-JIS
    int32_t typeCode;
    int32_t historyCount;
    int32_t dialFlags;
    int32_t usbFlag;
};

constexpr size_t kKindRowCount = 48;
constexpr size_t kBasicKindCount = 46; // rows 46 and 47 only in extended mode

// The table in the order hosts list it.
const KindRow (&KindRows())[kKindRowCount];

// Number of kinds reported for a GetKinds2 mode (1: all, other: the first 46).
size_t KindCount(int32_t mode);

// Writes KindCount(mode) zero-padded records to out, or the first room of them when
// the caller's buffer holds fewer.
void FillKindRecords(int32_t mode, TKindRecord *out, size_t room);

constexpr int32_t kMaxPortNumber = 255;
// "\\.\COM255" and its zero: 11 bytes, one more than the one-digit names needed.
constexpr size_t kPortNameSize = 12;

// The port's name, zero-terminated and zero-padded, into out: "COM" and one digit for 0..9,
// the device path "\\.\COM" and the number for 10..255. Other numbers have no
// name: returns false and leaves out empty.
bool FormPortName(int32_t port, char (&out)[kPortNameSize]);

} // namespace tp
