// Native tests of the simulator's answers: ND history queries answered from the
// stored list, command lines logged with the host's DTR, DTR changes with times,
// and the commands that steer them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "answers.h"
#include "commands.h"
#include "device.h"

namespace devsim {
namespace {

std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

class AnswersTest : public ::testing::Test {
protected:
    std::atomic<bool> dtr_{false};
    std::atomic<std::int64_t> clock_{1000};
    // Member order matters here: answers_ is declared after dtr_ and clock_, so its two callbacks
    // read atomics that are already initialized. The first callback gives the host's DTR level and
    // the second the current time in ms. The tests steer both by plain assignment.
    HostAnswers answers_{[this] { return dtr_.load(); }, [this] { return clock_.load(); }};
    std::vector<std::string> sent_;

    // Feeds bytes as if the host had written them to the device. Every reply the answers produce
    // is appended to sent_ in order, so a test can count and compare them.
    void Receive(const std::string& bytes) {
        answers_.on_receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            [this](const Bytes& b) { sent_.push_back(S(b)); });
    }
};

// Records are numbered from 1, so M01 gets the first stored call. A reply is STX, the four-digit
// date, a space, the four-digit time, the number left-aligned in a 20-byte space-padded field,
// then ETX. A record past the end of the list gets a zero stamp and a blank number.
TEST_F(AnswersTest, QueriesAreAnsweredFromTheListAndBlankAfterTheLast) {
    answers_.add_call(StoredCall{"0312345678", Stamp{"1224", "2310"}});
    answers_.add_call(StoredCall{"P", Stamp{"0101", "0005"}});
    Receive("\x02M01\x03");
    Receive("\x02M02\x03");
    Receive("\x02M03\x03");
    Receive("\x02M99\x03");
    ASSERT_EQ(sent_.size(), 4u);
    // "0312345678" has 10 characters, so 10 spaces fill the field to 20.
    EXPECT_EQ(sent_[0], "\x02" "1224 2310" "0312345678          \x03");
    EXPECT_EQ(sent_[1], "\x02" "0101 0005" "P                   \x03");
    EXPECT_EQ(sent_[2], "\x02" "0000 0000" "                    \x03");
    EXPECT_EQ(sent_[3], sent_[2]);
    const auto q = answers_.queries();
    ASSERT_EQ(q.size(), 4u);
    // Every query is logged with its parsed record number, even one past the end of the list such
    // as 99.
    EXPECT_EQ(q[0].record, 1);
    EXPECT_EQ(q[3].record, 99);
}

// A query split over three Receive calls is still assembled and answered once its ETX arrives. The
// ACK in front of it is ignored.
TEST_F(AnswersTest, QueriesSplitOverChunksAndAmidOtherBytes) {
    answers_.add_call(StoredCall{"0451234567", Stamp{"0203", "0405"}});
    Receive("\x06\x02M");  // an ACK, then the start of a query
    EXPECT_TRUE(sent_.empty());
    Receive("0");
    Receive("1\x03");
    ASSERT_EQ(sent_.size(), 1u);
    // The first 10 bytes are the STX plus "0203 0405".
    EXPECT_EQ(sent_[0].substr(0, 10), "\x02" "0203 0405");
    // Not queries: another letter, non-digits, a missing ETX.
    Receive("\x02X01\x03\x02Mab\x03\x02M01Z");
    // None of the three malformed frames gets a reply or a log entry. The last one lacks its ETX,
    // so it is still pending.
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_EQ(answers_.queries().size(), 1u);
}

// With answering off, the query is still logged but gets no reply.
TEST_F(AnswersTest, AnAdapterThatStopsAnsweringStillLogsTheQuery) {
    answers_.add_call(StoredCall{"0312345678", Stamp{}});
    answers_.set_answering(false);
    Receive("\x02M01\x03");
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(answers_.queries().size(), 1u);
}

// A command line split over chunks is joined into one line. Its time and DTR level are taken when
// the CR arrives. A lone LF in a later chunk does not start an empty line, and the trailing ACK is
// not logged as a line.
TEST_F(AnswersTest, CommandLinesCarryTheirTimeAndTheHostsDtr) {
    dtr_ = true;
    clock_ = 2000;
    Receive("AT!D1;03");
    clock_ = 2005;
    Receive("12345678\r");
    Receive("\n");
    dtr_ = false;
    clock_ = 7500;
    Receive("AT\\D2/1234\r\nATZ\r\n\x06");
    const auto lines = answers_.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "AT!D1;0312345678");
    EXPECT_TRUE(lines[0].dtr);
    // 2005 rather than 2000: the time was read when the CR came, not when the line began.
    EXPECT_EQ(lines[0].time_ms, 2005);
    EXPECT_EQ(lines[1].text, "AT\\D2/1234");
    EXPECT_FALSE(lines[1].dtr);
    EXPECT_EQ(lines[2].text, "ATZ");
    answers_.clear_logs();
    EXPECT_TRUE(answers_.lines().empty());
}

// No bytes are received here, so the changes must be picked up from the DTR callback alongside the
// test. Each sleep gives time for a level to be seen before the next change, and each change is
// stamped with the clock value set just before it.
TEST_F(AnswersTest, DtrChangesAreLoggedWithTheirTimes) {
    clock_ = 100;
    dtr_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    clock_ = 5600;
    dtr_ = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const auto changes = answers_.dtr_changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].high);
    EXPECT_EQ(changes[0].time_ms, 100);
    EXPECT_FALSE(changes[1].high);
    EXPECT_EQ(changes[1].time_ms, 5600);
}

// "history add" replies with the new list length, and "-" is accepted as a number. The at= value
// gives the date and time, so 12241045 becomes "1224" and "1045". A bad at=, a 21-digit number
// (wider than the 20-byte field) and "history answer 2" are all refused.
TEST_F(AnswersTest, CommandsSteerTheListAndReadTheLogs) {
    Device device;  // not opened: these commands do not touch the cable
    Commands commands(device, &answers_);
    EXPECT_EQ(commands.run("history add 0312345678 at=12241045"), "OK 1");
    EXPECT_EQ(commands.run("history add P at=01010000"), "OK 2");
    EXPECT_EQ(commands.run("history add - at=01010000"), "OK 3");
    EXPECT_EQ(commands.run("history add 1 at=bad").rfind("ERR", 0), 0u);
    EXPECT_EQ(commands.run("history add 123456789012345678901").rfind("ERR", 0), 0u);
    EXPECT_EQ(commands.run("history answer 2").rfind("ERR", 0), 0u);
    EXPECT_EQ(S(answers_.history_reply(1)), "\x02" "1224 1045" "0312345678          \x03");
    Receive("\x02M02\x03");
    clock_ = 1234;
    dtr_ = true;
    Receive("AT!D1;5 6\r\n");
    // The reply is the count, then time:record. 1000 is the clock's starting value, because the
    // query arrived before the clock was set to 1234.
    EXPECT_EQ(commands.run("queries"), "OK 1 1000:2");
    // Each line is shown as time:dtr:text, with the space in the text escaped as \s.
    EXPECT_EQ(commands.run("hostlines"), "OK 1 1234:1:AT!D1;5\\s6");
    EXPECT_EQ(commands.run("history clear"), "OK");
    EXPECT_EQ(answers_.call_count(), 0u);
    // A Commands built without a HostAnswers refuses "queries".
    Commands without(device);
    EXPECT_EQ(without.run("queries").rfind("ERR", 0), 0u);
}

// AT answering is off by default. Once on, bare AT and the listed commands get OK, while any other
// line (AT$D12, ATG41=0, RING) gets ERROR. Lines are logged either way: 1 + 5 + 1 = 7.
TEST_F(AnswersTest, AtCommandsAnsweredOnlyWhenSwitchedOn) {
    Receive("AT\r\n");
    EXPECT_TRUE(sent_.empty());  // off at start
    answers_.set_at_answers(true, {"AT$A16", "AT$B16"});
    Receive("AT\r\nAT$A16\r\nAT$D12\r");
    Receive("\nATG41=0\r\nRING\r\n");
    EXPECT_EQ(sent_, (std::vector<std::string>{"\r\nOK\r\n", "\r\nOK\r\n", "\r\nERROR\r\n", "\r\nERROR\r\n"}));
    answers_.set_at_answers(false, {});
    Receive("AT\r\n");
    EXPECT_EQ(sent_.size(), 4u);
    EXPECT_EQ(answers_.lines().size(), 7u);  // every line logged, answered or not
}

TEST_F(AnswersTest, AtAnswerCommand) {
    Device device;
    Commands commands(device, &answers_);
    // With answering switched on by this command, a listed command is answered OK. An unknown mode
    // word gets the usage text.
    EXPECT_EQ(commands.run("atanswer on AT$A16,AT$B16,AT$C16"), "OK 4");
    Receive("AT$C16\r\n");
    EXPECT_EQ(sent_, (std::vector<std::string>{"\r\nOK\r\n"}));
    EXPECT_EQ(commands.run("atanswer off"), "OK");
    EXPECT_EQ(commands.run("atanswer maybe"), "ERR usage: atanswer on [CMD,CMD...] | atanswer off");
}

}  // namespace
}  // namespace devsim
