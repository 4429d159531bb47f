#include "dial_win.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "dial.h"
#include "dial_form.h"
#include "line_table.h"
#include "recv_itmux.h"
#include "recv_thread.h"
#include "recv_usb.h"
#include "ta_request.h"
#include "usb_dial.h"
#include "usb_driver.h"

namespace {

// The serial line as a dial uses it: its port's write, purge and DTR. The receive
// thread keeps running.
class SerialDialPort : public tp::DialPort {
public:
    explicit SerialDialPort(TRecvThread &thread) : thread_(thread) {}
    bool Write(const void *bytes, size_t length) override
    {
        thread_.WritePort(bytes, static_cast<uint32_t>(length));
        return true; // a failed write is not reported
    }
    bool Purge() override { return thread_.PurgePort(); }
    bool SetDtr(bool high) override { return thread_.SetDtr(high); }
    void Sleep(uint32_t ms) override { ::Sleep(ms); }

private:
    TRecvThread &thread_;
};

// The longest a line's set-up may take: the MN128's pause and three commands, each
// write bounded by the port's 10 s write time-out.
constexpr DWORD kSetupWaitMs = 35000;

void DialSerial(int32_t index, tp::DialMethod method, int32_t port, const char *number)
{
    TRecvThread *thread = LineTable[index].RecvThread;
    if (!thread)
        return;
    // A dial right after the open waits for the set-up commands: it must neither go
    // out between them nor lose its bytes to the purge that follows each of them.
    if (!thread->AwaitSetup(kSetupWaitMs))
        return;
    char digits[tp::kDialDigitsMax + 1];
    tp::DialDigits(number, digits);
    tp::DialSequence sequence;
    if (!tp::BuildSerialDialSequence(method, port, digits, sequence))
        return;
    SerialDialPort line(*thread);
    tp::RunDialSequence(sequence, line);
}

// ---- USB family: the driver, the message boxes and the prompt --------------------------

std::wstring FromShiftJis(const char *text)
{
    const int n = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(932, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

class UsbDialHostWin : public tp::UsbDialHost {
public:
    UsbDialHostWin(EvUsbControlFn entry, HWND owner) : entry_(entry), owner_(owner) {}
    ~UsbDialHostWin() override
    {
        ClosePrompt();
        // A quit the prompt's loop took from the queue goes back, once, for the host's
        // own loop.
        if (quitPending_)
            PostQuitMessage(quitCode_);
    }

    bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) override
    {
        DWORD word1 = 0, word2 = 0;
        return entry_(code, out, outLength, in, inLength, &word1, &word2, 0) != 0;
    }
    void Sleep(uint32_t ms) override { ::Sleep(ms); }
    void ShowFailure(tp::UsbDialFailure failure) override
    {
        const std::wstring text = FromShiftJis(tp::UsbDialFailureText(failure));
        // A host window that cannot own a box (a message-only window, or one already
        // gone) must not cost the user the message: then the box has no owner.
        if (!MessageBoxW(owner_, text.c_str(), L"Telport3.dll", MB_ICONEXCLAMATION | MB_OK))
            MessageBoxW(nullptr, text.c_str(), L"Telport3.dll", MB_ICONEXCLAMATION | MB_OK);
    }
    bool OpenPrompt() override
    {
        form_ = TDialForm::Create();
        if (!form_)
            return false;
        form_->Show();
        return true;
    }
    bool PumpMessages(uint32_t ms) override
    {
        // Sleep until a message comes or the slice ends: the prompt stays responsive
        // and the processor idle.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Kept until the dial has ended: posted again now, it would come first
                // at every look into the queue, and the prompt would never see its
                // input again.
                quitPending_ = true;
                quitCode_ = static_cast<int>(msg.wParam);
                continue;
            }
            if (DialFormIsOpen(form_) && IsDialogMessageW(form_->Handle(), &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return DialFormIsOpen(form_);
    }
    bool CancelRequested() override { return DialFormIsOpen(form_) && form_->CancelRequested != 0; }
    void ClosePrompt() override
    {
        if (DialFormIsOpen(form_))
            form_->Close();
        form_ = nullptr;
    }

private:
    EvUsbControlFn entry_;
    HWND owner_;
    TDialForm *form_ = nullptr;
    bool quitPending_ = false;
    int quitCode_ = 0;
};

void DialUsb(int32_t index, int32_t port, const char *number)
{
    TRecvUSBThread *thread = LineTable[index].USBThread;
    const EvUsbControlFn entry = thread ? thread->DriverEntry() : nullptr;
    if (!entry || DialForm())
        return; // no driver; or a prompt of another dial is up already
    const DriverPin pin(reinterpret_cast<const void *>(entry));
    if (!pin)
        return;
    UsbDialHostWin host(entry, thread->HostWindow());
    tp::RunUsbDial(host, number, port);
}

// ---- ITMUX family -------------------------------------------------------------------

constexpr DWORD kTaDialWaitMs = 5000;

void DialItmux(int32_t index, int32_t port, const char *number)
{
    TRecvITMUXThread *thread = LineTable[index].ITMUXThread;
    if (!thread)
        return;
    uint8_t dial[tp::kTaDialRequestSize];
    if (!tp::BuildTaDialRequest(number, port, dial))
        return;
    TaRequest request;
    if (!request.Created())
        return;
    static_assert(sizeof dial == TaRequest::kRequestSize, "the dial request fills the request's field");
    std::memcpy(request.Request(), dial, sizeof dial);
    if (thread->ControlTa(request))
        request.Wait(kTaDialWaitMs);
}

} // namespace

void DialLine(int32_t index, int32_t port, const char *number)
{
    if (!ValidLineIndex(index))
        return;
    // Without a digit there is nothing to dial; the device is not taken off the hook
    // (nor the USB prompt shown) for an empty number.
    char digits[tp::kDialDigitsMax + 1];
    if (tp::DialDigits(number, digits) == 0)
        return;
    const tp::DialMethod method = tp::DialMethodFor(LineTable[index].TypeCode);
    switch (method) {
    case tp::DialMethod::AtBackslashD:
    case tp::DialMethod::AtBangD:
    case tp::DialMethod::Mn128:
        DialSerial(index, method, port, number);
        break;
    case tp::DialMethod::Usb:
        DialUsb(index, port, number);
        break;
    case tp::DialMethod::Itmux:
        DialItmux(index, port, number);
        break;
    case tp::DialMethod::None:
        break;
    }
}
