/*
 * Holds the fixed table of supported device kinds, maps type codes to families, and forms COM port
 * names. FillKindRecords copies rows into the host's TKindRecord array in table order, for as many
 * rows as the mode and the caller's room allow. FamilyOf and IsSerial then sort a chosen type code
 * into a serial family or a USB-driven one, and FamilyName labels it.
 */
#include "kinds.h"

#include <cstring>

namespace tp {

namespace {

// Row order is the order hosts show; type codes are neither consecutive nor sorted.
constexpr KindRow kRows[kKindRowCount] = {
    {"NTT ナンバーディスプレイアダプタ20", 1, 0, 0, 0},
    {"NTT ナンバーディスプレイアダプタ30", 2, 30, 0, 0},
    {"I-O DATA NDA-P1", 3, 10, 0, 0},
    {"日興電機製作所 アロハPC1", 4, 0, 0, 0},
    {"日興電機製作所 アロハUSB", 7, 0, 0, 0},
    {"日興電機製作所 アロハND4", 9, 30, 0, 0},
    {"日興電機製作所 アロハND5", 1010, 30, 0, 0},
    {"エフシステムズ FS-A01", 5, 0, 0, 0},
    {"エフシステムズ FS-A02", 8, 0, 0, 0},
    {"IT住宅研究所 USBCID3-JP", 6, 0, 0, 0},
    {"ALEXON ALEX-TD503α", 15, 0, 0x8007, 0},
    {"ALEXON ALEX-TD603", 19, 0, 0x8007, 0},
    {"ALEXON ALEX-TD601", 22, 0, 0x8007, 0},
    {"ALEXON ALEX-TD451", 23, 0, 0x8003, 0},
    {"ALEXON ALEX-TD101", 24, 0, 0x8003, 0},
    {"ALEXON ALEX-TD121", 25, 0, 0x8003, 0},
    {"ALEXON ALEX-TD480", 26, 0, 0x8003, 0},
    {"ALEXON ALEX-TD580", 27, 0, 0x8007, 0},
    {"ALEXON ALEX-TD680", 28, 0, 0x8007, 0},
    {"ALEXON ALEX-TD780", 29, 0, 0x8007, 0},
    {"ALEXON ALEX-TDC200", 60, 0, 0x8003, 0},
    {"NTT INSメイトV-8DSU", 13, 0, 0, 0},
    {"NTT INSメイトD-4", 16, 0, 0, 0},
    {"NTT INSメイトV-30DSU", 17, 0, 0x8003, 0},
    {"NTT INSメイトV30Tower", 20, 0, 0x8003, 0},
    {"NTT INSメイトV30Slim", 70, 0, 0x8003, 0},
    {"NTT INSメイトV-70DSU", 18, 0, 0x8007, 0},
    {"NTT INSメイトV70MAX", 21, 0, 0, 0},
    {"NTT INSメイトV70G-MAX", 71, 0, 0, 0},
    {"NEC Aterm IT40/D", 30, 0, 0x8003, 0},
    {"NEC Aterm IT60(L)/D", 31, 0, 0x8003, 0},
    {"NEC Aterm IT60(L)/D (USB)", 32, 50, 0x8003, 1},
    {"NEC Aterm IT75/D", 33, 0, 0x8007, 0},
    {"NEC Aterm IT75/D (USB)", 34, 50, 0x8007, 1},
    {"NEC Aterm ITX70/D・ITX80/D", 35, 0, 0, 0},
    {"NEC Aterm ITX70/D・ITX80/D (USB)", 36, 50, 0x8007, 1},
    {"NEC Aterm ITX92BT", 37, 0, 0x8007, 0},
    {"NEC Aterm ITX92BT (USB)", 38, 50, 0x8007, 1},
    {"NEC Aterm ITX72", 39, 0, 0x8007, 0},
    {"NEC Aterm ITX72 (USB)", 40, 50, 0x8007, 1},
    {"NEC Aterm ITX62", 41, 0, 0x8003, 0},
    {"NEC Aterm ITX62 (USB)", 42, 50, 0x8003, 1},
    {"NEC Aterm IT31L", 43, 0, 0x8007, 0},
    {"NEC Aterm IT21L", 45, 0, 0x8003, 0},
    {"NEC Aterm IT42", 47, 0, 0x8003, 0},
    {"NTT-ME MN128シリーズ", 50, 0, 0x8003, 0},
    {"ALEXON ALEX-TD505", 14, 0, 0x8007, 0},
    {"ALEXON ALEX-128/HG", 10, 0, 0, 0},
};

} // namespace

// Returns the table itself by reference, so callers index rows 0..47 in the same order
// FillKindRecords writes them.
const KindRow (&KindRows())[kKindRowCount] { return kRows; }

// Every type code in the table maps to a family other than None, and a code outside it, such as 0
// or 11, gives None. The USB and ITMUX codes are exactly the table rows whose last field is 1.
Family FamilyOf(int32_t typeCode)
{
    switch (typeCode) {
    case 1: case 2: case 4: case 7: case 9: case 1010:
        return Family::ND;
    case 3:
        return Family::NDA;
    case 5: case 6: case 8:
        return Family::FSK;
    case 10: case 14: case 15: case 19: case 22: case 23: case 24: case 25:
    case 26: case 27: case 28: case 29: case 60:
        return Family::ALEXON;
    case 13: case 16: case 17: case 18: case 20: case 21: case 70: case 71:
        return Family::INS;
    case 30: case 31: case 33: case 35: case 37: case 39: case 41: case 43: case 45: case 47:
        return Family::Aterm;
    case 50:
        return Family::MN128;
    case 32: case 34:
        return Family::USB;
    case 36: case 38: case 40: case 42:
        return Family::ITMUX;
    default:
        return Family::None;
    }
}

// USB, ITMUX and None give false, so a type code outside the table is never treated as serial.
bool IsSerial(Family family)
{
    switch (family) {
    case Family::ND: case Family::NDA: case Family::FSK: case Family::ALEXON:
    case Family::INS: case Family::Aterm: case Family::MN128:
        return true;
    default:
        return false;
    }
}

// None and any value outside the enumerators both fall through to "none".
const char *FamilyName(Family family)
{
    switch (family) {
    case Family::ND: return "ND";
    case Family::NDA: return "NDA";
    case Family::FSK: return "FSK";
    case Family::ALEXON: return "ALEXON";
    case Family::INS: return "INS";
    case Family::Aterm: return "Aterm";
    case Family::MN128: return "MN128";
    case Family::USB: return "USB";
    case Family::ITMUX: return "ITMUX";
    case Family::None: break;
    }
    return "none";
}

// Mode 1 reports all 48 rows. Any other mode, including 0 or a negative one, reports 46 and so
// hides the last two rows, type codes 14 and 10.
size_t KindCount(int32_t mode) { return mode == 1 ? kKindRowCount : kBasicKindCount; }

void FillKindRecords(int32_t mode, TKindRecord *out, size_t room)
{
    // The count is min(KindCount(mode), room): mode 0 with room 100 gives 46, and room 0 writes
    // nothing. Records past the count are left untouched.
    const size_t n = KindCount(mode) < room ? KindCount(mode) : room;
    std::memset(out, 0, n * sizeof(TKindRecord));
    for (size_t i = 0; i < n; ++i) {
        const KindRow &row = kRows[i];
        std::memcpy(out[i].Name, row.name, std::strlen(row.name)); // the rest stays zero
        out[i].TypeCode = row.typeCode;
        out[i].HistoryCount = row.historyCount;
        out[i].DialFlags = row.dialFlags;
        out[i].USBFlag = row.usbFlag;
    }
}

bool FormPortName(int32_t port, char (&out)[kPortNameSize])
{
    std::memset(out, 0, sizeof out);
    if (port < 0 || port > kMaxPortNumber)
        return false;
    // Ports 10 and above (USB-serial adapters commonly get them) are reached only
    // through their device path.
    const char *prefix = port <= 9 ? "COM" : "\\\\.\\COM";
    // Digits go right after the prefix. Port 7 gives "COM7". Port 255 fills positions 7 to 9
    // behind the seven-byte device prefix, so the zeros at 10 and 11 come from the memset.
    size_t at = std::strlen(prefix);
    std::memcpy(out, prefix, at);
    // The hundreds digit is written only from 100 on and the tens digit only from 10 on, so 105
    // yields '1', '0', '5' and keeps the middle zero.
    if (port >= 100)
        out[at++] = static_cast<char>('0' + port / 100);
    if (port >= 10)
        out[at++] = static_cast<char>('0' + port / 10 % 10);
    // The ones digit is always written, so port 0 gives "COM0".
    out[at] = static_cast<char>('0' + port % 10);
    return true;
}

} // namespace tp
