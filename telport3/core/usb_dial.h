// Dial-out on a USB-family terminal adapter: start the dial, ask until the device is
// ready, then keep the prompt up while the device waits for the handset. Written
// against a small host interface (driver calls, pauses, message boxes, the prompt) so
// that native tests script it. Portable: no Windows headers.
#pragma once

#include <cstdint>

#include "dial.h"

namespace tp {

constexpr uint32_t kUsbCodeDial = 0x80000015;
constexpr uint32_t kUsbCodeDialReady = 0x80000016;
constexpr uint32_t kUsbCodeDialCancel = 0x80000017;
constexpr uint32_t kUsbCodeDialProgress = 0x80000018;

constexpr uint32_t kDialStartPauseMs = 500;   // after the dial request
constexpr uint32_t kDialNotReadyPauseMs = 500; // after each "not yet" (status 2)
// The readiness question is bounded: a device that keeps answering "not yet" (2) for
// 60 s, or anything but 0, 1 and 2 for 200 questions, counts as not ready.
constexpr int kDialNotReadyMax = 120;
constexpr int kDialOtherAnswersMax = 200;
// The prompt loop waits this long for window messages between progress reads.
constexpr uint32_t kDialPromptSliceMs = 50;

enum class UsbDialFailure {
    Start,    // "ダイヤル発信失敗"
    NotReady, // "ダイヤル発信失敗\n受話器を置いた状態で発信ボタンを押してください"
};

// The message box texts (Shift-JIS in the library).
const char *UsbDialFailureText(UsbDialFailure failure);

class UsbDialHost {
public:
    virtual ~UsbDialHost() = default;
    // Ev_USB_Control(code, out, outLength, in, inLength, ...); true on success.
    virtual bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // The failure message box; returns when the user has closed it.
    virtual void ShowFailure(UsbDialFailure failure) = 0;
    // Creates and shows the prompt; false when it could not be created.
    virtual bool OpenPrompt() = 0;
    // Delivers the calling thread's pending window messages, waiting up to ms for
    // some. False once the prompt is gone (the user closed it with its close box).
    virtual bool PumpMessages(uint32_t ms) = 0;
    // The prompt's Cancel button was pressed.
    virtual bool CancelRequested() = 0;
    virtual void ClosePrompt() = 0;
};

enum class UsbDialOutcome {
    NotSent,      // port outside 1..3: nothing sent
    StartFailed,  // the dial request failed (first message box)
    NotReady,     // the device refused, failed or never got ready (second message box)
    NoPrompt,     // the prompt could not be created: the dial was cancelled
    Cancelled,    // Cancel pressed, or the prompt closed by its close box: cancel request sent
    Done,         // the device stopped waiting for the handset
};

// The whole dial of number on the adapter's telephone port (1..3).
UsbDialOutcome RunUsbDial(UsbDialHost &host, const char *number, int32_t port);

} // namespace tp
