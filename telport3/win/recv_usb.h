// TRecvUSBThread: the receive thread of a USB family line (types 32, 34). It loads the
// driver, polls the call-status block once a second through Ev_USB_Control and sends
// each new call to the host window; the loop itself is tp::UsbPollLoop.
#pragma once

#include <windows.h>

#include <atomic>

#include "thread_base.h"
#include "usb_driver.h"
#include "usb_loops.h"

class TRecvUSBThread : public TThread, private tp::UsbDriver, private tp::NotifySink {
public:
    explicit TRecvUSBThread(HWND hostWindow);
    // Ends the thread (noticed within one poll pause and one driver call) and waits
    // for it; the thread has unloaded the driver by then.
    ~TRecvUSBThread() override;

    HWND HostWindow() const { return hostWindow_; }
    // The bound Ev_USB_Control while the thread holds the driver, null before and
    // after (history and dial-out find the driver absent then).
    EvUsbControlFn DriverEntry() const { return driverEntry_.load(); }

private:
    void Execute() override;

    // tp::UsbDriver
    int32_t Load() override;
    void Unload() override;
    bool ReadCallStatus(uint8_t (&block)[tp::kUsbCallStatusSize], uint32_t &result1,
                        uint32_t &result2) override;
    bool Pause(uint32_t ms) override;
    bool TerminateRequested() const override;

    // tp::NotifySink
    void Notify(uint32_t message, const TNotifyData &data) override;

    const HWND hostWindow_;
    HMODULE module_ = nullptr;
    std::atomic<EvUsbControlFn> driverEntry_{nullptr};
    tp::UsbPollLoop loop_;
};
