// A serial port for the receive loop that plays a script of port events: each wait
// takes the next event, which fires at once or after some 200 ms slices and brings its
// bytes into the input queue. Bytes may also arrive while the loop pauses after a
// record and while the host handles a notification.
//
// The port only plays the script. What the loop does is watched through the hooks
// (On...), each called as the call begins: the native tests log every call, the fuzz
// target checks and counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "recv_loop.h"

// One port event as the script delivers it.
struct PortEvent {
    uint32_t mask = 0;
    std::string bytes;   // arrive in the input queue with the event
    uint32_t errors = 0; // reported by the next ClearErrors
    int slices = 0;      // 200 ms slices before the event fires (0: at once)
    int history = -1;    // the history reader switches the mode as the event fires
};

class ScriptedPort : public tp::SerialPort, public tp::RecvEvents {
public:
    std::deque<PortEvent> script;
    std::string input; // the port's input queue
    tp::RecvLoop *loop = nullptr;
    // Bytes that arrive while the loop pauses after a record, and while the host
    // handles a notification: one entry per pause or notification, in turn.
    std::deque<std::string> duringPause;
    std::deque<std::string> duringNotify;
    bool listening = false; // the first wait began: the set-up is over

    bool SetMask(uint32_t mask) final
    {
        OnSetMask(mask);
        return true;
    }
    bool StartWait() final
    {
        OnStartWait();
        listening = true;
        mask_ = 0;
        if (script.empty())
            return false; // fails at once: the mask stays 0
        current_ = script.front();
        script.pop_front();
        if (current_.slices == 0) {
            Fire();
            return false;
        }
        slicesLeft_ = current_.slices;
        return true;
    }
    bool WaitSlice(uint32_t ms) final
    {
        OnWaitSlice(ms);
        if (--slicesLeft_ > 0)
            return false;
        Fire();
        return true;
    }
    uint32_t FinishWait() final { return mask_; }
    uint32_t ClearErrors() final
    {
        OnClearErrors();
        const uint32_t e = errors_;
        errors_ = 0;
        return e;
    }
    size_t ReadAvailable(void *buffer, size_t size) final
    {
        const size_t n = input.size() < size ? input.size() : size;
        OnRead(size, input.data(), n);
        std::memcpy(buffer, input.data(), n);
        input.erase(0, n);
        return n;
    }
    void Write(const void *bytes, size_t length) final { OnWrite(bytes, length); }
    void Purge() final
    {
        OnPurge();
        input.clear();
    }
    void Sleep(uint32_t ms) final
    {
        OnSleep(ms);
        // The set-up commands pause as long; only pauses after the first wait count.
        if (listening && ms == tp::RecvLoop::kRecordPauseMs && !duringPause.empty()) {
            input += duringPause.front();
            duringPause.pop_front();
        }
    }
    void Notify(uint32_t message, const TNotifyData &data) final
    {
        OnNotify(message, data);
        if (!duringNotify.empty()) {
            input += duringNotify.front();
            duringNotify.pop_front();
        }
    }
    void SignalRecordReady() final { OnRecordReady(); }

protected:
    virtual void OnSetMask(uint32_t) {}
    virtual void OnStartWait() {}
    virtual void OnWaitSlice(uint32_t) {}
    virtual void OnClearErrors() {}
    // size asked for; the n bytes at bytes are what the loop gets.
    virtual void OnRead(size_t, const char *, size_t) {}
    virtual void OnWrite(const void *, size_t) {}
    virtual void OnPurge() {}
    virtual void OnSleep(uint32_t) {}
    virtual void OnNotify(uint32_t, const TNotifyData &) {}
    virtual void OnRecordReady() {}
    // An event of the script fires: its mask is reported, its bytes are queued.
    virtual void OnFire(const PortEvent &) {}

private:
    void Fire()
    {
        OnFire(current_);
        mask_ = current_.mask;
        input += current_.bytes;
        if (current_.history >= 0 && loop)
            loop->HistoryMode = current_.history;
        errors_ |= current_.errors;
    }
    PortEvent current_{};
    uint32_t mask_ = 0;
    uint32_t errors_ = 0;
    int slicesLeft_ = 0;
};
