// Line errors on the wizard's second page: the real Lintest.exe with the NTT adapter on
// the virtual null-modem cable (COM3), the device simulator raising framing, parity,
// overrun and the other conditions (`lineerror`), and what the user sees of each.
// Wine's ClearCommError reports no error flags, so the test has the running tool load
// cable_errors.dll (tools/nullmodem/win/), which adds the cable's flags to
// Telport3.dll's own ClearCommError calls; the tool's code runs unchanged. The wizard
// is driven with the mouse (SendInput). Run by gui_cable.sh (TP_DEVSIM_PORT,
// LINTEST_SHOTS).
#include <gtest/gtest.h>

#include "../../../tests/wine/devsim_client.h" // winsock2.h before windows.h

#include <string>

#include "../../../tools/nullmodem/win/cable_errors.h"
#include "gui_driver.h"
#include "main_form.h"
#include "main_rules.h"
#include "texts.h"

using namespace lintest;

namespace {

const char kIpScript[] = "[Simulator]\r\nVersion=0x01000100\r\nOpenResult=0\r\n";
const std::wstring kNtt30 = L"NTT ナンバーディスプレイアダプタ30";
constexpr int kCom3 = 2;
constexpr unsigned kSkyBlue = 0xF0CAA6u, kYellow = 0x00FFFFu;

std::string Narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

std::wstring Wide(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class WizardLineErrors : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::ClearSettings();
        ASSERT_NE(cable::MapState(), nullptr) << "no cable state file ($NULLMODEM_STATE)";
        ASSERT_TRUE(devsim_.Connect(DevsimClient::PortFromEnvironment())) << "device simulator";
        ASSERT_EQ(devsim_.Cmd("waitclosed 5000"), "OK") << "COM3 still held from before";
        ASSERT_EQ(devsim_.Cmd("plug").substr(0, 2), "OK");
        ASSERT_EQ(devsim_.Cmd("clear"), "OK");
        cable_errors_take(cable::MappedState()); // nothing left from an earlier test
    }
    void TearDown() override { gui::ClearSettings(); }

    bool PortOpen() { return DevsimClient::Field(devsim_.Cmd("lines"), "open") == "1"; }
    uint32_t FlagsWaiting() const { return __atomic_load_n(&cable::MappedState()->error_flags, __ATOMIC_ACQUIRE); }

    // Raises `flags` at the device and waits for the tool's message box. Wine's wait
    // takes the error counters when it starts, so an error raised while the receive
    // thread is busy makes no event; and the library's ClearCommError before a read
    // takes the flags without an event, as on Windows. So every 2 s without a box (at
    // most 5 times): flags still waiting get one more event, taken ones are raised
    // again. Null when no box came.
    HWND RaiseAndWaitForBox(gui::Tool &tool, const std::string &flags)
    {
        if (devsim_.Cmd("lineerror " + flags).substr(0, 2) != "OK")
            return nullptr;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (HWND box = tool.WaitBox(2000))
                return box;
            if (FlagsWaiting() != 0)
                __atomic_fetch_add(&cable::MappedState()->error_events, 1u, __ATOMIC_ACQ_REL);
            else if (devsim_.Cmd("lineerror " + flags).substr(0, 2) != "OK")
                return nullptr;
        }
        return tool.WaitBox(2000);
    }

    // Raises `flags` and waits until the library has taken them (its ClearCommError in
    // the tool's process), giving a waiting flag one more event every 2 s.
    bool RaiseAndWaitTaken(const std::string &flags)
    {
        if (devsim_.Cmd("lineerror " + flags).substr(0, 2) != "OK")
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (gui::Eventually([&] { return FlagsWaiting() == 0; }, 2000))
                return true;
            __atomic_fetch_add(&cable::MappedState()->error_events, 1u, __ATOMIC_ACQ_REL);
        }
        return FlagsWaiting() == 0;
    }

    // A call on the cable shows its number on the page (sent again when the purge that
    // follows an error event met it on the way).
    bool CallShows(gui::Tool &tool, const std::string &number)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (devsim_.Cmd("record nd " + number).rfind("OK", 0) != 0)
                return false;
            if (gui::Eventually([&] { return tool.Text(idPaintBox1) == Wide(number); }, 8000))
                return true;
        }
        return false;
    }

    DevsimClient devsim_;
};

struct ErrorCase {
    const char *raised;  // devsim's lineerror argument
    int32_t code;        // the library's line error
    const wchar_t *text; // its text
    const char *shot;    // screenshot of the message box, or null
};

TEST_F(WizardLineErrors, EachErrorIsShownOnTheSecondPageAndTheLineKeepsReceiving)
{
    // A choice stored by an earlier run: the NTT adapter on COM3, with this library's
    // version (so it is kept at start-up).
    gui::WriteSettingsFile(L"Lintest.ini", "[COMMON]\r\nUseType=0\r\nAdapter=2\r\nPort=COM3\r\n[VERSION]\r\n"
                                           "DLL=33554441\r\n");
    gui::Tool tool(kIpScript);
    ASSERT_TRUE(tool.Start());
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboCount(idcbxnmlAdapter) == 48; })) << "the library is bound";
    ASSERT_EQ(tool.ComboItem(idcbxnmlAdapter, tool.ComboIndex(idcbxnmlAdapter)), kNtt30);
    ASSERT_EQ(tool.ComboIndex(idcbxPort), kCom3);
    ASSERT_TRUE(tool.LoadIntoTool(L"cable_errors.dll"))
        << "cable_errors.dll did not load into Lintest.exe (no state file, or no Telport3.dll there)";

    // "次へ", Yes, OK: with the mouse.
    ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idbtnNext)));
    std::wstring seen;
    ASSERT_TRUE(tool.AnswerWithMouse(kConfirmSettingsText, IDYES, &seen)) << Narrow(seen);
    ASSERT_TRUE(tool.AnswerWithMouse(kSettingsDoneText, IDOK, &seen)) << Narrow(seen);
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel) && PortOpen(); }));
    EXPECT_EQ(tool.Text(idpnlRecvState), L"着信待機中");
    ASSERT_TRUE(CallShows(tool, "0312345600"));

    const ErrorCase shown[] = {
        {"frame", 2, L"フレームエラーが発生しました。", "line-error-frame"},
        {"parity", 3, L"パリティエラーが発生しました。", "line-error-parity"},
        {"overrun", 5, L"データ損失がおこりました。", "line-error-overrun"},
        {"ioe", 7, L"I/Oエラーが発生しました。", nullptr},
        // Several conditions in one event: the library names the first of its table.
        {"rxover,mode", 4, L"受信バッファオーバーフローが発生しました。", nullptr},
    };
    int n = 0;
    for (const ErrorCase &c : shown) {
        SCOPED_TRACE(c.raised);
        HWND box = RaiseAndWaitForBox(tool, c.raised);
        ASSERT_NE(box, nullptr) << "no message box for the error";
        EXPECT_EQ(wt::TextOf(box), kToolCaption);
        EXPECT_EQ(tool.PanelColour(idpnlRecvState), kSkyBlue) << "the state changes once the box is closed";
        ASSERT_TRUE(tool.AnswerWithMouse(LineErrorMessage(c.code, c.text), IDOK, &seen, c.shot)) << Narrow(seen);
        EXPECT_TRUE(gui::Eventually([&] { return tool.PanelColour(idpnlRecvState) == kYellow; }));
        EXPECT_EQ(tool.Text(idpnlRecvState), L"接続失敗または電話番号取得失敗");
        EXPECT_TRUE(tool.NoBoxFor(1000)) << "one box per error";
        if (c.shot)
            tool.Shot((std::string(c.shot) + "-after").c_str());
        // The line stays open and takes the next call.
        const std::string number = "03123456" + std::to_string(10 + ++n);
        ASSERT_TRUE(CallShows(tool, number)) << "no call after the error";
        EXPECT_TRUE(gui::Eventually([&] { return tool.PanelColour(idpnlRecvState) == kSkyBlue; }));
        EXPECT_EQ(tool.Text(idpnlRecvState), L"電話番号取得成功");
    }

    // A break (line error 1), alone or first among others: taken by the library, shown
    // nowhere; the page stays as it was and the line takes calls.
    for (const char *raised : {"break", "dns,overrun,break"}) {
        SCOPED_TRACE(raised);
        ASSERT_TRUE(RaiseAndWaitTaken(raised)) << "the library never read the error";
        EXPECT_TRUE(tool.NoBoxFor(3000)) << "a break shows no message";
        EXPECT_EQ(tool.PanelColour(idpnlRecvState), kSkyBlue);
        const std::string number = "03123456" + std::to_string(10 + ++n);
        ASSERT_TRUE(CallShows(tool, number)) << "no call after the break";
    }
    tool.Shot("line-error-after-break");

    // "閉じる", Yes: the tool ends normally and the port is closed.
    ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idbtnClose)));
    ASSERT_TRUE(tool.AnswerWithMouse(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
    EXPECT_TRUE(gui::Eventually([&] { return !PortOpen(); }));
}

} // namespace
