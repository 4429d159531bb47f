/*
 * Supplies the Windows side of tp::ItmuxWaitLoop, which calls the load, open, event, arm and wait
 * hooks on the thread, and it serves ReadBuffer and ControlTa for the host's thread. The module,
 * the device handle and both optional entries are atomics because the host's thread reads them
 * while the receive thread may be releasing them. Every release step first swaps its value out, so
 * the loop's release and the destructor's can both run without freeing anything twice.
 */
#include "recv_itmux.h"

#include <cstring>

#include "host_notify.h"
#include "line_errors.h"
#include "telport3_types.h"

TRecvITMUXThread::TRecvITMUXThread(HWND hostWindow) : hostWindow_(hostWindow), loop_(*this, *this) {}

TRecvITMUXThread::~TRecvITMUXThread()
{
    // EndThread returns after the thread. If the loop already released everything, the three calls
    // below find nothing left and do nothing.
    EndThread();
    // Only if the thread function never ran to its end; the device before its event.
    CloseDevice();
    CloseEvent();
    Unload();
}

void TRecvITMUXThread::Execute() { loop_.Execute(); }

int32_t TRecvITMUXThread::Load()
{
    const HMODULE module = LoadDriverLibrary();
    if (!module)
        return TP_LINEERROR_USB_LOAD;
    // Stored before the lookups, so that the Unload on a missing entry frees it.
    driverModule_.store(module);
    openDevice_ = EntryOf<ItusbOpenDeviceFn>(module, "ITUSB_OpenDevice");
    notificationRequest_ = EntryOf<ItusbEventNotificationRequestFn>(module, "ITUSB_EventNotificationRequest");
    closeDevice_ = EntryOf<ItusbCloseDeviceFn>(module, "ITUSB_CloseDevice");
    // For history and dial-out; a driver without them still receives calls.
    readBuffer_.store(EntryOf<ItusbReadBufferRequestFn>(module, "ITUSB_ReadBufferRequest"));
    controlTa_.store(EntryOf<ItusbControlTaFn>(module, "ITUSB_Control_TA"));
    // Only the three entries the wait loop needs are required; the optional two are cleared by
    // that Unload as well.
    if (!openDevice_ || !notificationRequest_ || !closeDevice_) {
        Unload();
        return TP_LINEERROR_USB_ENTRY;
    }
    return 0;
}

void TRecvITMUXThread::Unload()
{
    // The entries are nulled before the module goes, so a request from the host's thread that
    // loads readBuffer_ or controlTa_ afterwards finds null and asks nothing.
    openDevice_ = nullptr;
    notificationRequest_ = nullptr;
    closeDevice_ = nullptr;
    readBuffer_.store(nullptr);
    controlTa_.store(nullptr);
    // The exchange hands the module to one caller only, so FreeLibrary runs once however often
    // Unload is called.
    const HMODULE module = driverModule_.exchange(nullptr);
    if (module)
        FreeLibrary(module);
}

bool TRecvITMUXThread::OpenDevice()
{
    // The I/O block is zeroed once and lives as long as the thread.
    std::memset(ioBlock_, 0, sizeof ioBlock_);
    // Without the entry, or when the driver returns 0, the device handle stays 0 and the open
    // counts as failed.
    const DWORD device = openDevice_ ? openDevice_(0, 2, 0, ioBlock_) : 0;
    deviceHandle_.store(device);
    return device != 0;
}

template <typename Fn, typename Call>
bool TRecvITMUXThread::GiveToDriver(const std::atomic<Fn> &entry, TaRequest &request, Call call)
{
    // Loaded once: the entry that is pinned is the one that is called, even if Unload clears the
    // atomic meanwhile.
    const Fn bound = entry.load();
    const DriverPin pin(reinterpret_cast<const void *>(bound));
    if (!pin)
        return false;
    // The request is marked as handed over before the driver can complete it through its event.
    request.GivenToDriver();
    call(bound);
    return true;
}

bool TRecvITMUXThread::ReadBuffer(TaRequest &request)
{
    return GiveToDriver(readBuffer_, request, [&](ItusbReadBufferRequestFn entry) {
        entry(request.Event(), 20, DeviceHandle(), 0, 0, request.Buffer(), TaRequest::kBufferSize, request.Returned(),
              request.Block());
    });
}

bool TRecvITMUXThread::ControlTa(TaRequest &request)
{
    return GiveToDriver(controlTa_, request, [&](ItusbControlTaFn entry) {
        entry(request.Event(), 67, DeviceHandle(), request.Request(), TaRequest::kRequestSize, request.Status(), 1,
              request.Returned(), request.Block());
    });
}

bool TRecvITMUXThread::MakeEvent()
{
    event_.reset(NewManualResetEvent());
    return static_cast<bool>(event_);
}

bool TRecvITMUXThread::ArmNotification(uint8_t (&buffer)[tp::kItmuxNotificationSize])
{
    // Cleared before each arming; a missing entry or a zero return means the notification was not
    // armed.
    returned_ = 0;
    return notificationRequest_ && notificationRequest_(event_.get(), deviceHandle_.load(), 0, 0, buffer, sizeof buffer,
                                                        &returned_, ioBlock_) != 0;
}

// A timeout or a failed wait both give false, so the loop gets a chance to look for termination
// after each slice.
bool TRecvITMUXThread::WaitEvent(uint32_t ms) { return WaitForSingleObject(event_.get(), ms) == WAIT_OBJECT_0; }

void TRecvITMUXThread::ResetEvent() { ::ResetEvent(event_.get()); }

void TRecvITMUXThread::CloseEvent() { event_.reset(); }

void TRecvITMUXThread::CloseDevice()
{
    // Swapping in 0 makes a second close do nothing, and the host's requests read 0 from then on.
    const DWORD device = deviceHandle_.exchange(0);
    if (device && closeDevice_)
        closeDevice_(device, ioBlock_);
}

bool TRecvITMUXThread::TerminateRequested() const { return Terminated(); }

void TRecvITMUXThread::Notify(uint32_t message, const TNotifyData &data) { NotifyHost(hostWindow_, message, data); }
