// USB terminal adapters end to end: the real Telport3.dll under Wine, the ITUSB.DLL
// simulator installed in the prefix's system directory, a real host window
// (usb_line_fixture.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "process_state.h"
#include "usb_line_fixture.h"

namespace {

// The text every 313 line error must carry, compared byte for byte with the notification's text.
const char kError313[] = "何らかのエラーが発生しました。";

using UsbLine = UsbLineFixture;

TEST_F(UsbLine, UsbFamilyReportsEachNewCallOnceAndNeverTheStartBlock)
{
    // Both USB-family types poll the status block, so the same sequence is checked for each.
    for (int32_t type : {32, 34}) {
        SCOPED_TRACE(type);
        host_.notes.clear();
        sim_.reset();
        // Set before Open, so this is the block the first poll finds, and it is never reported.
        SetStatus(ItusbSim::CallStatus(0xFF, "0451112222", 0x10)); // there before the line opens
        ASSERT_EQ(Open(type), 0);
        host_.PumpFor(2500); // two polls at least
        EXPECT_TRUE(host_.notes.empty()) << "the block found at start is old";
        ASSERT_GE(sim_.counter(SIM_COUNT_STATUS_POLLS), 2);

        // A new number in the status block, expected as exactly one caller-number notification.
        std::vector<BYTE> call = ItusbSim::CallStatus(0xFF, "0312345678", 0x11);
        SetStatus(call);
        ASSERT_TRUE(NotesReach(1, 3000));
        // Bytes 0, 38 and 40-42 changed: the same call.
        call[0] = 1;
        call[38] = 0x55;
        call[40] = call[41] = call[42] = 0x66;
        SetStatus(call);
        // Over at least two polls, the changed bytes must bring no second report.
        host_.PumpFor(2300);
        // Kind 0x01 with no number is reported as "P".
        SetStatus(ItusbSim::CallStatus(0x01, "", 0x12));
        ASSERT_TRUE(NotesReach(2, 3000));
        host_.PumpFor(1200);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"12:0312345678", "12:P"}));
        for (const Notification &n : host_.notes) {
            EXPECT_EQ(n.message, static_cast<UINT>(WM_CALLERNUMBER));
            EXPECT_EQ(n.length, static_cast<int32_t>(n.text.size()));
            // wParam carries the test program's module handle.
            EXPECT_EQ(n.wParam, reinterpret_cast<WPARAM>(GetModuleHandleA(nullptr)));
        }
        EXPECT_LT(Close(), 1500u) << "one pause and one driver call at most";
    }
}

TEST_F(UsbLine, UsbFamilyFailedPolls)
{
    ASSERT_EQ(Open(32), 0);
    host_.PumpFor(1500);
    // One failed poll is tolerated; three with the words 1 and 131 as well.
    sim_.failNextCalls(1, 0, 0);
    host_.PumpFor(2200);
    // Three failures in a row are tolerated when their words are 1 and 131.
    sim_.failNextCalls(3, 1, 131);
    host_.PumpFor(4200);
    EXPECT_TRUE(host_.notes.empty());
    // A call arriving after the tolerated failures still comes through, so the thread kept
    // polling.
    SetStatus(ItusbSim::CallStatus(0x03, "", 0x20));
    ASSERT_TRUE(NotesReach(1, 3000));
    EXPECT_EQ(host_.notes.back().text, "C");

    // Two in a row with other words end the line with 313.
    sim_.failNextCalls(2, 5, 6);
    // The error follows the "C" note as the second notification.
    ASSERT_TRUE(NotesReach(2, 4000));
    const Notification &error = host_.notes.back();
    EXPECT_EQ(error.message, static_cast<UINT>(WM_LINEERROR));
    EXPECT_EQ(error.code, 313);
    EXPECT_EQ(error.text, kError313);
    EXPECT_EQ(error.length, static_cast<int32_t>(error.text.size()));

    // The ended thread sends nothing more, and the line still closes cleanly.
    const LONG polls = sim_.counter(SIM_COUNT_STATUS_POLLS);
    // A new call set after the error must bring no notification.
    SetStatus(ItusbSim::CallStatus(0x01, "", 0x21));
    host_.PumpFor(2500);
    EXPECT_EQ(host_.notes.size(), 2u);
    EXPECT_EQ(sim_.counter(SIM_COUNT_STATUS_POLLS), polls) << "no poll after the error";
    EXPECT_LT(Close(), 500u);
    // Close reaps the ended thread, and no library thread remains.
    EXPECT_EQ(LibraryThreadCount(), 0);
}

TEST_F(UsbLine, ItmuxFamilyReportsCallEventsAndReleasesEventDeviceAndDriver)
{
    for (int32_t type : {36, 38, 40, 42}) {
        SCOPED_TRACE(type);
        host_.notes.clear();
        sim_.reset();
        ASSERT_EQ(Open(type), 0);
        // Each ITMUX type arms exactly one notification and opens the device once before any event
        // is raised.
        ASSERT_TRUE(host_.PumpUntil([&] { return sim_.counter(SIM_COUNT_ARMED) == 1; }, 3000));
        EXPECT_EQ(sim_.counter(SIM_COUNT_DEVICES_OPEN), 1);

        // Five events but four notes: kind 0x4E yields nothing, kinds 0x01 and 0x02 read "P" and
        // "O", and the 18-digit number is cut to its first 15 digits.
        const std::vector<std::vector<BYTE>> events = {
            ItusbSim::CallEvent(0xFF, "0312345678"), ItusbSim::CallEvent(0x01),
            ItusbSim::CallEvent(0x4E, "1"), // no call: nothing
            ItusbSim::CallEvent(0x02),      ItusbSim::CallEvent(0xFF, "012345678901234567")};
        for (const auto &event : events)
            sim_.raiseCallEvent(event.data());
        ASSERT_TRUE(NotesReach(4, 3000));
        host_.PumpFor(300);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"12:0312345678", "12:P", "12:O", "12:012345678901234"}));

        const DWORD ms = Close();
        EXPECT_LT(ms, 700u) << "one 200 ms slice";
        EXPECT_EQ(sim_.counter(SIM_COUNT_DEVICES_OPEN), 0);
        EXPECT_EQ(sim_.counter(SIM_COUNT_ARMED), 0);
        EXPECT_EQ(sim_.counter(SIM_COUNT_EVENTS_CLOSED_BEFORE_DEVICE), 0)
            << "the device goes while the armed notification's event is still open";
        // Exactly one device close for the one open.
        EXPECT_EQ(sim_.counter(SIM_COUNT_DEVICE_CLOSES), 1);
        EXPECT_EQ(LibraryThreadCount(), 0);
    }
    // And the driver after the device: only this test's own reference is left.
    sim_.Unload();
    EXPECT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr);
}

TEST_F(UsbLine, DriverFaultsArriveAsLineErrors)
{
    // Each case picks how the driver fails and the line error that must result; refuseNotification
    // separates the two 313 cases.
    struct Case { const char *why; int32_t type; int32_t code; const char *text; bool refuseNotification = false; };
    const Case cases[] = {
        {"device does not open", 36, 313, kError313},
        {"event notification refused", 38, 313, kError313, true},
        {"missing entry, USB", 32, 312, "ITUSB.DLL内の関数アドレスの取得に失敗しました。"},
        {"missing entry, ITMUX", 40, 312, "ITUSB.DLL内の関数アドレスの取得に失敗しました。"},
        {"library does not load, USB", 34, 311, "ITUSB.DLLのロードに失敗しました。"},
        {"library does not load, ITMUX", 42, 311, "ITUSB.DLLのロードに失敗しました。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        host_.notes.clear();
        if (c.refuseNotification) {
            sim_.reset();
            sim_.refuseNextNotifications(1);
        } else if (c.code == 313) {
            sim_.failNextDeviceOpens(1);
        } else {
            sim_.Unload(); // not held by the test: the check below sees the library unload it
            // Code 312 installs a build that lacks entries; code 311 installs a file that does not
            // load at all.
            ASSERT_TRUE(c.code == 312 ? ItusbSim::Install("ITUSB-missing-entries.DLL") : ItusbSim::InstallBroken());
        }
        // Open still returns 0 because the file is present. The failure comes later from the
        // line's thread, as one WM_LINEERROR.
        ASSERT_EQ(Open(c.type), 0) << "the file is there";
        ASSERT_TRUE(NotesReach(1, 3000));
        host_.PumpFor(1200);
        ASSERT_EQ(host_.notes.size(), 1u) << "one error, then nothing";
        EXPECT_EQ(host_.notes[0].message, static_cast<UINT>(WM_LINEERROR));
        EXPECT_EQ(host_.notes[0].code, c.code);
        EXPECT_EQ(host_.notes[0].text, c.text);
        EXPECT_EQ(host_.notes[0].length, static_cast<int32_t>(std::string(c.text).size()));
        EXPECT_LT(Close(), 500u);
        EXPECT_EQ(LibraryThreadCount(), 0);
        // In the 313 cases the device must not be left open.
        if (c.code == 313) {
            EXPECT_EQ(sim_.counter(SIM_COUNT_DEVICES_OPEN), 0);
            if (c.refuseNotification) {
                EXPECT_EQ(sim_.counter(SIM_COUNT_NOTIFICATIONS), 1) << "asked once, then the line ended";
            }
        } else
            EXPECT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr) << "the driver was unloaded";
    }
}

TEST_F(UsbLine, CloseLeavesNoThreadOrHandleBehind)
{
    for (int32_t type : {32, 36}) { // warm-up: whatever the process creates once
        ASSERT_EQ(Open(type), 0);
        host_.PumpFor(300);
        Close();
    }
    ASSERT_EQ(LibraryThreadCount(), 0);
    // Baseline handle count after the warm-up, compared after every later close.
    const DWORD handles = HandleCount();
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int32_t type : {34, 38}) {
            SCOPED_TRACE(std::to_string(cycle) + " type " + std::to_string(type));
            ASSERT_EQ(Open(type), 0);
            // One library thread for each open line.
            EXPECT_EQ(LibraryThreadCount(), 1);
            host_.PumpFor(1300);
            Close();
            EXPECT_EQ(LibraryThreadCount(), 0);
            EXPECT_EQ(HandleCount(), handles);
        }
    }
}

TEST_F(UsbLine, CloseDeliversANotificationTheThreadIsBlockedIn)
{
    ASSERT_EQ(Open(36), 0);
    ASSERT_TRUE(host_.PumpUntil([&] { return sim_.counter(SIM_COUNT_ARMED) == 1; }, 3000));
    sim_.raiseCallEvent(ItusbSim::CallEvent(0xFF, "0312345678").data());
    Sleep(500); // the receive thread now waits in SendMessage for this thread
    // Nothing was pumped during the sleep, so the notification is still pending.
    ASSERT_TRUE(host_.notes.empty());
    // Close must return within 1.5 s and deliver the blocked notification on the way.
    EXPECT_LT(Close(), 1500u);
    ASSERT_EQ(host_.notes.size(), 1u) << "delivered while the close waited";
    EXPECT_EQ(host_.notes[0].text, "0312345678");
}

} // namespace
