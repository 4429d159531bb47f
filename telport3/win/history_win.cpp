/*
 * Reads the calls a line's device has stored, with ReadLineHistory choosing a reader by the family
 * of the line's type code. Each family wraps its platform pieces in a link object that a portable
 * tp:: reader drives. ND queries go through the line's own receive thread and its events. NDA
 * lends the port to a vendor library loaded for the call. USB uses the driver entry of the line's
 * USB thread, and ITMUX hands a request to the ITMUX thread and waits up to 5 s for it.
 */
#include "history_win.h"

#include <windows.h>

#include <cstring>

#include "history_read.h"
#include "kinds.h"
#include "line_table.h"
#include "module_files.h"
#include "recv_itmux.h"
#include "recv_thread.h"
#include "recv_usb.h"
#include "serial_line.h"
#include "ta_request.h"
#include "usb_driver.h"
#include "vendor_library.h"

namespace {

// Today in the PC's local time: the ND and NDA adapters stamp calls with the local
// month and day.
tp::LocalDate LocalToday()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return tp::LocalDate{now.wYear, now.wMonth, now.wDay};
}

// ---- ND: queries through the line's receive thread ------------------------------------

class NdLink : public tp::NdHistoryLink {
public:
    explicit NdLink(TRecvThread &thread) : thread_(thread) {}

    void SetHistoryMode(bool on) override { thread_.SetHistoryMode(on ? 1 : 0); }
    void Write(const void *bytes, size_t length) override
    {
        // A reply the read gave up waiting for must not answer this query.
        ResetEvent(thread_.RecordReady());
        // Clearing the call-held event too means a call held before this query cannot restart the
        // wait for its reply.
        ResetEvent(thread_.CallHeldEvent());
        thread_.WritePort(bytes, static_cast<uint32_t>(length));
    }
    bool WaitReply(uint32_t ms) override
    {
        // A call that comes meanwhile takes the device's turn: its reply follows it, so
        // the wait starts again (each call once; calls are few).
        const HANDLE events[2] = {thread_.RecordReady(), thread_.CallHeldEvent()};
        DWORD r;
        // Only the call-held event (index 1) loops, each time with a fresh full ms. With ms 1000
        // and a call at 400 ms, the reply may come up to 1400 ms after the write. A timeout or a
        // failed wait ends the loop like a reply does.
        while ((r = WaitForMultipleObjects(2, events, FALSE, ms)) == WAIT_OBJECT_0 + 1)
            ResetEvent(events[1]);
        // Reset whatever ended the wait, so that this reply cannot satisfy the next query's wait.
        ResetEvent(events[0]);
        return r == WAIT_OBJECT_0;
    }
    void Purge() override { thread_.PurgePort(); }
    tp::CallerFields Reply() override { return thread_.Fields(); }

private:
    TRecvThread &thread_;
};

// ---- NDA: the vendor library, with the line closed meanwhile --------------------------

typedef int32_t(WINAPI *PFN_NDA_Init)(const char *, const tp::TNdaLineParams *);
typedef int32_t(WINAPI *PFN_NDA_GetHistoryData)(tp::TNdaHistoryEntry *, int32_t *);
typedef void(WINAPI *PFN_NDA_Exit)(void);

class NdaLink : public tp::NdaHistoryLink {
public:
    // A missing export leaves its pointer null. ReadNdaLine checks Bound before the link is used,
    // so no null entry is ever called.
    NdaLink(SerialPortLoan &loan, HMODULE library) : loan_(loan)
    {
        init_ = EntryOf<PFN_NDA_Init>(library, "NDA_Init");
        read_ = EntryOf<PFN_NDA_GetHistoryData>(library, "NDA_GetHistoryData");
        exit_ = EntryOf<PFN_NDA_Exit>(library, "NDA_Exit");
    }
    bool Bound() const { return init_ && read_ && exit_; }

    void CloseLine() override { loan_.Take(); }
    void ReopenLine() override { loan_.Return(); }
    bool Init() override { return init_(loan_.PortName(), &tp::kNdaLineParams) != 0; }
    bool GetHistoryData(tp::TNdaHistoryEntry (&entries)[tp::kNdaEntryCount]) override
    {
        int32_t mode = 1;
        // mode is passed by pointer; whatever the library writes back is not looked at.
        return read_(entries, &mode) != 0;
    }
    void Exit() override { exit_(); }

private:
    SerialPortLoan &loan_;
    PFN_NDA_Init init_;
    PFN_NDA_GetHistoryData read_;
    PFN_NDA_Exit exit_;
};

// Frees the module on every return after the load, early ones included; a null module is left
// alone.
class LibraryScope {
public:
    explicit LibraryScope(HMODULE module) : module_(module) {}
    ~LibraryScope()
    {
        if (module_)
            FreeLibrary(module_);
    }
    LibraryScope(const LibraryScope &) = delete;
    LibraryScope &operator=(const LibraryScope &) = delete;

private:
    HMODULE module_;
};

int32_t ReadNdaLine(int32_t index, int32_t *count, THistoryRecord *buffer)
{
    // Locals die in reverse order: the link first, then the library is freed, then the loan ends.
    SerialPortLoan loan(index);
    if (!loan.Valid())
        return TP_HISTORY_FAILED;
    const HMODULE library = LoadVendorLibrary("NDA_P1.dll");
    if (!library)
        return TP_HISTORY_FAILED;
    LibraryScope unload(library);
    NdaLink link(loan, library);
    if (!link.Bound())
        return TP_HISTORY_FAILED;
    int32_t written = 0;
    // *count goes in as the buffer's room, and written comes back only on TP_HISTORY_OK, so a
    // failure leaves *count as the caller gave it.
    const int32_t result = tp::ReadNdaHistory(link, *count, LocalToday(), buffer, written);
    if (result == TP_HISTORY_OK)
        *count = written;
    return result;
}

int32_t ReadNdLine(int32_t index, int32_t *count, THistoryRecord *buffer)
{
    TRecvThread *thread = LineTable[index].RecvThread;
    // A slot whose last open failed still carries its type code and reaches here, so a null thread
    // pointer is what marks a closed line.
    if (!thread)
        return TP_HISTORY_FAILED;
    NdLink link(*thread);
    *count = tp::ReadNdHistory(link, *count, LocalToday(), buffer);
    return TP_HISTORY_OK;
}

// ---- USB: pages through Ev_USB_Control ------------------------------------------------

class UsbLink : public tp::UsbDriverLink {
public:
    explicit UsbLink(EvUsbControlFn entry) : entry_(entry) {}
    bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) override
    {
        // The driver entry needs both output words; they are dropped and only its nonzero return
        // counts.
        DWORD word1 = 0, word2 = 0;
        return entry_(code, out, outLength, in, inLength, &word1, &word2, 0) != 0;
    }

private:
    EvUsbControlFn entry_;
};

int32_t ReadUsbLine(int32_t index, int32_t *count, THistoryRecord *buffer)
{
    TRecvUSBThread *thread = LineTable[index].USBThread;
    const EvUsbControlFn entry = thread ? thread->DriverEntry() : nullptr;
    // The pin is taken on the exact entry that will be called, keeping its driver loaded until
    // this function returns. No thread or no entry gives a null pin and failure.
    const DriverPin pin(reinterpret_cast<const void *>(entry));
    if (!pin)
        return TP_HISTORY_FAILED;
    UsbLink link(entry);
    int32_t written = 0;
    const int32_t result = tp::ReadUsbHistory(link, *count, buffer, written);
    if (result == TP_HISTORY_OK)
        *count = written;
    return result;
}

// ---- ITMUX: the read buffer -----------------------------------------------------------

constexpr DWORD kTaReadWaitMs = 5000;

int32_t ReadItmuxLine(int32_t index, int32_t *count, THistoryRecord *buffer)
{
    TRecvITMUXThread *thread = LineTable[index].ITMUXThread;
    if (!thread)
        return TP_HISTORY_FAILED;
    TaRequest request;
    // False when the ITMUX thread holds no driver or its driver lacks the read entry; in that case
    // nothing was asked of the device.
    if (!request.Created() || !thread->ReadBuffer(request))
        return TP_HISTORY_FAILED;
    // Whether the device answered in time is not asked: an unanswered read leaves the
    // buffer zero, which holds no calls.
    uint8_t entries[TaRequest::kBufferSize];
    if (request.Wait(kTaReadWaitMs))
        std::memcpy(entries, request.Buffer(), sizeof entries);
    else
        std::memset(entries, 0, sizeof entries);
    *count = tp::ConvertTaHistory(entries, *count, buffer);
    return TP_HISTORY_OK;
}

} // namespace

int32_t ReadLineHistory(int32_t index, int32_t *count, THistoryRecord *buffer)
{
    // Checked here once, so that the readers can index LineTable and dereference count and buffer
    // freely.
    if (!ValidLineIndex(index) || !count || *count < 0 || !buffer)
        return TP_HISTORY_FAILED;
    switch (tp::FamilyOf(LineTable[index].TypeCode)) {
    case tp::Family::ND:
        return ReadNdLine(index, count, buffer);
    case tp::Family::NDA:
        return ReadNdaLine(index, count, buffer);
    case tp::Family::USB:
        return ReadUsbLine(index, count, buffer);
    case tp::Family::ITMUX:
        return ReadItmuxLine(index, count, buffer);
    default:
        // Families without a history read leave buffer and *count as they were.
        return TP_HISTORY_UNSUPPORTED;
    }
}
