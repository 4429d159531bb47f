// answers.h - what the simulated device makes of the bytes the host sends it.
//
// - ND adapters' call history: a query STX 'M' nn ETX is answered with stored
//   call nn of a configurable list, as STX "MMDD hhmm" number(20) ETX; a
//   query past the last stored call gets a reply with a blank number, the
//   adapter's way of saying the list ends.  Answering can be switched off (an
//   adapter that stops answering).  A call can be set to ring in just before
//   the reply to one query (a call that comes during the host's read).
// - Command lines (terminal adapters' dial commands and set-up commands):
//   every line the host ends with CR LF is logged with its arrival time and
//   the host's DTR at that moment.
// - AT commands, when switched on (a terminal adapter that answers): "AT" and the
//   commands named get CR LF "OK" CR LF, every other line beginning with "AT" CR LF
//   "ERROR" CR LF. Off at start: the adapters' set-up commands get no answer.
// - The host's DTR: every change is logged with its time, so that the timing
//   of a dial sequence can be checked from the device's side.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "records.h"
#include "responder.h"

namespace devsim {

struct StoredCall {
    std::string number;  // as for build_record: digits, a reason letter, or ""
    Stamp stamp;
};

struct HostLine {
    std::int64_t time_ms;
    bool dtr;          // the host's DTR when the line's last byte arrived
    std::string text;  // without its CR LF
};

struct DtrChange {
    std::int64_t time_ms;
    bool high;
};

struct HistoryQuery {
    std::int64_t time_ms;
    int record;  // 0..99 as the two digits said
};

class HostAnswers : public Responder {
public:
    // `host_dtr` reads the host's DTR now; `now_ms` the simulator's clock.
    HostAnswers(std::function<bool()> host_dtr, std::function<std::int64_t()> now_ms);
    ~HostAnswers() override;
    HostAnswers(const HostAnswers&) = delete;
    HostAnswers& operator=(const HostAnswers&) = delete;

    void on_receive(const std::uint8_t* data, std::size_t size, const Send& send) override;

    // The ND history the device answers queries from (record 1 is calls[0]).
    void add_call(const StoredCall& call);
    void clear_calls();
    std::size_t call_count() const;
    void set_answering(bool on) { answering_ = on; }
    // Once: when the query for `record` arrives, `call` goes out as an incoming call
    // in `family`'s format right before the reply.
    void ring_before(int record, Family family, const StoredCall& call);

    // Answers AT command lines: "AT" and those in `ok` with OK, the others with ERROR.
    void set_at_answers(bool on, std::vector<std::string> ok);

    // The reply to a query for `record`.
    Bytes history_reply(int record) const;

    std::vector<HistoryQuery> queries() const;
    std::vector<HostLine> lines() const;
    std::vector<DtrChange> dtr_changes() const;
    // Empties the three logs (not the stored calls).
    void clear_logs();

private:
    void watch_dtr(bool initial);

    std::function<bool()> host_dtr_;
    std::function<std::int64_t()> now_ms_;

    mutable std::mutex mutex_;
    std::vector<StoredCall> calls_;
    std::vector<HistoryQuery> queries_;
    std::vector<HostLine> lines_;
    std::vector<DtrChange> dtr_changes_;
    std::atomic<bool> answering_{true};
    bool at_answering_ = false;
    std::vector<std::string> at_ok_;
    int ring_before_ = 0;  // 0: no call set
    Family ring_family_ = Family::kNd;
    StoredCall ring_call_;

    // Scanners over the received bytes (receiving thread only).
    Bytes frame_;            // a query frame from its STX on
    bool in_frame_ = false;
    std::string line_;       // printable bytes of the current command line
    bool after_cr_ = false;

    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

}  // namespace devsim
