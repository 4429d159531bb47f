// TRecvITMUXThread: the receive thread of an ITMUX family line (types 36, 38, 40,
// 42). It loads the driver, opens the device, arms an event notification and waits
// for it in 200 ms slices, sending each call to the host window; the loop itself is
// tp::ItmuxWaitLoop. It releases device, event and driver, in that order.
#pragma once

#include <windows.h>

#include <atomic>

#include "handles.h"
#include "ta_request.h"
#include "thread_base.h"
#include "usb_driver.h"
#include "usb_loops.h"

class TRecvITMUXThread : public TThread, private tp::ItmuxDriver, private tp::NotifySink {
public:
    explicit TRecvITMUXThread(HWND hostWindow);
    // Ends the thread (noticed within one 200 ms slice) and waits for it; the thread
    // has released the device and the driver by then.
    ~TRecvITMUXThread() override;

    HWND HostWindow() const { return hostWindow_; }

    // Requests of the host's thread to the open device, completed by the driver through
    // request's event (history and dial-out). False, and nothing asked, when the thread
    // holds no driver (before its start, after it ended) or the driver lacks the entry;
    // the driver stays loaded for the duration of the call even if the thread lets go
    // of it meanwhile.
    // ITUSB_ReadBufferRequest: the stored calls into request's buffer.
    bool ReadBuffer(TaRequest &request);
    // ITUSB_Control_TA: request's dial request to the adapter.
    bool ControlTa(TaRequest &request);

private:
    // The loaded driver and the open device while the thread holds them, null and 0
    // before and after.
    HMODULE DriverModule() const { return driverModule_.load(); }
    DWORD DeviceHandle() const { return deviceHandle_.load(); }
    // The steps of a request from the host's thread: take the entry as bound now, hold
    // the driver while it runs, hand request over, call it. False, and nothing asked,
    // without an entry or a loaded driver.
    template <typename Fn, typename Call>
    bool GiveToDriver(const std::atomic<Fn> &entry, TaRequest &request, Call call);

    void Execute() override;

    // tp::ItmuxDriver
    int32_t Load() override;
    void Unload() override;
    bool OpenDevice() override;
    bool MakeEvent() override;
    bool ArmNotification(uint8_t (&buffer)[tp::kItmuxNotificationSize]) override;
    bool WaitEvent(uint32_t ms) override;
    void ResetEvent() override;
    void CloseEvent() override;
    void CloseDevice() override;
    bool TerminateRequested() const override;

    // tp::NotifySink
    void Notify(uint32_t message, const TNotifyData &data) override;

    const HWND hostWindow_;
    std::atomic<HMODULE> driverModule_{nullptr};
    std::atomic<DWORD> deviceHandle_{0};
    ItusbOpenDeviceFn openDevice_ = nullptr;
    ItusbEventNotificationRequestFn notificationRequest_ = nullptr;
    ItusbCloseDeviceFn closeDevice_ = nullptr;
    // Used from the host's thread as well.
    std::atomic<ItusbReadBufferRequestFn> readBuffer_{nullptr};
    std::atomic<ItusbControlTaFn> controlTa_{nullptr};
    UniqueHandle event_;
    // Live as long as the thread object: the driver may use them until the close.
    uint8_t ioBlock_[tp::kTaIoBlockSize] = {};
    DWORD returned_ = 0;
    tp::ItmuxWaitLoop loop_;
};
