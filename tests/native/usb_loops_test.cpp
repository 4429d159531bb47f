// The USB polling loop and the ITMUX waiting loop against scripted drivers: what they
// ask of the driver, in which order, and what they report.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "line_errors.h"
#include "scripted_drivers.h"
#include "usb_loops.h"

namespace {

// One notification as the sink received it. text is copied by Length while strlen is measured up
// to Text's terminator, so comparing the two shows whether the terminator sits right after the
// counted bytes.
struct Note {
    uint32_t message;
    int32_t code;
    std::string text;
    size_t strlen;
};

// Keeps every notification in arrival order. When log is set, each one is also appended to that
// shared step log, so notifications can be ordered against driver calls.
class Sink : public tp::NotifySink {
public:
    std::vector<Note> notes;
    std::vector<std::string> *log = nullptr;
    void Notify(uint32_t message, const TNotifyData &data) override
    {
        notes.push_back({message, data.Code, std::string(data.Text, data.Length), std::strlen(data.Text)});
        if (log)
            log->push_back("notify " + std::to_string(data.Code) + " " + notes.back().text);
    }
};

// Builds a call-status block of kUsbCallStatusSize bytes. Byte 0 is 1, the only status the
// new-call check accepts; byte 1 is the kind, byte 2 the digit count, and the BCD digit bytes
// start at byte 3. For example, CallBlock(0xFF, {0x03, 0x12}, 4) encodes the digits 0312.
std::vector<uint8_t> CallBlock(uint8_t kind, std::vector<uint8_t> digits = {}, uint8_t count = 0,
                               uint8_t second = 0)
{
    std::vector<uint8_t> b(tp::kUsbCallStatusSize, 0);
    b[0] = 1;
    b[1] = kind;
    b[2] = count;
    for (size_t i = 0; i < digits.size(); ++i)
        b[3 + i] = digits[i];
    b[37] = second; // record byte 36: the second of the call
    return b;
}

// What the scripted drivers find broken is a test failure here.
class UsbTestDriver : public ScriptedUsbDriver {
    void Broken(const char *what) override { ADD_FAILURE() << what; }
};

class ItmuxTestDriver : public ScriptedItmuxDriver {
    void Broken(const char *what) override { ADD_FAILURE() << what; }
};

// The loop is declared after driver and sink because members are built in declaration order, so
// both already exist when the loop takes references to them.
struct UsbLine {
    UsbTestDriver driver;
    Sink sink;
    tp::UsbPollLoop loop{driver, sink};
    // Renders each note as "code:text" so a whole run compares as one vector.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Note &n : sink.notes)
            out.push_back(std::to_string(n.code) + ":" + n.text);
        return out;
    }
};

// All zero, so byte 0 is not 1 and the block never counts as a call.
const std::vector<uint8_t> kIdle(tp::kUsbCallStatusSize, 0);

// The first two polls return the same block. The first read is the start block, so its call is
// never reported, and the repeat is not new.
TEST(UsbPollLoop, ReportsEachNewCallOnceAndNeverTheStartBlock)
{
    UsbLine line;
    // Kind 0xFF with count 10 and digits 03 12 34 56 78, which decode to 0312345678. The call
    // falls in second 1.
    const auto first = CallBlock(0xFF, {0x03, 0x12, 0x34, 0x56, 0x78}, 10, 0x01);
    auto again = first;
    again[0] = 2;    // byte 0 changed: not a new call...
    again[41] = 0x55; // ...nor bytes 40-42
    auto again2 = first;
    again2[38] = 0x77; // ...nor byte 38
    auto withheld = CallBlock(0x01, {}, 0, 0x02);
    auto sameNumberLater = first;
    sameNumberLater[37] = 0x09; // the same caller again, a later second
    // Each poll is a success flag and a block. Traced: first differs from the start block and is
    // reported. Its repeat and the variants in bytes 0, 38 and 40-42 are not reported. withheld
    // gives P. sameNumberLater differs in byte 37 and is reported again. kIdle and kind 0x4E give
    // nothing. That is three notes from ten polls.
    line.driver.polls = {
        {true, CallBlock(0xFF, {0x09, 0x99}, 4)}, // found at start: old
        {true, CallBlock(0xFF, {0x09, 0x99}, 4)},
        {true, first},  {true, first}, {true, again}, {true, again2}, {true, withheld},
        {true, sameNumberLater}, {true, kIdle}, {true, CallBlock(0x4E, {0x03}, 2, 0x03)},
    };
    line.loop.Execute();
    // Code 12 is the code every call notification carries.
    EXPECT_EQ(line.Texts(), (std::vector<std::string>{"12:0312345678", "12:P", "12:0312345678"}));
    for (const Note &n : line.sink.notes) {
        EXPECT_EQ(n.message, static_cast<uint32_t>(WM_CALLERNUMBER));
        // Checks that each text is terminated right after its counted length.
        EXPECT_EQ(n.strlen, n.text.size());
    }
    // Load, the start block, a 1000 ms pause, then read and pause by turns; unload last.
    ASSERT_GE(line.driver.log.size(), 4u);
    EXPECT_EQ(line.driver.log[0], "load");
    EXPECT_EQ(line.driver.log[1], "read");
    EXPECT_EQ(line.driver.log[2], "pause 1000");
    EXPECT_EQ(line.driver.log.back(), "unload");
}

// The idle start block makes every later block differ from the one before it, so only the kind
// decides whether text is sent. A kind with no text sends no notification at all, not an empty
// one.
TEST(UsbPollLoop, KindsThatGiveNoTextSendNothing)
{
    UsbLine line;
    line.driver.polls = {{true, kIdle},
                         {true, CallBlock(0x00, {0x41}, 5, 1)},  // kind 0: nothing
                         {true, CallBlock(0x02, {}, 0, 2)},       // kind 2, nothing visible
                         {true, CallBlock(0x02, {0x33}, 5, 3)},   // kind 2, visible: "O"
                         {true, CallBlock(0xFE, {}, 0, 4)},       // "O"
                         {true, CallBlock(0x03, {}, 0, 5)},       // "C"
                         {true, CallBlock(0x07, {0x11}, 2, 6)}};  // other: nothing
    line.loop.Execute();
    EXPECT_EQ(line.Texts(), (std::vector<std::string>{"12:O", "12:O", "12:C"}));
}

// A failed poll is a false flag, the block, and two words; where the words are omitted they are
// taken as zero.
TEST(UsbPollLoop, FailedPolls)
{
    const auto call = CallBlock(0x01, {}, 0, 1);
    const auto call2 = CallBlock(0x03, {}, 0, 2);
    struct Case {
        const char *why;
        std::deque<Poll> polls;
        std::vector<std::string> texts;
        // True when the run must end with line error 313 instead of running out of polls.
        bool endsOn313;
    };
    // Rules traced by the cases. A single failure between successes is ignored. Two failures in a
    // row end the line with 313 unless both carry the words 1 then 131; the order 131, 1 does not
    // count. After a failure the last good block stays the comparison base, so call, failed call2,
    // call gives one report. A failed start read is retried, and the retry becomes the start
    // block.
    const Case cases[] = {
        {"one failure is tolerated", {{true, kIdle}, {false, kIdle}, {true, call}}, {"12:P"}, false},
        {"failures apart are tolerated",
         {{true, kIdle}, {false, kIdle}, {true, call}, {false, kIdle}, {true, call2}}, {"12:P", "12:C"}, false},
        {"two in a row end the line",
         {{true, kIdle}, {false, kIdle, 0, 0}, {false, kIdle, 5, 6}, {true, call}},
         {"313:何らかのエラーが発生しました。"}, true},
        {"two in a row with words 1 and 131 go on",
         {{true, kIdle}, {false, kIdle, 1, 131}, {false, kIdle, 1, 131}, {false, kIdle, 1, 131}, {true, call}},
         {"12:P"}, false},
        {"131 and 1 are not the exception",
         {{true, kIdle}, {false, kIdle}, {false, kIdle, 131, 1}, {true, call}},
         {"313:何らかのエラーが発生しました。"}, true},
        {"a failed poll does not replace the previous block",
         {{true, kIdle}, {true, call}, {false, call2}, {true, call}}, {"12:P"}, false},
        {"the start block read once more after a failure",
         {{false, kIdle}, {true, call}, {true, call}, {true, call2}}, {"12:C"}, false},
        {"the start block failing twice",
         {{false, kIdle}, {false, kIdle}, {true, call}}, {"313:何らかのエラーが発生しました。"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh line for each case, so notes and driver logs do not carry over between cases.
        UsbLine line;
        line.driver.polls = c.polls;
        line.loop.Execute();
        EXPECT_EQ(line.Texts(), c.texts);
        // Unload comes last even after a line error.
        EXPECT_EQ(line.driver.log.back(), "unload");
        if (c.endsOn313) {
            EXPECT_EQ(line.sink.notes.back().message, static_cast<uint32_t>(WM_LINEERROR));
            // Polls left unread show that the loop stopped at the error.
            EXPECT_FALSE(line.driver.polls.empty()) << "nothing is read after the error";
            // Nothing is read after the error: unload follows at once.
            EXPECT_EQ(line.driver.log[line.driver.log.size() - 2].rfind("read failed", 0), 0u);
        }
    }
}

TEST(UsbPollLoop, DriverThatDoesNotLoad)
{
    for (int32_t code : {311, 312}) {
        SCOPED_TRACE(code);
        UsbLine line;
        // A load that returns 311 or 312 makes that code the line error, and its text comes from
        // LineErrorText.
        line.driver.loadResult = code;
        line.driver.polls = {{true, kIdle}};
        line.loop.Execute();
        ASSERT_EQ(line.sink.notes.size(), 1u);
        EXPECT_EQ(line.sink.notes[0].message, static_cast<uint32_t>(WM_LINEERROR));
        EXPECT_EQ(line.sink.notes[0].code, code);
        EXPECT_STREQ(line.sink.notes[0].text.c_str(), tp::LineErrorText(code));
        EXPECT_EQ(line.driver.log, std::vector<std::string>{"load"}) << "nothing read, nothing to unload";
    }
}

// The driver signals termination during the second pause. One scripted poll is still left, yet
// only two reads appear in the log, so termination is checked before each read.
TEST(UsbPollLoop, TerminationDuringAPauseEndsWithoutAnotherRead)
{
    UsbLine line;
    line.driver.polls = {{true, kIdle}, {true, kIdle}, {true, kIdle}};
    line.driver.terminateAfterPauses = 2;
    line.loop.Execute();
    EXPECT_EQ(line.driver.log, (std::vector<std::string>{"load", "read", "pause 1000", "read", "pause 1000",
                                                          "unload"}));
    // Idle blocks never notify.
    EXPECT_TRUE(line.sink.notes.empty());
}

// Builds an ITMUX notification of kItmuxNotificationSize bytes. Byte 0 is the event flag and byte
// 2 the call flag, both set to 1; byte 3 is the kind, and the number text starts at byte 5 with no
// terminator added.
std::vector<uint8_t> TaEvent(uint8_t kind, const std::string &number = "")
{
    std::vector<uint8_t> b(tp::kItmuxNotificationSize, 0);
    b[0] = 1;
    b[2] = 1;
    b[3] = kind;
    std::memcpy(b.data() + 5, number.data(), number.size());
    return b;
}

TEST(ItmuxWaitLoop, ReportsEachEventAndReleasesInOrder)
{
    ItmuxTestDriver driver;
    Sink sink;
    // By the expected log, the first value of each event is how many 200 ms waits time out before
    // it arrives: 0 gives one wait and 2 gives three.
    driver.events = {{0, TaEvent(0xFF, "0312345678")}, {2, TaEvent(0x01)}, {0, TaEvent(0x4E, "1")},
                     {1, TaEvent(0x00)}};
    tp::ItmuxWaitLoop loop(driver, sink);
    loop.Execute();
    std::vector<std::string> texts;
    for (const Note &n : sink.notes)
        texts.push_back(std::to_string(n.code) + ":" + n.text);
    // Four events give three texts. Kind 0x4E reports nothing, and kind 0x00 gives O here.
    EXPECT_EQ(texts, (std::vector<std::string>{"12:0312345678", "12:P", "12:O"}));
    // Startup is load, open device, create event. Each event is then arm, waits, reset, and the
    // last arm is still waiting when the run ends. Teardown closes the device, then the event,
    // then unloads.
    const std::vector<std::string> expected = {
        "load", "open", "event",
        "arm", "wait 200", "reset",
        "arm", "wait 200", "wait 200", "wait 200", "reset",
        "arm", "wait 200", "reset",
        "arm", "wait 200", "wait 200", "reset",
        "arm", "wait 200", "wait 200", "wait 200",
        "close device", "close event", "unload"};
    EXPECT_EQ(driver.log, expected) << "the device goes before the event it may still signal";
}

TEST(ItmuxWaitLoop, DriverFailuresEndTheLineWithTheirCode)
{
    struct Case {
        const char *why;
        int32_t load;
        bool opens;
        // How many arms succeed before one is refused; -1 means none is refused.
        int armsBeforeRefusal;
        int32_t code;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"library does not load", 311, true, -1, 311, {"load"}},
        {"entry missing", 312, true, -1, 312, {"load"}},
        {"device does not open", 0, false, -1, 313, {"load", "open", "unload"}},
        {"first notification refused", 0, true, 0, 313,
         {"load", "open", "event", "arm refused", "close device", "close event", "unload"}},
        {"notification refused after a call", 0, true, 1, 313,
         {"load", "open", "event", "arm", "wait 200", "reset", "arm refused", "close device", "close event",
          "unload"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ItmuxTestDriver driver;
        driver.loadResult = c.load;
        driver.deviceOpens = c.opens;
        driver.armsBeforeRefusal = c.armsBeforeRefusal;
        driver.events = {{0, TaEvent(0x4E)}}; // answers the first armed notification, reports nothing
        Sink sink;
        tp::ItmuxWaitLoop loop(driver, sink);
        loop.Execute();
        // Exactly one note, the error itself, because the scripted 0x4E event reports nothing.
        ASSERT_EQ(sink.notes.size(), 1u);
        EXPECT_EQ(sink.notes[0].message, static_cast<uint32_t>(WM_LINEERROR));
        EXPECT_EQ(sink.notes[0].code, c.code);
        EXPECT_EQ(sink.notes[0].text, tp::LineErrorText(c.code));
        // A failed load stops before any open. A failed open unloads without creating an event. A
        // refused arm still runs the full teardown.
        EXPECT_EQ(driver.log, c.log);
    }
}

} // namespace
