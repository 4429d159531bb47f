// Stand-ins that misbehave on purpose, end to end: the real Telport3.dll under Wine with
// the ITUSB.DLL simulator (usb_line_fixture.h) and the NDA library's simulator, a real
// host window. Random call-status blocks and notifications, more stored calls than a
// read asks for, a page number past 15, entries without terminators, drivers with
// entries missing: no read writes past its room, no notification text runs past 15
// characters, each ends with its code and the line goes on working.
// Run over the virtual cable (tests/wine/serial_cable.sh) for the NDA adapter's line.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../simulators/nda_library_sim/nda_p1.h"
#include "beside_test.h"
#include "../history_guard.h"
#include "../printable.h"
#include "process_state.h"
#include "usb_line_fixture.h"

namespace {

using tp_test::ComNumber;

std::string Numbered(const char *prefix, int i)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", i);
    return std::string(prefix) + digits;
}

std::vector<BYTE> UsbStored(int n)
{
    std::vector<BYTE> all;
    for (int i = 0; i < n; ++i) {
        const std::vector<BYTE> status = ItusbSim::CallStatus(0xFF, Numbered("0312", i), 0x30);
        all.insert(all.end(), status.begin() + 1, status.begin() + 40); // the record behind byte 0
    }
    return all;
}

std::vector<BYTE> TaStored(int n)
{
    std::vector<BYTE> all;
    for (int i = 0; i < n; ++i) {
        std::vector<BYTE> e(66, 0);
        e[1] = 1;
        e[2] = 0xFF;
        const std::string number = Numbered("0451", i);
        std::memcpy(e.data() + 4, number.data(), number.size());
        e[56] = 0x26, e[57] = 0x20, e[58] = 0x03, e[59] = 0x04, e[61] = 0x05, e[62] = 0x06, e[63] = 0x07;
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

// An NDA entry with no zero byte anywhere: a 24-digit text running straight into the
// month, day, hour and minute and the gaps between them.
NdaSimEntry Unterminated(int i)
{
    NdaSimEntry e;
    std::memset(&e, '7', sizeof e);
    const std::string text = Numbered("0601", i) + "99999999999999";
    std::memcpy(e.Text, text.data(), sizeof e.Text);
    std::memcpy(e.Month, "03", 2);
    std::memcpy(e.Day, "15", 2);
    std::memcpy(e.Hour, "10", 2);
    std::memcpy(e.Minute, "20", 2);
    return e;
}

// A notification text as a host may rely on it: terminated within the 16 bytes of a
// record's number, its length as announced, and made only of what a number text holds.
void ExpectBoundedText(const Notification &n, bool usbFamily)
{
    SCOPED_TRACE(Printable(n.text));
    EXPECT_EQ(n.message, static_cast<UINT>(WM_CALLERNUMBER));
    EXPECT_LE(n.text.size(), 15u);
    EXPECT_EQ(n.length, static_cast<int32_t>(n.text.size()));
    EXPECT_FALSE(n.text.empty()) << "an empty text is never sent";
    if (n.text == "P" || n.text == "C" || n.text == "O")
        return;
    if (!usbFamily)
        return;
    for (unsigned char c : n.text) {
        EXPECT_TRUE(c >= 0x30 && c <= 0x3F) << "a USB digit is a nibble plus 0x30";
    }
}

enum class Probe { LiveCalls, History, HistoryAndDial };

struct Case {
    const char *fault;
    int32_t type;
    const char *driver; // simulator build installed as ITUSB.DLL; null: the NDA line
    Probe probe;
    int32_t lineError;  // the one line error the line ends with, 0 none
    int32_t count;      // records asked for
    int32_t result;     // of GetHistoryEx
    int32_t records;    // written when the result is 0
    std::string first, last;
};

class StandinFaults : public UsbLineFixture {
protected:
    void TearDown() override
    {
        UsbLineFixture::TearDown();
        if (nda_)
            FreeLibrary(nda_);
        nda_ = nullptr;
        DeleteFileA(NdaBesideLibrary().c_str());
    }
    static std::string NdaBesideLibrary() { return TestExeFolder() + "NDA_P1.dll"; }

    // The NDA library's simulator beside Telport3.dll, answering with ten entries that
    // carry no terminator.
    void ArrangeNda()
    {
        ASSERT_TRUE(CopyFileA((TestExeFolder() + "nda_sim\\NDA_P1.dll").c_str(), NdaBesideLibrary().c_str(), FALSE));
        nda_ = LoadLibraryA(NdaBesideLibrary().c_str());
        ASSERT_NE(nda_, nullptr);
        const auto reset = EntryOf<decltype(&NdaSim_Reset)>(nda_, "NdaSim_Reset");
        const auto setEntries = EntryOf<decltype(&NdaSim_SetEntries)>(nda_, "NdaSim_SetEntries");
        ASSERT_TRUE(reset && setEntries);
        reset();
        NdaSimEntry entries[10];
        for (int i = 0; i < 10; ++i)
            entries[i] = Unterminated(i);
        setEntries(entries, 10);
    }

    // Random blocks (USB) or notifications (ITMUX), each taken by the line before the
    // next; byte 0 and the record's flag mostly say "a call", the kinds mostly real ones.
    void FeedRandom(bool usbFamily)
    {
        std::mt19937 random(2101);
        const BYTE kinds[] = {0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00, 0x02, 0xFE, 0x4E, 0x77};
        for (int i = 0; i < (usbFamily ? 6 : 40); ++i) {
            std::vector<BYTE> bytes(usbFamily ? 43 : 67);
            for (BYTE &b : bytes)
                b = static_cast<BYTE>(random());
            bytes[0] = random() % 4 ? 1 : bytes[0];
            const size_t kind = usbFamily ? 1 : 3;
            bytes[kind] = kinds[random() % sizeof kinds];
            if (usbFamily) {
                const LONG polls = sim_.counter(SIM_COUNT_STATUS_POLLS);
                SetStatus(bytes);
                ASSERT_TRUE(host_.PumpUntil([&] { return sim_.counter(SIM_COUNT_STATUS_POLLS) > polls; }, 3000));
            } else {
                bytes[2] = random() % 4 ? 1 : bytes[2];
                const LONG armed = sim_.counter(SIM_COUNT_NOTIFICATIONS);
                sim_.raiseCallEvent(bytes.data());
                ASSERT_TRUE(host_.PumpUntil([&] { return sim_.counter(SIM_COUNT_NOTIFICATIONS) > armed; }, 3000))
                    << "the line asks for the next notification";
            }
        }
    }

    // A plain call after whatever came before is reported exactly.
    void ExpectLineStillWorks(bool usbFamily)
    {
        const size_t before = host_.notes.size();
        if (usbFamily)
            SetStatus(ItusbSim::CallStatus(0xFF, "0312345678", 0x59));
        else
            sim_.raiseCallEvent(ItusbSim::CallEvent(0xFF, "0312345678").data());
        ASSERT_TRUE(NotesReach(before + 1, 3000)) << "the line stopped reporting calls";
        EXPECT_EQ(host_.notes.back().text, "0312345678");
    }

    HMODULE nda_ = nullptr;
};

TEST_F(StandinFaults, EachFaultEndsWithItsCodeAndNothingOverruns)
{
    const Case cases[] = {
        {"random call-status blocks", 32, "ITUSB.DLL", Probe::LiveCalls, 0, 0, 0, 0, "", ""},
        {"random ITMUX notifications", 36, "ITUSB.DLL", Probe::LiveCalls, 0, 0, 0, 0, "", ""},
        {"count 200 would ask for pages 16-19", 34, "ITUSB.DLL", Probe::History, 0, 200, 0, 160,
         Numbered("0312", 159), Numbered("0312", 0)},
        {"100 valid ITMUX entries, count 7", 38, "ITUSB.DLL", Probe::History, 0, 7, 0, 7, Numbered("0451", 99),
         Numbered("0451", 93)},
        {"NDA entries without terminators", 3, nullptr, Probe::History, 0, 10, 0, 10,
         Numbered("0601", 0) + "99999", Numbered("0601", 9) + "99999"},
        {"USB driver without Ev_USB_Control", 32, "ITUSB-missing-entries.DLL", Probe::HistoryAndDial, 312, 50, 1, 0,
         "", ""},
        {"ITMUX driver without its notification entry", 40, "ITUSB-missing-entries.DLL", Probe::HistoryAndDial, 312,
         50, 1, 0, "", ""},
        {"ITMUX driver without the TA requests", 42, "ITUSB-no-ta-requests.DLL", Probe::HistoryAndDial, 0, 50, 1, 0,
         "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        const bool usbFamily = c.type == 32 || c.type == 34;
        host_.notes.clear();
        if (c.driver) {
            ASSERT_TRUE(UseDriver(c.driver)) << c.driver;
            sim_.reset();
            const std::vector<BYTE> usb = UsbStored(160), ta = TaStored(100);
            sim_.setUsbStoredCalls(usb.data(), 160);
            sim_.setTaStoredCalls(ta.data(), 100);
            ASSERT_EQ(Open(c.type), 0);
        } else {
            ArrangeNda();
            ASSERT_EQ(Open(c.type, ComNumber()), 0) << "no cable? run through tests/wine/serial_cable.sh";
        }
        if (c.lineError) {
            ASSERT_TRUE(NotesReach(1, 3000));
            ASSERT_EQ(host_.notes.size(), 1u);
            EXPECT_EQ(host_.notes[0].message, static_cast<UINT>(WM_LINEERROR));
            EXPECT_EQ(host_.notes[0].code, c.lineError);
        } else if (c.driver) { // the thread holds the driver before the probe
            const int which = usbFamily ? SIM_COUNT_STATUS_POLLS : SIM_COUNT_ARMED;
            ASSERT_TRUE(host_.PumpUntil([&] { return sim_.counter(which) >= 1; }, 5000));
        }

        if (c.probe == Probe::LiveCalls) {
            FeedRandom(usbFamily);
            ExpectLineStillWorks(usbFamily);
            for (const Notification &n : host_.notes)
                ExpectBoundedText(n, usbFamily);
        } else {
            std::vector<THistoryRecord> buffer(static_cast<size_t>(c.count) + 1, THistoryRecord{});
            buffer.back() = Guard();
            int32_t count = c.count;
            EXPECT_EQ(dll_.historyEx(0, &count, buffer.data()), c.result);
            EXPECT_TRUE(IsGuard(buffer.back())) << "written past the room for " << c.count;
            if (c.result != 0) {
                EXPECT_EQ(count, c.count) << "count left as it was";
            } else {
                ASSERT_EQ(count, c.records);
                for (int32_t i = 0; i < c.count; ++i) {
                    SCOPED_TRACE(i);
                    const THistoryRecord &r = buffer[static_cast<size_t>(i)];
                    const char *end = static_cast<const char *>(std::memchr(r.Number, 0, sizeof r.Number));
                    ASSERT_NE(end, nullptr) << "number without its terminator";
                    if (i >= count) {
                        EXPECT_EQ(end, r.Number) << "slot past the records found stays empty";
                    }
                }
                EXPECT_STREQ(buffer[0].Number, c.first.c_str());
                EXPECT_STREQ(buffer[static_cast<size_t>(count) - 1].Number, c.last.c_str());
            }
            if (usbFamily && c.result == 0) {
                std::vector<int> pages;
                for (LONG i = 0, n = sim_.getRequest(-1, nullptr, nullptr, 0); i < n; ++i) {
                    DWORD code = 0;
                    BYTE in[2] = {};
                    sim_.getRequest(i, &code, in, 2);
                    pages.push_back(in[0]);
                }
                std::vector<int> expected;
                for (int p = 0; p < 16; ++p)
                    expected.push_back(p);
                EXPECT_EQ(pages, expected) << "pages 0 to 15, each once";
            }
            if (c.type == 3) {
                EXPECT_EQ(std::string(buffer[0].Month, 4), "0315");
                EXPECT_EQ(std::string(buffer[0].Hour, 6), "102000");
            }
            if (c.probe == Probe::HistoryAndDial) {
                dll_.dialEx(0, 1, "0312345678");
                EXPECT_EQ(sim_.getRequest(-1, nullptr, nullptr, 0), 0) << "nothing asked of the driver";
            }
            if (c.driver && !c.lineError)
                ExpectLineStillWorks(usbFamily);
        }
        if (c.lineError) {
            host_.PumpFor(300);
            EXPECT_EQ(host_.notes.size(), 1u) << "one error, then nothing";
        }
        Close();
        EXPECT_EQ(LibraryThreadCount(), 0);
        if (nda_)
            FreeLibrary(nda_);
        nda_ = nullptr;
    }
}

} // namespace
