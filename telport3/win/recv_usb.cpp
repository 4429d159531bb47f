/*
 * Receive thread of a USB family line. Its tp loop loads the driver and polls the call status
 * through the driver's Ev_USB_Control entry, pausing between polls. The entry is published in an
 * atomic so that the host's thread can take it for a history read. Unload clears it before freeing
 * the module.
 */
#include "recv_usb.h"

#include <cstring>

#include "host_notify.h"
#include "line_errors.h"
#include "telport3_types.h"

TRecvUSBThread::TRecvUSBThread(HWND hostWindow) : hostWindow_(hostWindow), loop_(*this, *this) {}

TRecvUSBThread::~TRecvUSBThread()
{
    EndThread();
    // Unload nulls module_ after freeing, so running it again after the loop's own Unload does
    // nothing.
    Unload(); // only if the thread function never ran to its end
}

void TRecvUSBThread::Execute() { loop_.Execute(); }

int32_t TRecvUSBThread::Load()
{
    module_ = LoadDriverLibrary();
    if (!module_)
        return TP_LINEERROR_USB_LOAD;
    const EvUsbControlFn entry = EntryOf<EvUsbControlFn>(module_, "Ev_USB_Control");
    if (!entry) {
        Unload();
        return TP_LINEERROR_USB_ENTRY;
    }
    driverEntry_.store(entry);
    return 0;
}

void TRecvUSBThread::Unload()
{
    // Cleared before the module is freed, so a later load of the entry from the host's thread
    // finds null.
    driverEntry_.store(nullptr);
    if (module_)
        FreeLibrary(module_);
    module_ = nullptr;
}

bool TRecvUSBThread::ReadCallStatus(uint8_t (&block)[tp::kUsbCallStatusSize], uint32_t &result1,
                                    uint32_t &result2)
{
    const EvUsbControlFn entry = driverEntry_.load();
    // No driver loaded means no status; the result words are left as they were.
    if (!entry)
        return false;
    DWORD word1 = 0, word2 = 0;
    const BOOL ok = entry(tp::kUsbCodeCallStatus, block, sizeof block, nullptr, 0, &word1, &word2, 0);
    // The result words are copied out even when the call reports failure.
    result1 = word1;
    result2 = word2;
    return ok != 0;
}

bool TRecvUSBThread::Pause(uint32_t ms) { return WaitTerminated(ms); }

bool TRecvUSBThread::TerminateRequested() const { return Terminated(); }

void TRecvUSBThread::Notify(uint32_t message, const TNotifyData &data) { NotifyHost(hostWindow_, message, data); }
