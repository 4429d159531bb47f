// What the library reports on an open line, kept in order of arrival until the
// second page can show it. The library's threads send their notifications with
// SendMessage while the tool may be in a message box or a dialog of its own (the
// confirmation after the open, the close question, the version dialog); a
// notification taken then must neither be lost nor be shown behind the box or on a
// page that is not showing. So every notification of an open line is queued, and
// the queue is shown, one entry after the other, whenever the second page shows and
// no box or dialog of the tool is up.
#ifndef LINTEST_LINE_NOTICES_H
#define LINTEST_LINE_NOTICES_H

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace lintest {

struct LineNotice {
    enum class Kind { CallerNumber, LineError, LineInfo };
    Kind kind = Kind::CallerNumber;
    int32_t code = 0;
    std::string text; // Shift-JIS, copied from the record
};

class LineNoticeQueue {
public:
    void Push(LineNotice notice) { queue_.push_back(std::move(notice)); }
    void Clear() { queue_.clear(); }
    bool Empty() const { return queue_.empty(); }
    std::size_t Size() const { return queue_.size(); }
    // The oldest entry, taken out, when it may be shown now: the second page shows
    // and no box or dialog of the tool is up. Nothing otherwise (it stays queued).
    std::optional<LineNotice> TakeShowable(bool secondPageShowing, bool boxUp);

private:
    std::deque<LineNotice> queue_;
};

} // namespace lintest

#endif
