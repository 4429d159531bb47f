// How each family's stored calls are read, step by step, against small interfaces of
// what the read needs (the serial line's receive thread, the NDA vendor library, the
// USB driver). The Win32 layer implements the interfaces; native tests script them.
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "history.h"
#include "record_parsers.h"

namespace tp {

// ---- ND adapters: queries through the open line ---------------------------------------

// The line's receive thread as the ND read uses it.
class NdHistoryLink {
public:
    virtual ~NdHistoryLink() = default;
    // In history mode the thread hands each reply over instead of acknowledging and
    // notifying it.
    virtual void SetHistoryMode(bool on) = 0;
    virtual void Write(const void *bytes, size_t length) = 0;
    // Waits up to ms for a reply to be handed over, then resets the signal. True when
    // one was; a query left without reply counts as a blank one.
    virtual bool WaitReply(uint32_t ms) = 0;
    virtual void Purge() = 0;
    // The reply just handed over, as the thread parsed it.
    virtual CallerFields Reply() = 0;
};

constexpr uint32_t kNdReplyWaitMs = 200;

// Queries records 1, 2, ... up to min(count, 99) and writes them to out[0..]; a blank
// reply, or none within 200 ms, ends the list. History mode is left however the
// read ends. Returns the number of records written.
int32_t ReadNdHistory(NdHistoryLink &link, int32_t count, const LocalDate &today, THistoryRecord *out);

// ---- NDA adapter: the vendor library with the line closed ------------------------------

class NdaHistoryLink {
public:
    virtual ~NdaHistoryLink() = default;
    // Closes the serial line so that the vendor library can use the port.
    virtual void CloseLine() = 0;
    // Opens it again as it was.
    virtual void ReopenLine() = 0;
    virtual bool Init() = 0;                                             // NDA_Init
    virtual bool GetHistoryData(TNdaHistoryEntry (&entries)[kNdaEntryCount]) = 0; // NDA_GetHistoryData
    virtual void Exit() = 0;                                             // NDA_Exit
};

// Closes the line, reads the ten entries through the library and opens the line again
// on every way out. Returns TP_HISTORY_OK with *written set, or TP_HISTORY_FAILED.
int32_t ReadNdaHistory(NdaHistoryLink &link, int32_t count, const LocalDate &today, THistoryRecord *out,
                       int32_t &written);

// ---- USB family: pages through Ev_USB_Control -----------------------------------------

constexpr uint32_t kUsbCodeStoredCalls = 0x80000010;

class UsbDriverLink {
public:
    virtual ~UsbDriverLink() = default;
    // Ev_USB_Control(code, out, outLength, in, inLength, ...); true on success.
    virtual bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) = 0;
};

// Reads count / 10 pages (at most 16), each tried twice, up to the first entry of kind
// 0x4E, and writes the records found to out in reverse. Returns TP_HISTORY_OK with
// *written set, or TP_HISTORY_FAILED when a page could not be read twice running.
int32_t ReadUsbHistory(UsbDriverLink &driver, int32_t count, THistoryRecord *out, int32_t &written);

// ---- ITMUX family: the 6600-byte read buffer ------------------------------------------

// The stored calls of the read buffer, at most count of them (the latest when the
// device holds more), reversed into out. Returns the number written.
int32_t ConvertTaHistory(const uint8_t *buffer, int32_t count, THistoryRecord *out);

} // namespace tp
