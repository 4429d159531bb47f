#include "answers.h"

#include <chrono>

namespace devsim {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::size_t kQueryLength = 5;    // STX 'M' d d ETX
constexpr std::size_t kLineLimit = 256;    // longer lines are cut
constexpr std::size_t kLogLimit = 10000;   // entries kept per log

template <typename T>
void append_bounded(std::vector<T>& log, T entry) {
    if (log.size() >= kLogLimit) log.erase(log.begin());
    log.push_back(std::move(entry));
}

}  // namespace

HostAnswers::HostAnswers(std::function<bool()> host_dtr, std::function<std::int64_t()> now_ms)
    : host_dtr_(std::move(host_dtr)), now_ms_(std::move(now_ms)) {
    const bool initial = host_dtr_();
    watcher_ = std::thread([this, initial] { watch_dtr(initial); });
}

HostAnswers::~HostAnswers() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
}

void HostAnswers::watch_dtr(bool last) {
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        bool now = host_dtr_();
        if (now == last) continue;
        last = now;
        std::lock_guard<std::mutex> lock(mutex_);
        append_bounded(dtr_changes_, DtrChange{now_ms_(), now});
    }
}

void HostAnswers::add_call(const StoredCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
}

void HostAnswers::clear_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

std::size_t HostAnswers::call_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
}

void HostAnswers::ring_before(int record, Family family, const StoredCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    ring_before_ = record;
    ring_family_ = family;
    ring_call_ = call;
}

Bytes HostAnswers::history_reply(int record) const {
    StoredCall call;  // blank number, zero date: past the last stored call
    call.stamp = Stamp{"0000", "0000"};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (record >= 1 && static_cast<std::size_t>(record) <= calls_.size()) call = calls_[record - 1];
    }
    // The reply ends with ETX alone: STX "MMDD hhmm" number(20) ETX.
    return build_record(Family::kNdEtx, call.number, call.stamp);
}

void HostAnswers::on_receive(const std::uint8_t* data, std::size_t size, const Send& send) {
    const std::int64_t t = now_ms_();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];

        // History queries: STX 'M' d d ETX.
        if (c == kStx) {
            frame_.assign(1, c);
            in_frame_ = true;
            continue;
        }
        if (in_frame_) {
            frame_.push_back(c);
            if (frame_.size() == kQueryLength) {
                in_frame_ = false;
                const bool query = frame_[1] == 'M' && frame_[2] >= '0' && frame_[2] <= '9' &&
                                   frame_[3] >= '0' && frame_[3] <= '9' && frame_[4] == kEtx;
                if (query) {
                    const int record = (frame_[2] - '0') * 10 + (frame_[3] - '0');
                    Bytes ring;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        append_bounded(queries_, HistoryQuery{t, record});
                        if (ring_before_ != 0 && ring_before_ == record) {
                            ring = build_record(ring_family_, ring_call_.number, ring_call_.stamp);
                            ring_before_ = 0;
                        }
                    }
                    if (!ring.empty()) send(ring);
                    if (answering_) send(history_reply(record));
                }
            }
            continue;
        }

        // Command lines ending in CR LF.
        if (c == '\n' && after_cr_) {
            HostLine line{t, host_dtr_(), line_};
            line_.clear();
            after_cr_ = false;
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (at_answering_ && line.text.rfind("AT", 0) == 0) {
                    bool ok = line.text == "AT";
                    for (const std::string& o : at_ok_) ok = ok || line.text == o;
                    answer = ok ? "\r\nOK\r\n" : "\r\nERROR\r\n";
                }
                append_bounded(lines_, std::move(line));
            }
            if (!answer.empty()) send(Bytes(answer.begin(), answer.end()));
            continue;
        }
        after_cr_ = c == '\r';
        if (c >= 0x20 && line_.size() < kLineLimit) line_.push_back(static_cast<char>(c));
    }
}

void HostAnswers::set_at_answers(bool on, std::vector<std::string> ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    at_answering_ = on;
    at_ok_ = std::move(ok);
}

std::vector<HistoryQuery> HostAnswers::queries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
}

std::vector<HostLine> HostAnswers::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<DtrChange> HostAnswers::dtr_changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dtr_changes_;
}

void HostAnswers::clear_logs() {
    std::lock_guard<std::mutex> lock(mutex_);
    queries_.clear();
    lines_.clear();
    dtr_changes_.clear();
}

}  // namespace devsim
