/*
 * Runs the two USB receive loops over abstract drivers and turns what they read into
 * WM_CALLERNUMBER and WM_LINEERROR notifications on a NotifySink. UsbPollLoop keeps the last
 * status block and reports a number only when a freshly polled block counts as a new call.
 * ItmuxWaitLoop arms one driver notification at a time into its buffer and reports each one that
 * is signalled. Once the driver has loaded, each exit path of either loop unloads it.
 */
#include "usb_loops.h"

#include <cstring>

#include "line_errors.h"

namespace tp {

namespace {

void SendNumber(NotifySink &sink, const char *text, size_t length)
{
    TNotifyData data;
    data.Code = TP_CODE_CALLERNUMBER;
    data.Length = static_cast<int32_t>(length);
    data.Text = text;
    sink.Notify(WM_CALLERNUMBER, data);
}

void SendLineError(NotifySink &sink, int32_t code)
{
    TNotifyData data;
    data.Code = code;
    data.Text = LineErrorText(code);
    // When LineErrorText gives no text, the length sent is 0.
    data.Length = data.Text ? static_cast<int32_t>(std::strlen(data.Text)) : 0;
    sink.Notify(WM_LINEERROR, data);
}

} // namespace

void UsbPollLoop::NotifyError(int32_t code) { SendLineError(sink_, code); }

void UsbPollLoop::Execute()
{
    const int32_t loaded = driver_.Load();
    if (loaded != 0) {
        NotifyError(loaded);
        return;
    }
    // The block found at start is the previous one: whatever call it shows is old.
    uint32_t result1 = 0, result2 = 0;
    std::memset(previous_, 0, sizeof previous_);
    // A failed first read is retried once after a pause; a termination request during that pause
    // ends the loop quietly, with no error.
    if (!driver_.ReadCallStatus(previous_, result1, result2)) {
        if (driver_.Pause(kPollMs)) {
            driver_.Unload();
            return;
        }
        std::memset(previous_, 0, sizeof previous_);
        result1 = result2 = 0;
        if (!driver_.ReadCallStatus(previous_, result1, result2)) {
            NotifyError(TP_LINEERROR_USB_OTHER);
            driver_.Unload();
            return;
        }
    }
    driver_.Pause(kPollMs);
    bool failedBefore = false;
    while (!driver_.TerminateRequested()) {
        result1 = result2 = 0;
        std::memset(current_, 0, sizeof current_);
        if (!driver_.ReadCallStatus(current_, result1, result2)) {
            // A single failed poll is tolerated. A second failure in a row ends the loop unless
            // the result words are 1 and 131, and failedBefore then stays set, so each later
            // failure faces the same test. previous_ is kept across failures.
            if (!failedBefore) {
                failedBefore = true;
            } else if (!(result1 == 1 && result2 == 131)) {
                NotifyError(TP_LINEERROR_USB_OTHER);
                driver_.Unload();
                return;
            }
        } else {
            failedBefore = false;
            if (UsbStatusIsNewCall(previous_, current_)) {
                // current_ + 1 skips the status byte. Passing the remaining 42 bytes lets the scan
                // for kinds 0 and 2 run past the 39-byte record.
                const size_t length = UsbRecordText(current_ + 1, kUsbCallStatusSize - 1, number_);
                if (length > 0)
                    SendNumber(sink_, number_, length);
            }
            std::memcpy(previous_, current_, sizeof previous_);
        }
        driver_.Pause(kPollMs);
    }
    driver_.Unload();
}

void ItmuxWaitLoop::NotifyError(int32_t code) { SendLineError(sink_, code); }

void ItmuxWaitLoop::Execute()
{
    const int32_t loaded = driver_.Load();
    if (loaded != 0) {
        NotifyError(loaded);
        return;
    }
    if (!driver_.OpenDevice()) {
        NotifyError(TP_LINEERROR_USB_OTHER);
        driver_.Unload();
        return;
    }
    if (!driver_.MakeEvent()) {
        NotifyError(TP_LINEERROR_USB_OTHER);
        driver_.CloseDevice();
        driver_.Unload();
        return;
    }
    while (!driver_.TerminateRequested()) {
        std::memset(buffer_, 0, sizeof buffer_);
        if (!driver_.ArmNotification(buffer_)) {
            NotifyError(TP_LINEERROR_USB_OTHER);
            break;
        }
        bool ending = false;
        // Waiting in slices means a termination request is seen within about kWaitSliceMs, even
        // when no call ever arrives.
        while (!driver_.WaitEvent(kWaitSliceMs)) {
            if (driver_.TerminateRequested()) {
                ending = true;
                break;
            }
        }
        if (ending)
            break;
        // The event is reset before the buffer is read because it does not reset itself; otherwise
        // the next WaitEvent would return at once.
        driver_.ResetEvent();
        const size_t length = ItmuxNotificationText(buffer_, number_);
        if (length > 0)
            SendNumber(sink_, number_, length);
    }
    // The device goes first: while it is open the driver may still signal the armed
    // notification's event.
    driver_.CloseDevice();
    driver_.CloseEvent();
    driver_.Unload();
}

} // namespace tp
