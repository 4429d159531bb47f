// A host's window for the library's notifications: a message-only window on the
// calling thread that copies each WM_CALLERNUMBER / WM_LINEERROR / WM_LINEINFO record, with the
// time it arrived, and returns at once (as a host must).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "telport3_types.h"

struct Notification {
    UINT message;
    WPARAM wParam;
    int32_t code;
    int32_t length;
    std::string text; // the bytes up to the terminating zero
    LARGE_INTEGER when;
};

class HostWindow {
public:
    HostWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Telport3TestHost";
        RegisterClassW(&wc); // a second registration fails harmlessly
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HostWindow()
    {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;

    HWND hwnd() const { return hwnd_; }
    std::vector<Notification> notes;
    // Called inside the handler after each notification was copied (a host misbehaving
    // on purpose in some tests).
    std::function<void()> onNote;

    // Delivers messages for ms milliseconds.
    void PumpFor(DWORD ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    // Delivers messages until done() or timeoutMs; returns done().
    template <typename Done> bool PumpUntil(Done done, DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (done())
                return true;
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return done();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed < 10 ? timeoutMs - elapsed : 10,
                                      QS_ALLINPUT);
        }
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CALLERNUMBER || message == WM_LINEERROR || message == WM_LINEINFO) {
            HostWindow *self = reinterpret_cast<HostWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            const TNotifyData *data = reinterpret_cast<const TNotifyData *>(lParam);
            Notification n{message, wParam, data->Code, data->Length, data->Text ? data->Text : "", {}};
            QueryPerformanceCounter(&n.when);
            if (self) {
                self->notes.push_back(n);
                if (self->onNote)
                    self->onNote();
            }
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
};
