/*
 * Hands out queued notices one at a time, oldest first, only while the second page shows and no
 * box is up.
 */
#include "line_notices.h"

namespace lintest {

std::optional<LineNotice> LineNoticeQueue::TakeShowable(bool secondPageShowing, bool boxUp)
{
    if (!secondPageShowing || boxUp || queue_.empty())
        return std::nullopt;
    LineNotice front = std::move(queue_.front());
    queue_.pop_front();
    return front;
}

} // namespace lintest
