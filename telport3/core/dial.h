// Dial-out: which devices dial and how, the digits that survive from the host's
// number, the serial command sequences with their timings as data, and the USB and
// ITMUX dial requests. Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tp {

enum class DialMethod {
    None,
    AtBackslashD, // ALEXON terminal adapters: "AT\D" P "/" digits
    AtBangD,      // NTT INS mates, Aterm on a COM port: "AT!D" P ";" digits, DTR raised
    Mn128,        // "AT!T2", then "ATD" digits ";" P
    Usb,          // Ev_USB_Control with the dial prompt
    Itmux,        // ITUSB_Control_TA
};

DialMethod DialMethodFor(int32_t typeCode);

// At most 19 digits, in a 20-byte zero-terminated buffer.
constexpr size_t kDialDigitsMax = 19;

// Keeps the characters "0" to "9" of number, in order, up to 19 of them; everything
// else is dropped. Full-width digits (two bytes in Shift-JIS, 0x82 0x4F..0x58) are
// dropped too: their lead byte is no digit, and no trail byte is below 0x40.
//   "03-1234-5678"  ->  "0312345678"
// Returns the number of digits. A null number gives none.
size_t DialDigits(const char *number, char (&out)[kDialDigitsMax + 1]);

// ---- serial devices -------------------------------------------------------------------

struct DialStep {
    enum class Op { Write, Wait, Purge, RaiseDtr, DropDtr };
    Op op;
    uint32_t ms;     // Wait
    char text[48];   // Write: the bytes, zero-terminated
    size_t length;   // Write
};

// A device's dial, step by step. Steps from finallyFrom on run however the steps
// before them end (the AT!D devices drop DTR even when a step fails).
struct DialSequence {
    DialStep steps[12];
    size_t count;
    size_t finallyFrom;
};

// The sequence for a serial dial method, with P the port in decimal and the digits
// as DialDigits left them. False for the USB, ITMUX and None methods.
//   AtBackslashD: write "AT\D" P "/" digits CR LF; wait 100; purge
//   AtBangD:      raise DTR; wait 200; purge; write "AT!D" P ";" digits CR LF; wait 200;
//                 purge; wait 5000 | finally: drop DTR; wait 100; purge
//   Mn128:        write "AT!T2" CR LF; wait 100; purge; write "ATD" digits ";" P CR LF;
//                 wait 200; purge; wait 5000
bool BuildSerialDialSequence(DialMethod method, int32_t port, const char *digits, DialSequence &out);

// What a serial dial needs of the line.
class DialPort {
public:
    virtual ~DialPort() = default;
    // Each returns false when the step could not be carried out.
    virtual bool Write(const void *bytes, size_t length) = 0;
    virtual bool Purge() = 0;
    virtual bool SetDtr(bool high) = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

// Runs the steps in order. A failing step leaves the main part early; the final part
// runs in any case. Returns true when every step succeeded.
bool RunDialSequence(const DialSequence &sequence, DialPort &port);

// ---- USB and ITMUX terminal adapters --------------------------------------------------

// Telephone ports the USB and ITMUX adapters have.
inline bool IsAdapterPort(int32_t port) { return port >= 1 && port <= 3; }

// TUsbDialRequest, 31 bytes, for codes 0x80000015 (dial) and 0x80000017 (cancel):
// 8, the digit count, the digits as packed BCD high nibble first (an odd count leaves
// the last low nibble 0), and at 30 the port bit 0x01, 0x04 or 0x10.
//   "123", port 2  ->  08 03 12 30 00 .. 00 04
constexpr size_t kUsbDialRequestSize = 31;
bool BuildUsbDialRequest(const char *digits, int32_t port, uint8_t (&out)[kUsbDialRequestSize]);

// TTaDialRequest, 54 bytes, for ITUSB_Control_TA: the digit count, the digits in ASCII
// from 1, and at 53 the port index 0, 1 or 2.
constexpr size_t kTaDialRequestSize = 54;
bool BuildTaDialRequest(const char *digits, int32_t port, uint8_t (&out)[kTaDialRequestSize]);

} // namespace tp
