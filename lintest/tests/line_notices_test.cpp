// The queue of an open line's notifications: nothing is shown behind a box or on the
// first page, nothing is lost, and everything comes out in order of arrival.
#include <gtest/gtest.h>

#include "line_notices.h"

using namespace lintest;

namespace {

using Kind = LineNotice::Kind;

std::string Drain(LineNoticeQueue &q, bool page, bool box)
{
    std::string shown;
    while (const auto n = q.TakeShowable(page, box))
        shown += (n->kind == Kind::CallerNumber ? "N" : n->kind == Kind::LineError ? "E" : "I") + n->text + ";";
    return shown;
}

TEST(LineNotices, KeptWhileABoxIsUpOrTheFirstPageShowsThenShownInOrder)
{
    struct Case {
        const char *name;
        bool secondPage, boxUp;
    } const held[] = {
        {"settings-done box before the page", false, true}, // "設定が完了しました"
        {"page not showing yet, no box", false, false},     // between the box and the page
        {"close question or version dialog", true, true},
    };
    for (const Case &c : held) {
        SCOPED_TRACE(c.name);
        LineNoticeQueue q;
        q.Push({Kind::CallerNumber, 12, "09012345678"});
        q.Push({Kind::LineError, 200, "err"});
        q.Push({Kind::CallerNumber, 12, "P"});
        q.Push({Kind::LineInfo, 5, "info"});
        EXPECT_EQ(Drain(q, c.secondPage, c.boxUp), "") << "nothing shown";
        EXPECT_EQ(q.Size(), 4u) << "nothing lost";
        EXPECT_EQ(Drain(q, true, false), "N09012345678;Eerr;NP;Iinfo;") << "in order of arrival";
        EXPECT_TRUE(q.Empty());
    }
}

TEST(LineNotices, AnEntryArrivingWhileAnEarlierOneIsShownWaitsItsTurn)
{
    LineNoticeQueue q;
    q.Push({Kind::LineError, 200, "first"});
    const auto first = q.TakeShowable(true, false);
    ASSERT_TRUE(first);
    // The error's box is up: a number comes meanwhile.
    q.Push({Kind::CallerNumber, 12, "0312345678"});
    EXPECT_FALSE(q.TakeShowable(true, true));
    const auto next = q.TakeShowable(true, false);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text, "0312345678");
    q.Push({Kind::CallerNumber, 12, "x"});
    q.Clear();
    EXPECT_FALSE(q.TakeShowable(true, false)) << "cleared when the line is left";
}

} // namespace
