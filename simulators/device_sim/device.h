// device.h - the device end of the virtual null-modem cable.
//
// Owns the device pty: a receiving thread logs every byte from the host with
// its arrival time, a sending thread writes queued pieces with pauses between
// them, and the modem lines and the host's requested settings are read from
// (and the device's own DTR/RTS written to) the cable state file.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/nullmodem/cable_state.h"
#include "escape.h"
#include "responder.h"

namespace devsim {

// Bytes that arrived in one read, with the time in milliseconds since the
// simulator started.
struct RxChunk {
    std::int64_t time_ms;
    Bytes bytes;
};

// One piece to send and how long to pause after it.
struct Piece {
    Bytes bytes;
    int pause_after_ms = 0;
};

struct HostLines {
    bool open = false;  // the host end is held open by a process
    bool dtr = false;   // host DTR (the device's DSR/DCD); low while closed
    bool rts = false;   // host RTS (the device's CTS); low while closed
    bool device_dtr = false;
    bool device_rts = false;
};

class Device {
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Maps the state file and opens the device end (the pty registered as
    // the device end unless `tty` names another); claims the end like the
    // preload library does.  Returns "" or an error text.
    std::string open(const std::string& state_path, const std::string& tty, bool dtr, bool rts);
    void close();

    std::int64_t now_ms() const;

    // Queues pieces for the sending thread.  With `wait`, returns once the
    // last piece was written (false if that took longer than timeout_ms).
    bool send(std::vector<Piece> pieces, bool wait, int timeout_ms = 120000);
    // Waits until everything queued so far was written.
    bool drain(int timeout_ms);

    std::vector<RxChunk> rx_chunks() const;
    std::size_t rx_size() const;
    void rx_clear();
    // Waits until at least `count` bytes were received since the last clear.
    bool wait_rx_size(std::size_t count, int timeout_ms);
    // Waits until the bytes received since the last clear contain `needle`;
    // returns the arrival time of the chunk that completed it.
    std::optional<std::int64_t> wait_rx_contains(const Bytes& needle, int timeout_ms);

    HostLines lines() const;
    // The host's DTR as the cable carries it (low while the host end is closed: the
    // cable drops it at the last close). Cheap enough to sample every few ms, unlike
    // lines(), which also looks for the process holding the host end.
    bool host_dtr() const;
    void set_dtr(bool high);
    void set_rts(bool high);
    // The device goes away: its outputs drop (the host loses DSR, DCD and CTS) and
    // it closes its end of the cable; nothing is sent or received until plug().
    // False when it was unplugged already.
    bool unplug();
    // The device is back: opens its end again and raises DTR and RTS. "" or an error.
    std::string plug();
    bool plugged() const { return fd_ >= 0; }
    // Raises a line error at the host end: `flags` (CE_* bits) for the host's next
    // ClearCommError, and one error event.
    void raise_line_error(std::uint32_t flags);
    // Host's requested settings; count 0 if the host never set any.
    std::uint32_t host_settings(cable_settings& out) const;
    bool wait_host_open(bool open, int timeout_ms) const;

    void set_responder(std::unique_ptr<Responder> responder);
    // Appends one line per received or sent chunk to `log` ("<ms> rx <hex>
    // <text>"); the file stays owned by the caller.
    void set_log(std::FILE* log) { log_ = log; }
    bool cable_up() const { return !cable_down_.load(); }

private:
    void receive_loop();
    void send_loop();
    void write_all(const Bytes& bytes);
    std::string open_end();
    void stop_threads();

    std::string path_;

    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();

    cable_state* state_ = nullptr;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cable_down_{false};

    mutable std::mutex rx_mutex_;
    std::condition_variable rx_changed_;
    std::deque<RxChunk> rx_;
    std::size_t rx_bytes_ = 0;
    std::unique_ptr<Responder> responder_;
    std::FILE* log_ = nullptr;
    void log_chunk(const char* direction, const std::uint8_t* data, std::size_t size);

    std::mutex tx_mutex_;
    std::condition_variable tx_changed_;
    std::deque<std::vector<Piece>> tx_queue_;
    std::uint64_t tx_queued_ = 0;   // jobs queued so far
    std::uint64_t tx_done_ = 0;     // jobs written so far

    std::thread receiver_;
    std::thread sender_;
};

}  // namespace devsim
