#include "usb_dial.h"

#include <cstring>

namespace tp {

const char *UsbDialFailureText(UsbDialFailure failure)
{
    return failure == UsbDialFailure::Start ? "ダイヤル発信失敗"
                                            : "ダイヤル発信失敗\n受話器を置いた状態で発信ボタンを押してください";
}

namespace {

enum class Readiness { Ready, Refused };

// Asks until the device says 1 (go ahead) or 0 (no), the call fails, or the bound is
// reached. The status byte is cleared once, before the first question.
Readiness AskReady(UsbDialHost &host)
{
    uint8_t status = 0;
    const uint8_t question[2] = {8, 0};
    int notYet = 0;
    int others = 0;
    for (;;) {
        if (!host.Control(kUsbCodeDialReady, &status, 1, question, sizeof question))
            return Readiness::Refused;
        switch (status) {
        case 0:
            return Readiness::Refused;
        case 1:
            return Readiness::Ready;
        case 2:
            if (++notYet > kDialNotReadyMax)
                return Readiness::Refused;
            host.Sleep(kDialNotReadyPauseMs);
            break;
        default:
            if (++others > kDialOtherAnswersMax)
                return Readiness::Refused;
            break;
        }
    }
}

} // namespace

UsbDialOutcome RunUsbDial(UsbDialHost &host, const char *number, int32_t port)
{
    uint8_t request[kUsbDialRequestSize];
    if (!BuildUsbDialRequest(number, port, request))
        return UsbDialOutcome::NotSent;

    auto cancel = [&host, &request] {
        host.Control(kUsbCodeDialCancel, nullptr, 0, request, sizeof request);
    };

    if (!host.Control(kUsbCodeDial, nullptr, 0, request, sizeof request)) {
        host.ShowFailure(UsbDialFailure::Start);
        return UsbDialOutcome::StartFailed;
    }
    host.Sleep(kDialStartPauseMs);
    if (AskReady(host) == Readiness::Refused) {
        host.ShowFailure(UsbDialFailure::NotReady);
        return UsbDialOutcome::NotReady;
    }

    if (!host.OpenPrompt()) {
        // Without the prompt the user could not stop the dial.
        cancel();
        return UsbDialOutcome::NoPrompt;
    }
    for (;;) {
        if (!host.PumpMessages(kDialPromptSliceMs)) {
            // Closed with its close box: the user wants no call either.
            cancel();
            return UsbDialOutcome::Cancelled;
        }
        if (host.CancelRequested()) {
            cancel();
            host.ClosePrompt();
            return UsbDialOutcome::Cancelled;
        }
        uint8_t progress[7];
        std::memset(progress, 0, sizeof progress);
        host.Control(kUsbCodeDialProgress, progress, sizeof progress, nullptr, 0); // result not used
        if (progress[port] != 1) {
            host.ClosePrompt();
            return UsbDialOutcome::Done;
        }
    }
}

} // namespace tp
