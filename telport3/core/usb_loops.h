// The two receive loops of the USB terminal adapters, written against small driver
// interfaces so that the same code runs over the vendor driver on Windows and over a
// scripted driver in unit tests. Portable: no Windows headers.
//
//   UsbPollLoop    (USB family)   polls the call-status block once a second
//   ItmuxWaitLoop  (ITMUX family) arms an event notification and waits in slices
#pragma once

#include <atomic>
#include <cstdint>

#include "telport3_types.h"
#include "usb_records.h"

namespace tp {

// Where the loops' results go: WM_CALLERNUMBER or WM_LINEERROR, data valid only
// during the call.
class NotifySink {
public:
    virtual ~NotifySink() = default;
    virtual void Notify(uint32_t message, const TNotifyData &data) = 0;
};

// The driver library as a loop loads it: 0 when loaded with every entry bound,
// else the line error to report (311 library not loaded, 312 an entry missing; the
// library is unloaded again in that case).
class DriverLibrary {
public:
    virtual ~DriverLibrary() = default;
    virtual int32_t Load() = 0;
    virtual void Unload() = 0;
};

class UsbDriver : public DriverLibrary {
public:
    // Ev_USB_Control with code 17 into block (zeroed by the loop); result words set
    // to 0 by the loop before the call. True on success.
    virtual bool ReadCallStatus(uint8_t (&block)[kUsbCallStatusSize], uint32_t &result1,
                                uint32_t &result2) = 0;
    // Waits ms; true when termination was requested meanwhile (may return early).
    virtual bool Pause(uint32_t ms) = 0;
    virtual bool TerminateRequested() const = 0;
};

class UsbPollLoop {
public:
    static constexpr uint32_t kPollMs = 1000;

    UsbPollLoop(UsbDriver &driver, NotifySink &sink) : driver_(driver), sink_(sink) {}

    // Load, the first block (kept, never reported), then one poll a second until
    // termination; a changed block that describes a call is reported. Two failed
    // polls in a row end the loop with 313, unless the driver's result words are 1
    // and 131. The driver is unloaded however the loop ends.
    void Execute();

private:
    void NotifyError(int32_t code);

    UsbDriver &driver_;
    NotifySink &sink_;
    uint8_t previous_[kUsbCallStatusSize] = {};
    uint8_t current_[kUsbCallStatusSize] = {};
    UsbNumberText number_ = {};
};

class ItmuxDriver : public DriverLibrary {
public:
    // ITUSB_OpenDevice; false when it returned 0.
    virtual bool OpenDevice() = 0;
    // The manual-reset event the notifications signal; false when none was made.
    virtual bool MakeEvent() = 0;
    // ITUSB_EventNotificationRequest into buffer (zeroed by the loop), the returned
    // word set to 0 first. The buffer stays in use until the event or the device's
    // close. False when the driver refused the request (nothing is armed then).
    virtual bool ArmNotification(uint8_t (&buffer)[kItmuxNotificationSize]) = 0;
    // Waits up to ms for the event; true when it was signalled.
    virtual bool WaitEvent(uint32_t ms) = 0;
    virtual void ResetEvent() = 0;
    virtual void CloseEvent() = 0;
    virtual void CloseDevice() = 0;
    virtual bool TerminateRequested() const = 0;
};

class ItmuxWaitLoop {
public:
    static constexpr uint32_t kWaitSliceMs = 200;

    ItmuxWaitLoop(ItmuxDriver &driver, NotifySink &sink) : driver_(driver), sink_(sink) {}

    // Load, open the device (313 if it does not open), then arm and wait in 200 ms
    // slices until termination, reporting each call event; a notification the driver
    // refuses to arm ends the loop with 313 (the line would hear nothing more). Ends
    // by releasing the device, the event and the library, in that order: the device
    // first, so that the driver never signals an event that is already closed.
    void Execute();

private:
    void NotifyError(int32_t code);

    ItmuxDriver &driver_;
    NotifySink &sink_;
    // Lives as long as the loop object: the driver may hold it until the close.
    uint8_t buffer_[kItmuxNotificationSize] = {};
    UsbNumberText number_ = {};
};

} // namespace tp
