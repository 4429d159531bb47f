// What differs between the serial device families: port settings, set-up commands,
// how a record ends, whether it is acknowledged, and which parser reads it.
// Portable: no Windows headers; the values are those of the Win32 DCB fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kinds.h"

namespace tp {

// Port events the receive loop listens for (EV_RXCHAR | EV_ERR).
constexpr uint32_t kEvRxChar = 0x0001;
constexpr uint32_t kEvErr = 0x0080;
constexpr uint32_t kListenMask = kEvRxChar | kEvErr;

// DCB values.
constexpr uint8_t kNoParity = 0;
constexpr uint8_t kEvenParity = 2;
constexpr uint8_t kOneStopBit = 0;
constexpr uint8_t kDtrDisable = 0;
constexpr uint8_t kDtrEnable = 1;
constexpr uint8_t kRtsDisable = 0;
constexpr uint8_t kRtsHandshake = 2;

struct PortSettings {
    uint32_t baudRate;
    uint8_t byteSize;
    uint8_t parity;       // kNoParity / kEvenParity
    uint8_t stopBits;     // kOneStopBit
    bool parityCheck;     // fParity
    bool ctsOutputFlow;   // fOutxCtsFlow
    uint8_t dtrControl;   // fDtrControl
    uint8_t rtsControl;   // fRtsControl
};

// How the receive loop recognises that the gathered bytes hold a whole record.
enum class RecordEnd {
    EtxStx,    // ETX followed by STX (ND types 1, 2, 4, 7)
    Etx,       // ETX (ND types 9, 1010; every ND type in history mode)
    SlashC,    // "/C" (NDA)
    FskEnd,    // "FSKEND" (FSK)
    Cr,        // a CR anywhere (ALEXON)
    TwoCrLf,   // a CR LF and a second one after it (INS, Aterm)
    RingCrLf,  // "RING" and a CR LF at or after it (MN128)
};

enum class RecordParser {
    Stx,            // ParseStxRecord
    SlashC,         // ParseSlashCRecord
    Fsk,            // ParseFskRecord
    KeywordRing,    // ParseKeywordLine("RING")
    KeywordRingMark,// ParseKeywordLine("RING") with "$" for a ring without number
    KeywordAnalog,  // ParseKeywordLine("ANALOG")
};

// Set-up command lines, sent in order, each followed by CR LF.
struct CommandList {
    const char *const *lines;
    size_t count;
};

struct SerialRules {
    Family family;
    PortSettings port;
    bool raiseDtrAtOpen;     // NDA: explicit SETDTR once the event mask is set
    bool lowerDtrAtClose;    // NDA
    bool usesCtiSet;         // INS, Aterm: the thread keeps the caller's CTISet
    uint32_t setupDelayMs;   // MN128: the device needs time after the port opens
    CommandList setup;       // empty for ND, NDA, FSK
    bool atzAtClose;         // MN128: reset the device before the port goes away
    RecordEnd recordEnd;     // outside history mode
    bool ack;                // ND: one ACK per record outside history mode
    RecordParser parser;
};

// Rules of the serial family serving typeCode; ctiSet picks the set-up form of INS
// and Aterm devices (0: the query form, anything else: "=1"). False for a type code
// served by no serial family.
bool SerialRulesFor(int32_t typeCode, int32_t ctiSet, SerialRules &out);

// The set-up command as written to the port: the command and CR LF in a cleared
// 20-byte buffer. Returns its length without the terminator (0 if it does not fit).
size_t FormSetupCommand(const char *command, char (&out)[20]);

} // namespace tp
