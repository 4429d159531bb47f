/*
 * Drives the device end of a simulated serial cable. open maps the shared cable state, checks that
 * the pty is that cable's device end, claims the end for this process, opens it raw and starts two
 * threads. The receiving thread polls the pty, appends each read as a timed chunk to a capped log,
 * wakes waiters and hands the bytes to the responder, whose replies go back through send. The
 * sending thread takes jobs, lists of pieces, from a queue one at a time and writes each piece
 * fully, pausing after it as asked; counters of queued and finished jobs let send and drain wait
 * for a given job.
 */
#include "device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <termios.h>

namespace devsim {

namespace {

// The receive log keeps at most this many bytes; older chunks are dropped.
constexpr std::size_t kRxLimit = 4u << 20;

}  // namespace

Device::Device() = default;

Device::~Device() { close(); }

std::string Device::open(const std::string& state_path, const std::string& tty, bool dtr, bool rts) {
    state_ = cable_state_map(state_path.c_str());
    if (!state_) return "cannot map cable state " + state_path + ": " + std::strerror(errno);
    // With no tty given, the path recorded in the cable state for the device end is used; either
    // way it must be a character device whose device number matches the state's.
    std::string path = tty.empty() ? std::string(state_->end[CABLE_END_DEVICE].path) : tty;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_rdev) != state_->end[CABLE_END_DEVICE].rdev)
        return path + " is not the device end of this cable";

    // Claim the device end, so that a second simulator (or a Windows program
    // given the device end's COM port) is refused.
    std::int32_t self = static_cast<std::int32_t>(getpid());
    bool claimed = false;
    // Claiming is a swap from the owner just read to this process, retried up to 8 times when the
    // owner changes in between; an owner that no longer holds the end open counts as free and is
    // taken over.
    for (int attempt = 0; attempt < 8 && !claimed; ++attempt) {
        std::int32_t owner = cable_owner_get(state_, CABLE_END_DEVICE);
        if (owner > 0 && cable_process_has_open(owner, state_->end[CABLE_END_DEVICE].rdev))
            return "the device end is in use by process " + std::to_string(owner);
        claimed = cable_owner_swap(state_, CABLE_END_DEVICE, owner, self) != 0;
    }
    if (!claimed) return "could not claim the device end";

    path_ = path;
    std::string error = open_end();
    if (!error.empty()) {
        // The claim is handed back when the pty cannot be opened, so a failed open leaves the end
        // unowned.
        cable_owner_swap(state_, CABLE_END_DEVICE, self, 0);
        return error;
    }
    cable_lines_set(state_, CABLE_END_DEVICE, (dtr ? CABLE_LINE_DTR : 0u) | (rts ? CABLE_LINE_RTS : 0u));
    return "";
}

// Opens the device pty and starts the receiving and sending threads.
std::string Device::open_end() {
    // Non-blocking, so write_all can wait for room with poll and read never blocks the receiver;
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return "cannot open " + path_ + ": " + std::strerror(errno);
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
        // Raw mode passes every byte unchanged, with no echo or line editing, so the host gets
        // exactly what was queued.
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd_, TCSANOW, &t);
    }
    // Bytes left in the pty from before are dropped, so the receive log starts with what arrives
    // after opening.
    tcflush(fd_, TCIOFLUSH);
    // stop_ is cleared before the threads start, since an earlier unplug left it set.
    stop_ = false;
    receiver_ = std::thread([this] { receive_loop(); });
    sender_ = std::thread([this] { send_loop(); });
    return "";
}

// Both loops look at stop_ at least every 100 to 200 ms, so the joins return within about that
// time even if a notification is missed.
void Device::stop_threads() {
    stop_ = true;
    tx_changed_.notify_all();
    rx_changed_.notify_all();
    if (receiver_.joinable()) receiver_.join();
    if (sender_.joinable()) sender_.join();
}

bool Device::unplug() {
    if (fd_ < 0 || !state_) return false;
    stop_threads();
    {
        // What was queued goes nowhere: a device that is gone sends nothing later.
        std::lock_guard<std::mutex> lock(tx_mutex_);
        tx_queue_.clear();
        // Marking every queued job finished lets waits on them end, and a drain started afterwards
        // returns at once.
        tx_done_ = tx_queued_;
        tx_changed_.notify_all();
    }
    cable_lines_set(state_, CABLE_END_DEVICE, 0);
    ::close(fd_);
    fd_ = -1;
    return true;
}

std::string Device::plug() {
    if (!state_) return "no cable";
    if (fd_ >= 0) return "";
    std::string error = open_end();
    if (!error.empty()) return error;
    // Plugging in again always raises DTR and RTS, whatever open was given; a device already
    // plugged in is left as it is.
    cable_lines_set(state_, CABLE_END_DEVICE, CABLE_LINE_DTR | CABLE_LINE_RTS);
    return "";
}

void Device::raise_line_error(std::uint32_t flags) {
    if (state_) cable_errors_raise(state_, flags);
}

void Device::close() {
    stop_threads();
    // The responder may watch the cable's lines: it goes before the state file.
    responder_.reset();
    if (state_) {
        std::int32_t self = static_cast<std::int32_t>(getpid());
        // Lines and ownership are given back only while this process still owns the end, so
        // another process's claim is left alone.
        if (cable_owner_get(state_, CABLE_END_DEVICE) == self) {
            cable_lines_set(state_, CABLE_END_DEVICE, 0);
            cable_owner_swap(state_, CABLE_END_DEVICE, self, 0);
        }
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    cable_state_unmap(state_);
    state_ = nullptr;
}

std::int64_t Device::now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

void Device::receive_loop() {
    std::uint8_t buffer[4096];
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 100 ms timeout bounds how long a set stop_ goes unseen.
        int ready = poll(&p, 1, 100);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (!(p.revents & POLLIN)) {
            // Hangup or error without readable data means the far side of the pty is gone; the
            // loop ends with cable_down_ set. Since POLLIN is checked first, data still waiting is
            // read before that.
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                std::fprintf(stderr, "devsim: the cable is gone (socat stopped?)\n");
                cable_down_ = true;
                break;
            }
            continue;
        }
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            std::fprintf(stderr, "devsim: reading the cable failed: %s\n", n < 0 ? std::strerror(errno) : "end of file");
            cable_down_ = true;
            break;
        }
        std::int64_t t = now_ms();
        {
            std::lock_guard<std::mutex> lock(rx_mutex_);
            rx_.push_back(RxChunk{t, Bytes(buffer, buffer + n)});
            rx_bytes_ += static_cast<std::size_t>(n);
            // Old chunks are dropped from the front until the log holds at most kRxLimit bytes,
            // but the newest chunk always stays, even one larger than the cap.
            while (rx_bytes_ > kRxLimit && rx_.size() > 1) {
                rx_bytes_ -= rx_.front().bytes.size();
                rx_.pop_front();
            }
        }
        rx_changed_.notify_all();
        log_chunk("rx", buffer, static_cast<std::size_t>(n));
        // The responder runs on this thread before the next read; its replies are queued as jobs
        // of their own without waiting, so answering never blocks receiving.
        if (responder_) {
            responder_->on_receive(buffer, static_cast<std::size_t>(n),
                                   [this](const Bytes& b) { send({Piece{b, 0}}, false); });
        }
    }
}

void Device::write_all(const Bytes& bytes) {
    std::size_t done = 0;
    // Bounded: give up after about 60 s without progress (nobody reading). A host that
    // reads slowly is not "nobody": a full pty lets its writer on again only once the
    // reading end has taken most of what it holds, and a line that takes one record
    // (18 bytes) every 100 ms can leave the writer waiting for tens of seconds.
    int idle_polls = 0;
    // A poll with no room waits 100 ms, so 600 idle polls make about 60 s; any progress resets the
    // count.
    while (done < bytes.size() && !stop_ && idle_polls < 600) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            log_chunk("tx", bytes.data() + done, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
            idle_polls = 0;
            continue;
        }
        // Other errors end only this piece; send_loop goes on with the job's next piece.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            std::fprintf(stderr, "devsim: writing the cable failed: %s\n", std::strerror(errno));
            return;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 100) == 0) ++idle_polls;
    }
    if (done < bytes.size() && !stop_)
        std::fprintf(stderr, "devsim: %zu of %zu bytes not sent (host not reading)\n", bytes.size() - done,
                     bytes.size());
}

void Device::send_loop() {
    std::unique_lock<std::mutex> lock(tx_mutex_);
    while (!stop_) {
        if (tx_queue_.empty()) {
            tx_changed_.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        // The lock is released while a job is written, so send can queue more meanwhile; jobs
        // still go out one after another in queue order.
        std::vector<Piece> job = std::move(tx_queue_.front());
        tx_queue_.pop_front();
        lock.unlock();
        for (const Piece& piece : job) {
            write_all(piece.bytes);
            if (piece.pause_after_ms > 0) {
                std::unique_lock<std::mutex> pause(tx_mutex_);
                // The pause waits on the same condition variable with a stop predicate, so
                // stopping ends it early.
                tx_changed_.wait_for(pause, std::chrono::milliseconds(piece.pause_after_ms), [this] { return stop_.load(); });
            }
            if (stop_) break;
        }
        lock.lock();
        // A job cut short by stop still counts as done.
        ++tx_done_;
        tx_changed_.notify_all();
    }
}

bool Device::send(std::vector<Piece> pieces, bool wait, int timeout_ms) {
    if (fd_ < 0) return false;  // unplugged
    std::unique_lock<std::mutex> lock(tx_mutex_);
    tx_queue_.push_back(std::move(pieces));
    // Each job gets the next number; since jobs finish in order, tx_done_ reaching it means this
    // job and all before it are written.
    std::uint64_t id = ++tx_queued_;
    tx_changed_.notify_all();
    if (!wait) return true;
    return tx_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [&] { return tx_done_ >= id || stop_; }) && tx_done_ >= id;
}

bool Device::drain(int timeout_ms) {
    std::unique_lock<std::mutex> lock(tx_mutex_);
    // Only jobs queued up to this call are waited for.
    std::uint64_t id = tx_queued_;
    return tx_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [&] { return tx_done_ >= id || stop_; }) && tx_done_ >= id;
}

std::vector<RxChunk> Device::rx_chunks() const {
    std::lock_guard<std::mutex> lock(rx_mutex_);
    return std::vector<RxChunk>(rx_.begin(), rx_.end());
}

std::size_t Device::rx_size() const {
    std::lock_guard<std::mutex> lock(rx_mutex_);
    return rx_bytes_;
}

void Device::rx_clear() {
    std::lock_guard<std::mutex> lock(rx_mutex_);
    rx_.clear();
    rx_bytes_ = 0;
}

bool Device::wait_rx_size(std::size_t count, int timeout_ms) {
    std::unique_lock<std::mutex> lock(rx_mutex_);
    return rx_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [&] { return rx_bytes_ >= count || stop_; }) && rx_bytes_ >= count;
}

std::optional<std::int64_t> Device::wait_rx_contains(const Bytes& needle, int timeout_ms) {
    std::optional<std::int64_t> found;
    // Each time the log changes the whole log is joined and searched, so a match across chunk
    // borders is found. The result is the time of the first chunk whose end reaches the match's
    // last byte: with chunks of 3 bytes at 10 ms and 4 bytes at 25 ms and a 2-byte needle at
    // offset 2, last is 4, the first end at or past 4 is 7, and 25 is returned; nothing on
    // timeout.
    auto search = [&] {
        Bytes all;
        std::vector<std::pair<std::size_t, std::int64_t>> ends;  // end offset of each chunk, its time
        for (const RxChunk& c : rx_) {
            all.insert(all.end(), c.bytes.begin(), c.bytes.end());
            ends.emplace_back(all.size(), c.time_ms);
        }
        auto it = std::search(all.begin(), all.end(), needle.begin(), needle.end());
        if (it == all.end() || needle.empty()) return false;
        std::size_t last = static_cast<std::size_t>(it - all.begin()) + needle.size();
        for (const auto& e : ends)
            if (e.first >= last) {
                found = e.second;
                break;
            }
        return true;
    };
    std::unique_lock<std::mutex> lock(rx_mutex_);
    rx_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return search() || stop_; });
    return found;
}

HostLines Device::lines() const {
    HostLines l;
    l.open = cable_end_held(state_, CABLE_END_HOST) != 0;
    std::uint32_t host = cable_lines_get(state_, CABLE_END_HOST);
    std::uint32_t own = cable_lines_get(state_, CABLE_END_DEVICE);
    // The host's DTR and RTS read as low while the host end is not held open.
    l.dtr = l.open && (host & CABLE_LINE_DTR);
    l.rts = l.open && (host & CABLE_LINE_RTS);
    l.device_dtr = own & CABLE_LINE_DTR;
    l.device_rts = own & CABLE_LINE_RTS;
    return l;
}

bool Device::host_dtr() const {
    return state_ && (cable_lines_get(state_, CABLE_END_HOST) & CABLE_LINE_DTR) != 0;
}

void Device::set_dtr(bool high) {
    if (high) cable_lines_raise(state_, CABLE_END_DEVICE, CABLE_LINE_DTR);
    else cable_lines_lower(state_, CABLE_END_DEVICE, CABLE_LINE_DTR);
}

void Device::set_rts(bool high) {
    if (high) cable_lines_raise(state_, CABLE_END_DEVICE, CABLE_LINE_RTS);
    else cable_lines_lower(state_, CABLE_END_DEVICE, CABLE_LINE_RTS);
}

std::uint32_t Device::host_settings(cable_settings& out) const {
    return cable_settings_load(state_, CABLE_END_HOST, &out);
}

bool Device::wait_host_open(bool open, int timeout_ms) const {
    // Polls the shared state every 20 ms, since no notification for the host end's opening is
    // waited on here.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if ((cable_end_held(state_, CABLE_END_HOST) != 0) == open) return true;
        if (Clock::now() >= deadline || stop_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Device::log_chunk(const char* direction, const std::uint8_t* data, std::size_t size) {
    if (!log_) return;
    Bytes b(data, data + size);
    // One log line per chunk: time, direction, hex and escaped text, flushed at once so the log is
    // complete up to the last write.
    std::fprintf(log_, "%lld %s %s %s\n", static_cast<long long>(now_ms()), direction, encode_hex(b).c_str(),
                 encode_escaped(b).c_str());
    std::fflush(log_);
}

void Device::set_responder(std::unique_ptr<Responder> responder) { responder_ = std::move(responder); }

}  // namespace devsim
