// Dial-out on a USB-family adapter against a scripted driver and prompt: the request,
// the readiness question and its bound, the prompt loop's pauses, Cancel and the
// close box, and the two failure messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "usb_dial.h"

namespace {

// Answers each Control code from the public fields and logs every call as a word, so Joined shows
// the exact order of calls. A round is one PumpMessages call, counted from 0.
class ScriptedUsbDial : public tp::UsbDialHost {
public:
    bool dialOk = true;
    // Once the calls outnumber the entries, the last entry answers again. For example, with {2,
    // -1} every question after the first fails. The vector must hold at least one answer.
    std::vector<int> readiness;  // answers in turn (-1: the call fails); the last repeats
    std::vector<int> waiting;    // progress byte P per round; the last repeats
    // Compared with the 0-based count of PumpMessages calls; -1 never matches.
    int cancelAfterRounds = -1;  // Cancel pressed during this round's messages
    int closeBoxAfterRounds = -1;
    bool promptOk = true;

    std::vector<std::string> log;
    std::vector<std::vector<uint8_t>> dialRequests;   // 0x80000015
    std::vector<std::vector<uint8_t>> cancelRequests; // 0x80000017
    std::vector<tp::UsbDialFailure> failures;
    uint32_t sleptMs = 0;
    std::vector<uint32_t> pumpWaits;
    int port = 1;
    bool promptOpen = false;

    bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) override
    {
        const uint8_t *bytes = static_cast<const uint8_t *>(in);
        switch (code) {
        case tp::kUsbCodeDial:
            log.push_back("dial");
            dialRequests.emplace_back(bytes, bytes + inLength);
            return dialOk;
        // The readiness question must send 2 bytes starting with 8 and expect a single byte back.
        case tp::kUsbCodeDialReady: {
            log.push_back("ready?");
            EXPECT_EQ(inLength, 2u);
            EXPECT_EQ(bytes[0], 8);
            EXPECT_EQ(outLength, 1u);
            // Picks the answer for this question, reusing the last entry once the script runs out.
            const int answer = readiness[asked_ < readiness.size() ? asked_ : readiness.size() - 1];
            ++asked_;
            if (answer < 0)
                return false;
            *static_cast<uint8_t *>(out) = static_cast<uint8_t>(answer);
            return true;
        }
        case tp::kUsbCodeDialCancel:
            log.push_back("cancel");
            cancelRequests.emplace_back(bytes, bytes + inLength);
            return true;
        case tp::kUsbCodeDialProgress: {
            log.push_back("progress");
            EXPECT_EQ(outLength, 7u);
            // The test checks that the loop hands over a zeroed 7-byte block every time.
            uint8_t *block = static_cast<uint8_t *>(out);
            for (uint32_t i = 0; i < outLength; ++i)
                EXPECT_EQ(block[i], 0) << "the block is zeroed before each read";
            const int w = waiting[round_ < waiting.size() ? round_ : waiting.size() - 1];
            ++round_;
            if (w < 0)
                return false; // a failed read leaves the block zero
            // The progress byte is written at the index equal to the port number, so port 2 fills
            // block[2] and the other bytes stay zero.
            block[port] = static_cast<uint8_t>(w);
            return true;
        }
        }
        ADD_FAILURE() << "unexpected code " << std::hex << code;
        return false;
    }
    void Sleep(uint32_t ms) override
    {
        sleptMs += ms;
        log.push_back("sleep" + std::to_string(ms));
    }
    void ShowFailure(tp::UsbDialFailure failure) override
    {
        failures.push_back(failure);
        log.push_back(failure == tp::UsbDialFailure::Start ? "box:start" : "box:ready");
    }
    bool OpenPrompt() override
    {
        log.push_back("prompt");
        promptOpen = promptOk;
        return promptOk;
    }
    bool PumpMessages(uint32_t ms) override
    {
        pumpWaits.push_back(ms);
        // The number of earlier calls: the first call gives 0, so a setting of 2 takes effect on
        // the third call.
        const int rounds = static_cast<int>(pumpWaits.size()) - 1;
        if (rounds == cancelAfterRounds)
            cancel_ = true;
        if (rounds == closeBoxAfterRounds)
            promptOpen = false;
        // Returning false here tells the loop that the close box already took the prompt away.
        return promptOpen;
    }
    bool CancelRequested() override { return cancel_; }
    void ClosePrompt() override
    {
        log.push_back("close");
        promptOpen = false;
    }
    // Space-separated log, the form the tests compare against.
    std::string Joined() const
    {
        std::string out;
        for (const std::string &s : log)
            out += (out.empty() ? "" : " ") + s;
        return out;
    }

private:
    size_t asked_ = 0;
    size_t round_ = 0;
    bool cancel_ = false;
};

// Readiness {2, 2, 2, 1} leads to four questions, each after a 500 ms pause. Waiting {1, 1, 1, 0}
// ends the prompt on the fourth progress read, which reports 0.
TEST(UsbDial, ReadyAfterThreeNotYetsThenThePromptUntilTheHandsetIsLifted)
{
    ScriptedUsbDial host;
    host.port = 2;
    host.readiness = {2, 2, 2, 1};
    host.waiting = {1, 1, 1, 0};
    EXPECT_EQ(tp::RunUsbDial(host, "03-1234-5678", 2), tp::UsbDialOutcome::Done);
    EXPECT_EQ(host.Joined(), "dial sleep500 ready? sleep500 ready? sleep500 ready? sleep500 ready? prompt "
                             "progress progress progress progress close");
    // The first pause plus three more, 2000 ms in all.
    EXPECT_EQ(host.sleptMs, 500u + 3 * 500u);
    ASSERT_EQ(host.dialRequests.size(), 1u);
    uint8_t expected[31];
    // The request is built from the digits alone, so the hyphens in "03-1234-5678" do not change
    // what is sent.
    ASSERT_TRUE(tp::BuildUsbDialRequest("0312345678", 2, expected));
    EXPECT_EQ(host.dialRequests[0], std::vector<uint8_t>(expected, expected + 31));
    EXPECT_TRUE(host.cancelRequests.empty());
    EXPECT_TRUE(host.failures.empty());
    // Every round waits for messages a short while: the prompt never spins the CPU.
    ASSERT_EQ(host.pumpWaits.size(), 4u);
    for (uint32_t w : host.pumpWaits) {
        EXPECT_GE(w, 10u);
        EXPECT_LE(w, 100u);
    }
}

TEST(UsbDial, CancelSendsTheVeryDialRequest)
{
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel button");
        ScriptedUsbDial host;
        host.port = 3;
        host.readiness = {1};
        host.waiting = {1};
        (closeBox ? host.closeBoxAfterRounds : host.cancelAfterRounds) = 2;
        EXPECT_EQ(tp::RunUsbDial(host, "123", 3), tp::UsbDialOutcome::Cancelled);
        ASSERT_EQ(host.cancelRequests.size(), 1u);
        // The cancel request carries exactly the bytes of the dial request.
        EXPECT_EQ(host.cancelRequests[0], host.dialRequests[0]);
        // The close box already freed the prompt: it is not closed again.
        EXPECT_EQ(host.Joined(), std::string("dial sleep500 ready? prompt progress progress cancel") +
                                     (closeBox ? "" : " close"));
    }
}

TEST(UsbDial, FailuresShowTheirMessage)
{
    struct Case {
        const char *name;
        bool dialOk;
        std::vector<int> readiness;
        tp::UsbDialOutcome outcome;
        const char *log;
    };
    // An answer of 2 pauses before the next question. 7 and 9 are asked again with no pause. 0 or
    // a failed question ends with the not-ready box.
    const Case cases[] = {
        {"dial request fails", false, {1}, tp::UsbDialOutcome::StartFailed, "dial box:start"},
        {"device says no", true, {0}, tp::UsbDialOutcome::NotReady, "dial sleep500 ready? box:ready"},
        {"question fails", true, {2, -1}, tp::UsbDialOutcome::NotReady,
         "dial sleep500 ready? sleep500 ready? box:ready"},
        {"odd answers are asked again at once", true, {7, 9, 0}, tp::UsbDialOutcome::NotReady,
         "dial sleep500 ready? ready? ready? box:ready"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUsbDial host;
        host.dialOk = c.dialOk;
        host.readiness = c.readiness;
        host.waiting = {0};
        EXPECT_EQ(tp::RunUsbDial(host, "1", 1), c.outcome);
        EXPECT_EQ(host.Joined(), c.log);
        // Each failure path shows exactly one box.
        EXPECT_EQ(host.failures.size(), 1u);
    }
    EXPECT_STREQ(tp::UsbDialFailureText(tp::UsbDialFailure::Start), "ダイヤル発信失敗");
    // The not-ready text is the start-failure text followed by a second line after a newline.
    EXPECT_STREQ(tp::UsbDialFailureText(tp::UsbDialFailure::NotReady),
                 "ダイヤル発信失敗\n受話器を置いた状態で発信ボタンを押してください");
}

TEST(UsbDial, TheReadinessQuestionIsBounded)
{
    for (int answer : {2, 5}) {
        SCOPED_TRACE(answer);
        ScriptedUsbDial host;
        host.readiness = {answer};
        host.waiting = {0};
        EXPECT_EQ(tp::RunUsbDial(host, "1", 1), tp::UsbDialOutcome::NotReady);
        ASSERT_EQ(host.failures.size(), 1u);
        EXPECT_EQ(host.failures[0], tp::UsbDialFailure::NotReady);
        if (answer == 2) { // about a minute of "not yet"
            // 500 ms before the first question plus 120 more pauses of 500 ms each, 60500 ms in
            // all. Answer 5 is repeated without pauses, so only its outcome is checked.
            EXPECT_EQ(host.sleptMs, 500u + 120u * 500u);
        }
    }
}

TEST(UsbDial, PortsOutsideOneToThreeSendNothingAndAFailedProgressReadEndsThePrompt)
{
    for (int32_t port : {0, 4, -1}) {
        SCOPED_TRACE(port);
        ScriptedUsbDial host;
        host.readiness = {1};
        host.waiting = {1};
        EXPECT_EQ(tp::RunUsbDial(host, "123", port), tp::UsbDialOutcome::NotSent);
        // A port outside 1 to 3 ends the dial before any call, so the log stays empty.
        EXPECT_TRUE(host.log.empty());
    }
    ScriptedUsbDial host;
    host.readiness = {1};
    // The second progress read fails, which ends the prompt normally: the outcome is Done and the
    // prompt is closed.
    host.waiting = {1, -1};
    EXPECT_EQ(tp::RunUsbDial(host, "123", 1), tp::UsbDialOutcome::Done);
    EXPECT_EQ(host.Joined(), "dial sleep500 ready? prompt progress progress close");

    ScriptedUsbDial noPrompt;
    noPrompt.readiness = {1};
    noPrompt.waiting = {1};
    noPrompt.promptOk = false;
    EXPECT_EQ(tp::RunUsbDial(noPrompt, "123", 1), tp::UsbDialOutcome::NoPrompt);
    // The prompt never opened, so the dial is cancelled and nothing is closed.
    EXPECT_EQ(noPrompt.Joined(), "dial sleep500 ready? prompt cancel");
}

} // namespace
