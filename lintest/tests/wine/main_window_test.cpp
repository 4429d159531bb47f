// The real Lintest.exe, driven through its controls in a Wine virtual desktop, with
// the real Telport3.dll on the virtual null-modem cable (COM3) to the device
// simulator, and the IP-line library stand-in. Run by gui_cable.sh, which sets
// TP_DEVSIM_PORT and LINTEST_SHOTS.
#include <gtest/gtest.h>

#include "../../../tests/wine/devsim_client.h" // winsock2.h before windows.h

#include "gui_driver.h"
#include "main_form.h"
#include "settings_check.h"
#include "texts.h"

using namespace lintest;

namespace {

const char kIpScript0x1000100[] = "[Simulator]\r\nVersion=0x01000100\r\nOpenResult=0\r\n";
const std::wstring kNtt30 = L"NTT ナンバーディスプレイアダプタ30";

// Whether a hint (tooltip) of the tool's process is on the screen.
bool HintShowing(DWORD pid)
{
    struct Find {
        DWORD pid;
        bool shown = false;
    } f{pid};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto *find = reinterpret_cast<Find *>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == find->pid && IsWindowVisible(w) && wt::ClassOf(w) == L"tooltips_class32")
                find->shown = true;
            return !find->shown;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.shown;
}
constexpr int kCom3 = 2, kCom1 = 0, kUsb = 9;

std::string Narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// Whether the INI text holds the line "key=value" (exactly).
bool HasLine(const std::string &ini, const std::string &line)
{
    return ("\r\n" + ini + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::ClearSettings();
        ASSERT_TRUE(devsim_.Connect(DevsimClient::PortFromEnvironment())) << "device simulator";
        devsim_.Cmd("clear");
    }
    void TearDown() override { gui::ClearSettings(); }

    // The device end sees the host's port open (or closed).
    bool PortOpen() { return DevsimClient::Field(devsim_.Cmd("lines"), "open") == "1"; }

    // A call on the cable (the adapter's record); true once the library has
    // acknowledged it (ACK back on the cable). The library reads the next record only
    // after the tool's window has taken the notification of this one, so two calls
    // in a row prove that the first one reached the window.
    bool Call(const std::string &number)
    {
        const std::string rx = devsim_.Cmd("rx"); // "OK <total> ..."
        const unsigned long before = std::strtoul(rx.c_str() + 3, nullptr, 10);
        if (devsim_.Cmd("record nd " + number).rfind("OK", 0) != 0)
            return false;
        return devsim_.Cmd("wait " + std::to_string(before + 1) + " 20000").rfind("OK", 0) == 0;
    }

    // Chooses the NTT adapter on COM3 and goes through "次へ" to the second page.
    void GoToSecondPage(gui::Tool &tool, const char *shotPrefix)
    {
        const int ntt = tool.ComboFind(idcbxnmlAdapter, kNtt30);
        ASSERT_GE(ntt, 0);
        tool.ComboChoose(idcbxnmlAdapter, ntt);
        tool.ComboChoose(idcbxPort, kCom3);
        ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom3; }));
        if (shotPrefix)
            tool.Shot((std::string(shotPrefix) + "first-page-chosen").c_str());
        tool.Click(idbtnNext);
        std::wstring seen;
        ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES, &seen,
                                shotPrefix ? (std::string(shotPrefix) + "confirm").c_str() : nullptr))
            << Narrow(seen);
        ASSERT_TRUE(tool.Answer(kSettingsDoneText, IDOK, &seen,
                                shotPrefix ? (std::string(shotPrefix) + "settings-done").c_str() : nullptr))
            << Narrow(seen);
        ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel); }));
    }

    DevsimClient devsim_;
};

TEST_F(MainWindowTest, FirstPageLayoutMenuAndLists)
{
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    RECT client;
    GetClientRect(tool.Main(), &client);
    EXPECT_EQ(client.right, 479);
    EXPECT_EQ(client.bottom, 471);
    EXPECT_EQ(wt::TextOf(tool.Main()), kToolCaption);
    const LONG style = GetWindowLongW(tool.Main(), GWL_STYLE);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "fixed size, system menu only";

    struct Place {
        int id;
        RECT rect; // left, top, right, bottom in the parent
        const wchar_t *text;
    };
    const Place places[] = {
        {idpgctlLintest, {4, 4, 470, 419}, nullptr},
        {idbtnPrior, {225, 436, 301, 461}, L"戻る(&P)"},
        {idbtnNext, {306, 436, 382, 461}, L"次へ(&N)"},
        {idbtnClose, {388, 436, 464, 461}, L"閉じる(&C)"},
        {idgbxAdapter, {11, 112, 456, 247}, L"対応機器設定"},
        {idrbNormal, {78, 20, 213, 41}, L"アナログ/INS64回線"},
        {idrbIPPBX, {214, 20, 281, 41}, L"光回線"},
        {idpnlNormal, {0, 42, 445, 132}, nullptr},
        {idpnlIPPBX, {0, 42, 445, 132}, nullptr},
        {idbtnDetail, {78, 30, 177, 55}, L"詳細設定(&D)"},
    };
    for (const Place &p : places) {
        SCOPED_TRACE(p.id);
        const RECT r = tool.PlaceInParent(p.id);
        EXPECT_EQ(r.left, p.rect.left);
        EXPECT_EQ(r.top, p.rect.top);
        EXPECT_EQ(r.right, p.rect.right);
        EXPECT_EQ(r.bottom, p.rect.bottom);
        if (p.text) {
            EXPECT_EQ(tool.Text(p.id), p.text);
        }
    }
    const int labelsAt[][3] = {{idlblMsg1, 11, 6},   {idlblMsg1_1, 26, 35}, {idlblMsg1_2, 26, 55}, {idLabel3, 26, 75},
                               {idlblstate, 19, 25}, {idlblPort, 36, 33},   {idlblIPPBX, 78, 64}};
    for (const auto &l : labelsAt) {
        SCOPED_TRACE(l[0]);
        const RECT r = tool.PlaceInParent(l[0]);
        EXPECT_EQ(r.left, l[1]);
        EXPECT_EQ(r.top, l[2]);
    }
    EXPECT_EQ(tool.Text(idlblMsg1), L"１.　対応機器の指定");
    EXPECT_EQ(tool.Text(idLabel3), L"詳しい使い方はキーボードの「F1」キーを押すと開く操作ガイドをご参照ください。");
    EXPECT_FALSE(tool.Enabled(idbtnPrior));
    EXPECT_TRUE(tool.Enabled(idbtnNext));
    EXPECT_TRUE(tool.Checked(idrbNormal));
    EXPECT_TRUE(tool.Visible(idpnlNormal));
    EXPECT_FALSE(tool.Visible(idpnlIPPBX));
    EXPECT_FALSE(tool.Visible(idlblTelportVersion)) << "version labels stay hidden";
    EXPECT_EQ(tool.Text(idlblTelportVersion), L":  2.0.0.9 (46)");
    EXPECT_EQ(tool.Text(idlblTelportIPVersion), L":  1.0.1.0 (22)") << "27 kinds less BelleBox and 4 OGW";

    // The menu (its texts show in the screenshot; Wine keeps menus per process): the
    // version item opens the version dialog over the window.
    ASSERT_NE(GetMenu(tool.Main()), nullptr);
    PostMessageW(tool.Main(), WM_COMMAND, MAKEWPARAM(idmmiVersion, 0), 0);
    HWND version = wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), L"TVersionInfo"); }, 30000);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(wt::TextOf(version), L"バージョン情報");
    PostMessageW(version, WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui::Eventually([&] { return !IsWindow(version) && IsWindowEnabled(tool.Main()); }));

    // Lists: Telport3's 46 kinds and the two VE rows; ports COM1..COM9, USB.
    EXPECT_EQ(tool.ComboCount(idcbxnmlAdapter), 48);
    EXPECT_EQ(tool.ComboItem(idcbxnmlAdapter, 46), L"アイコム VE-AG1");
    EXPECT_EQ(tool.ComboValue(idcbxnmlAdapter, 47), 227);
    EXPECT_EQ(tool.ComboIndex(idcbxnmlAdapter), 0);
    ASSERT_EQ(tool.ComboCount(idcbxPort), 10);
    EXPECT_EQ(tool.ComboItem(idcbxPort, 0), L"COM1");
    EXPECT_EQ(tool.ComboItem(idcbxPort, 9), L"USB");
    EXPECT_EQ(tool.ComboIndex(idcbxPort), kCom1);
    for (int i = 0; i < tool.ComboCount(idcbxPBXAdapter); ++i) {
        const LPARAM code = tool.ComboValue(idcbxPBXAdapter, i);
        EXPECT_TRUE(code != 241 && (code < 256 || code > 259)) << code << ": without UseBelleBox/UseOGW";
    }
    // The pointer off the window and no hint showing: the picture (the guide's) shows
    // the page alone.
    SetCursorPos(0, 0);
    gui::Eventually([&] { return !HintShowing(tool.Pid()); }, 5000);
    tool.Shot("first-page");

    // The optical page: 270 needs no detail settings with this library version.
    tool.Click(idrbIPPBX);
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idpnlIPPBX) && !tool.Visible(idpnlNormal); }));
    const int code270 = tool.ComboFindValue(idcbxPBXAdapter, 270);
    ASSERT_GE(code270, 0);
    EXPECT_TRUE(tool.Enabled(idbtnDetail));
    EXPECT_TRUE(tool.Visible(idlblIPPBX));
    tool.Shot("first-page-optical");
    tool.ComboChoose(idcbxPBXAdapter, code270);
    EXPECT_TRUE(gui::Eventually([&] { return !tool.Enabled(idbtnDetail) && !tool.Visible(idlblIPPBX); }));
    tool.ComboChoose(idcbxPBXAdapter, 0);
    EXPECT_TRUE(gui::Eventually([&] { return tool.Enabled(idbtnDetail) && tool.Visible(idlblIPPBX); }));
    // The detail dialog (its frame so far) opens over the window and closes again.
    tool.Click(idbtnDetail);
    HWND detail = wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), L"TSetIPPBXDetail"); }, 30000);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(wt::TextOf(detail), L"詳細設定");
    EXPECT_FALSE(IsWindowEnabled(tool.Main())) << "modal";
    PostMessageW(detail, WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui::Eventually([&] { return !IsWindow(detail) && IsWindowEnabled(tool.Main()); }));
}

TEST_F(MainWindowTest, CallOnTheCableShowsTheNumberThenBackNextAndClose)
{
    // Stored choice from an earlier run: COM1 and the version of this Telport3.
    gui::WriteSettingsFile(L"Lintest.ini", "[COMMON]\r\nUseType=0\r\nAdapter=1\r\nPort=COM1\r\n[VERSION]\r\n"
                                           "DLL=33554441\r\nipDLL=16777472\r\n[ADAPTER]\r\nNewFunc=1\r\nOwn=kept\r\n");
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    ASSERT_FALSE(PortOpen());
    GoToSecondPage(tool, "flow-");

    EXPECT_TRUE(PortOpen()) << "the line is open on COM3";
    EXPECT_TRUE(tool.Enabled(idbtnPrior));
    EXPECT_FALSE(tool.Enabled(idbtnNext));
    EXPECT_EQ(tool.Text(idpnlRecvState), L"着信待機中");
    EXPECT_EQ(tool.PanelColour(idpnlRecvState), 0xC0DCC0u);
    const wchar_t *summary[] = {L"アナログ/INS64回線", kNtt30.c_str(), L"COM3", L"-", L"-", L"-", L"-", L"-"};
    for (int row = 0; row < rowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(tool.Text(idlblSetState_2 + row), summary[row]);
    }
    const std::string stored = gui::ReadSettingsFile(L"Lintest.ini");
    EXPECT_TRUE(HasLine(stored, "UseType=0") && HasLine(stored, "Adapter=2") && HasLine(stored, "Port=COM3")) << stored;
    tool.Shot("second-page-waiting");

    // A call: the adapter sends its record, the number appears.
    ASSERT_EQ(devsim_.Cmd("record nd 0312345678").rfind("OK", 0), 0u);
    ASSERT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"0312345678"; }));
    EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idpnlRecvState) == L"電話番号取得成功"; }));
    EXPECT_EQ(tool.PanelColour(idpnlRecvState), 0xF0CAA6u);
    tool.Shot("second-page-number");

    // Calls while the version dialog is up wait until it has closed, then show.
    PostMessageW(tool.Main(), WM_COMMAND, MAKEWPARAM(idmmiVersion, 0), 0);
    HWND version = wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), L"TVersionInfo"); }, 30000);
    ASSERT_NE(version, nullptr);
    ASSERT_TRUE(Call("0120000000"));
    ASSERT_TRUE(Call("0120111111"));
    EXPECT_EQ(tool.Text(idPaintBox1), L"0312345678") << "nothing drawn behind the dialog";
    PostMessageW(version, WM_CLOSE, 0, 0);
    ASSERT_TRUE(gui::Eventually([&] { return !IsWindow(version); }));
    EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"0120111111"; }))
        << "the calls taken during the dialog are shown after it";

    // "戻る" closes the line.
    tool.Click(idbtnPrior);
    ASSERT_TRUE(tool.Answer(kReceiveStopsText, IDOK));
    EXPECT_TRUE(gui::Eventually([&] { return !PortOpen(); })) << "the port was closed";
    EXPECT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstEnv) && !tool.Enabled(idbtnPrior); }));

    // "次へ" again: COM3 is not the start-up port, so it is test-opened, then the line opens again.
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));
    ASSERT_TRUE(tool.Answer(kSettingsDoneText, IDOK));
    EXPECT_TRUE(gui::Eventually([&] { return PortOpen() && tool.Visible(idtabstRecvTel); }));
    EXPECT_EQ(tool.Text(idPaintBox1), L"") << "a new test starts without the last number";

    // Closing with No on the second page: notifications keep flowing.
    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDNO, nullptr, "close-question"));
    ASSERT_EQ(devsim_.Cmd("record nd 09012345678").rfind("OK", 0), 0u);
    EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"09012345678"; }));
    EXPECT_TRUE(PortOpen());

    // Closing with Yes: the line closes, the settings are written back.
    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
    EXPECT_FALSE(PortOpen());
    const std::string after = gui::ReadSettingsFile(L"Lintest.ini");
    for (const char *line : {"UseType=0", "Adapter=2", "Port=COM3", "DLL=33554441", "ipDLL=16777472", "NewFunc=1",
                             "CTISet=0", "UseBelleBox=0", "UseOGW=0", "Own=kept"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(HasLine(after, line)) << after;
    }
}

TEST_F(MainWindowTest, PortRulesUsbDeviceHeldPortStartupPortAndNo)
{
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    // A USB device takes "USB"; a COM device then gives back the start-up port.
    const int usbDevice = tool.ComboFind(idcbxnmlAdapter, L"NEC Aterm IT60(L)/D (USB)");
    ASSERT_GE(usbDevice, 0);
    tool.ComboChoose(idcbxnmlAdapter, usbDevice);
    EXPECT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kUsb; }));
    tool.ComboChoose(idcbxPort, kCom3);
    tool.Click(idbtnNext);
    EXPECT_TRUE(tool.Answer(kNeedUsbPortText, IDOK, nullptr, "usb-port-message"));
    EXPECT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kUsb; }));
    tool.ComboChoose(idcbxnmlAdapter, tool.ComboFind(idcbxnmlAdapter, kNtt30));
    EXPECT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom1; }));

    // COM3 held by another program: refused after the test open.
    HANDLE held = CreateFileW(L"COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    tool.ComboChoose(idcbxPort, kCom3);
    tool.Click(idbtnNext);
    EXPECT_TRUE(tool.Answer(kComPortUnusableText, IDOK, nullptr, "com-port-unusable"));
    EXPECT_TRUE(tool.Visible(idtabstEnv));
    CloseHandle(held);

    // No to the question changes nothing: no line, nothing stored.
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDNO));
    EXPECT_TRUE(tool.NoBoxFor(1500));
    EXPECT_TRUE(tool.Visible(idtabstEnv));
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ(gui::ReadSettingsFile(L"Lintest.ini"), "") << "nothing written before the second page";
}

TEST_F(MainWindowTest, StartupPortIsNeverTestOpened)
{
    // The stored port is COM3: it is opened by the library only, so a held COM3 gives
    // the open's message, not the test open's.
    gui::WriteSettingsFile(L"Lintest.ini", "[COMMON]\r\nUseType=0\r\nAdapter=2\r\nPort=com3\r\n[VERSION]\r\n"
                                           "DLL=33554441\r\n");
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    EXPECT_EQ(tool.ComboIndex(idcbxPort), kCom3) << "port matched without regard to case";
    EXPECT_EQ(tool.ComboItem(idcbxnmlAdapter, tool.ComboIndex(idcbxnmlAdapter)), kNtt30);
    HANDLE held = CreateFileW(L"COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));
    std::wstring seen;
    EXPECT_TRUE(tool.Answer(kPortOpenFailedText, IDOK, &seen, "port-open-failed")) << Narrow(seen);
    EXPECT_TRUE(tool.Visible(idtabstEnv));
    CloseHandle(held);
}

TEST_F(MainWindowTest, VersionResetOfTheSavedOpticalChoice)
{
    gui::WriteSettingsFile(L"Lintest.ini", "[COMMON]\r\nUseType=1\r\nAdapter=271\r\nPort=COM5\r\n[VERSION]\r\n"
                                           "DLL=33554441\r\nipDLL=16777471\r\n");
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    EXPECT_TRUE(tool.Checked(idrbNormal));
    EXPECT_TRUE(tool.Visible(idpnlNormal));
    EXPECT_EQ(tool.ComboIndex(idcbxnmlAdapter), 0);
    EXPECT_EQ(tool.ComboIndex(idcbxPort), kCom1);
    EXPECT_EQ(tool.ComboIndex(idcbxPBXAdapter), 0);
}

TEST_F(MainWindowTest, VeIg1MovesToTheOpticalList)
{
    gui::Tool tool("[Simulator]\r\nVersion=0x01000003\r\n");
    ASSERT_TRUE(tool.Start());
    const int ve = tool.ComboFind(idcbxnmlAdapter, L"アイコム VE-IG1");
    ASSERT_GE(ve, 0);
    tool.ComboChoose(idcbxnmlAdapter, ve);
    std::wstring seen;
    EXPECT_TRUE(tool.Answer(kVeIg1NoticeText, IDOK, &seen, "ve-ig1-notice")) << Narrow(seen);
    EXPECT_TRUE(gui::Eventually([&] { return tool.Checked(idrbIPPBX) && tool.Visible(idpnlIPPBX); }));
    EXPECT_EQ(tool.ComboValue(idcbxPBXAdapter, tool.ComboIndex(idcbxPBXAdapter)), 227);
    EXPECT_EQ(tool.ComboIndex(idcbxnmlAdapter), 0);
    EXPECT_TRUE(tool.Enabled(idbtnDetail));
    EXPECT_TRUE(tool.Visible(idlblIPPBX));
    // Without the detail settings saved, "次へ" asks for them, centred over the window.
    tool.Click(idbtnNext);
    HWND box = tool.WaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(wt::MessageBoxText(box), kDetailMissingText);
    RECT b, m;
    GetWindowRect(box, &b);
    GetWindowRect(tool.Main(), &m);
    EXPECT_NEAR((b.left + b.right) / 2, (m.left + m.right) / 2, 1);
    tool.Shot("detail-missing", box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(gui::Eventually([&] { return !IsWindow(box); }));
    EXPECT_TRUE(tool.Visible(idtabstEnv));
}

TEST_F(MainWindowTest, CallsWhileTheToolsBoxesAreUpAreShownWhenTheyClose)
{
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    tool.ComboChoose(idcbxnmlAdapter, tool.ComboFind(idcbxnmlAdapter, kNtt30));
    tool.ComboChoose(idcbxPort, kCom3);
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom3; }));
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));

    // "設定が完了しました" is up, the line is open: two calls come.
    HWND done = tool.WaitBox();
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(wt::MessageBoxText(done), kSettingsDoneText);
    ASSERT_TRUE(Call("0311112222"));
    ASSERT_TRUE(Call("0322223333"));
    ASSERT_TRUE(tool.Answer(kSettingsDoneText, IDOK));
    EXPECT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel) && tool.Text(idPaintBox1) == L"0322223333"; }))
        << "the calls taken while the confirmation was up show on the second page";
    EXPECT_EQ(tool.Text(idpnlRecvState), L"電話番号取得成功");

    // The close question ("閉じる(&C)"), answered No.
    tool.Click(idbtnClose);
    HWND question = tool.WaitBox();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(Call("0333334444"));
    ASSERT_TRUE(Call("0344445555"));
    EXPECT_EQ(tool.Text(idPaintBox1), L"0322223333") << "nothing drawn behind the question";
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDNO));
    EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"0344445555"; }))
        << "the calls taken while the question was up show after No";

    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

TEST_F(MainWindowTest, WithheldCallAfterALongNumberShowsItsMeaningAlone)
{
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    GoToSecondPage(tool, nullptr);
    HWND paint = tool.Control(idPaintBox1);
    RECT r;
    GetWindowRect(paint, &r);
    // The box as the screen shows it: one letter per pixel, 'k' for black.
    const auto pixels = [&] {
        std::string p;
        HDC screen = GetDC(nullptr);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                p += GetPixel(screen, x, y) == RGB(0, 0, 0) ? 'k' : '.';
        ReleaseDC(nullptr, screen);
        return p;
    };
    // The same picture twice in a row: the drawing has reached the screen.
    const auto settled = [&] {
        const std::string first = pixels();
        Sleep(100);
        return first == pixels() ? first : std::string();
    };
    const struct {
        const char *number;
        const wchar_t *shown;
    } calls[] = {{"09012345678", L"09012345678"}, {"P", L"非通知"}, {"09012345678", L"09012345678"},
                 {"C", L"公衆電話"},               {"O", L"表示圏外"}};
    for (const auto &c : calls) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(Call(c.number));
        ASSERT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == c.shown; }));
        std::string drawn;
        ASSERT_TRUE(gui::Eventually([&] {
            drawn = settled();
            return drawn.find('k') != std::string::npos;
        })) << "the text is drawn";
        if (std::string(c.number) == "P")
            tool.Shot("withheld-after-long-number");
        // A fresh paint of the box shows its own text alone: nothing was left of the
        // text before.
        RedrawWindow(paint, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_TRUE(gui::Eventually([&] { return settled() == drawn; }, 5000)) << "the box holds its own text only";
    }
}

TEST_F(MainWindowTest, OpticalLineKeepsWhatComesWhileTheNoticeOrTheVersionDialogIsUp)
{
    // A number during the two seconds after the open, one while "設定処理を行いました"
    // is up, and a line error ("IP回線エラー", Shift-JIS) while the version dialog is up.
    gui::Tool tool("[Simulator]\r\nVersion=0x01000100\r\n[Script]\r\nStep1=0,Caller,12,0311112222\r\n"
                   "Step2=2500,Caller,12,0322223333\r\n"
                   "Step3=6000,Error,200,IP\x89\xF1\x90\xFC\x83\x47\x83\x89\x81\x5B\r\n");
    const std::wstring played = tool.Folder() + L"Telport3ip.played";
    const auto playedSteps = [&] { return std::atoi(wt::ReadBytes(played).c_str()); };
    ASSERT_TRUE(tool.Start());
    ASSERT_TRUE(tool.NextWithOpticalDevice(270));
    HWND notice = tool.WaitBox();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(wt::MessageBoxText(notice), kOpticalSettingsDoneText);
    ASSERT_TRUE(gui::Eventually([&] { return playedSteps() >= 2; })) << "both numbers reached the window";
    ASSERT_TRUE(IsWindow(notice));
    ASSERT_TRUE(tool.Answer(kOpticalSettingsDoneText, IDOK));
    EXPECT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel) && tool.Text(idPaintBox1) == L"0322223333"; }))
        << "the numbers taken before the page showed are on it, the last one visible";

    PostMessageW(tool.Main(), WM_COMMAND, MAKEWPARAM(idmmiVersion, 0), 0);
    HWND version = wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), L"TVersionInfo"); }, 30000);
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(playedSteps(), 2) << "the dialog came up before the error (six seconds)";
    ASSERT_TRUE(gui::Eventually([&] { return playedSteps() >= 3; })) << "the error reached the window";
    EXPECT_EQ(wt::FindProcessWindow(tool.Pid(), L"#32770"), nullptr) << "no box over the dialog";
    PostMessageW(version, WM_CLOSE, 0, 0);
    std::wstring seen;
    EXPECT_TRUE(tool.Answer(LineErrorMessage(200, L"IP回線エラー"), IDOK, &seen))
        << Narrow(seen) << " (the error taken while the dialog was up comes after it)";
    EXPECT_TRUE(gui::Eventually([&] { return tool.PanelColour(idpnlRecvState) == 0x00FFFFu; }));
    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeReadIsNotReplaced)
{
    // Keys the tool does not write, in a file it cannot read: over the size limit, or
    // held by another program without read sharing (writing and deleting shared, so a
    // replace would go through).
    const std::string head = "[COMMON]\r\nUseType=0\r\nPort=COM1\r\n[Other]\r\nOwn=kept\r\n";
    const struct {
        const char *name;
        std::string bytes;
        bool hold;
    } cases[] = {{"over the size limit", head + std::string(lintest::kMaxSettingsFileBytes, ';'), false},
                 {"held", head, true}};
    const std::wstring path = gui::SettingsFolder() + L"Lintest.ini";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gui::WriteSettingsFile(L"Lintest.ini", c.bytes);
        HANDLE held = c.hold ? CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr)
                             : INVALID_HANDLE_VALUE;
        ASSERT_EQ(held != INVALID_HANDLE_VALUE, c.hold);
        {
            gui::Tool tool(kIpScript0x1000100);
            ASSERT_TRUE(tool.Start());
            ASSERT_TRUE(tool.Answer(lintest::UnreadableSettingsFileText(path), IDOK)) << "the user is told";
            GoToSecondPage(tool, nullptr); // writes UseType, Adapter and Port
            PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
            ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
            EXPECT_EQ(tool.WaitExit(30000), 0u); // writes the settings back
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_TRUE(gui::ReadSettingsFile(L"Lintest.ini") == c.bytes) << "the file is as it was";
    }
}

TEST_F(MainWindowTest, EscAsksToCloseAndNoKeepsTheWindow)
{
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    // Esc on the focused control presses "閉じる(&C)".
    PostMessageW(tool.Control(idbtnNext), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    HWND question = tool.WaitBox();
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(IsWindowEnabled(tool.Main())) << "the window is disabled while the question is up";
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDNO));
    EXPECT_TRUE(tool.NoBoxFor(1000));
    EXPECT_TRUE(IsWindowVisible(tool.Main()));
    // "終了(&X)" in the menu asks the same; Yes ends the tool.
    PostMessageW(tool.Main(), WM_COMMAND, MAKEWPARAM(idmmExit, 0), 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

TEST_F(MainWindowTest, OpticalDeviceWithoutDetailWritesTheDefaultHostAndShowsErrors)
{
    // After the open: a number, then line errors 200, 1 (ignored) and 199, then info.
    // The script file is Shift-JIS: "IP回線エラー", "無視", "再起動", "情報". The steps
    // leave each box time to be answered (a box that is up takes the next ones).
    gui::Tool tool("[Simulator]\r\nVersion=0x01000100\r\n[Script]\r\nStep1=2500,Caller,12,0312345678\r\n"
                   "Step2=1500,Error,200,IP\x89\xF1\x90\xFC\x83\x47\x83\x89\x81\x5B\r\n"
                   "Step3=5000,Error,1,\x96\xB3\x8E\x8B\r\nStep4=500,Error,199,\x8D\xC4\x8B\x4E\x93\xAE\r\n"
                   "Step5=5000,Info,5,\x8F\xEE\x95\xF1\r\n");
    for (const char *before : {"", "[IPPBX]\r\nHost= 10.1.1.1 \r\n"}) {
        SCOPED_TRACE(before);
        gui::WriteSettingsFile(L"Telport3ip.ini", before);
        if (!*before)
            gui::ClearSettings();
        else
            tool.WriteIpScript(kIpScript0x1000100); // no notifications this time
        ASSERT_TRUE(tool.Start());
        ASSERT_TRUE(tool.NextWithOpticalDevice(270));
        std::wstring seen;
        ASSERT_TRUE(tool.Answer(kOpticalSettingsDoneText, IDOK, &seen, *before ? nullptr : "optical-done"))
            << Narrow(seen);
        const std::string ip = gui::ReadSettingsFile(L"Telport3ip.ini");
        EXPECT_TRUE(HasLine(ip, *before ? "Host= 10.1.1.1 " : "Host=192.168.1.1")) << ip;
        ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel); }));
        EXPECT_EQ(tool.Text(idlblSetState_2 + rowState), L"光回線");
        EXPECT_EQ(tool.Text(idlblSetState_2 + rowPort), L"-");
        EXPECT_EQ(tool.Text(idlblSetState_2 + rowHost), L"-");
        if (*before) {
            PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
            ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
            EXPECT_EQ(tool.WaitExit(30000), 0u);
            continue;
        }
        // The number, then the error box over it; the number is still there after.
        ASSERT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"0312345678"; }));
        HWND box = tool.WaitBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(wt::MessageBoxText(box), LineErrorMessage(200, L"IP回線エラー"));
        EXPECT_EQ(tool.PanelColour(idpnlRecvState), 0xF0CAA6u) << "yellow only after the box";
        // Put the box over the number, as another window might be.
        HWND paint = tool.Control(idPaintBox1);
        RECT p;
        GetWindowRect(paint, &p);
        SetWindowPos(box, HWND_TOP, p.left - 20, p.top - 20, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        Sleep(500);
        tool.Shot("line-error-200", box);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(gui::Eventually([&] { return tool.PanelColour(idpnlRecvState) == 0x00FFFFu; }));
        EXPECT_EQ(tool.Text(idpnlRecvState), L"接続失敗または電話番号取得失敗");
        // The number is painted again where the box was: black pixels in the box.
        EXPECT_TRUE(gui::Eventually([&] {
            HDC screen = GetDC(nullptr);
            int black = 0;
            for (int x = p.left; x < p.right; ++x)
                for (int y = p.top; y < p.bottom; y += 2)
                    black += GetPixel(screen, x, y) == RGB(0, 0, 0);
            ReleaseDC(nullptr, screen);
            return black > 20;
        })) << "the number is visible again after the box covered it";
        tool.Shot("second-page-error");
        ASSERT_TRUE(tool.Answer(LineErrorMessage(199, L"再起動"), IDOK, &seen))
            << Narrow(seen) << " (code 1 shows nothing)";
        ASSERT_TRUE(tool.Answer(LineInfoMessage(5, L"情報"), IDOK, &seen)) << Narrow(seen);
        EXPECT_TRUE(gui::Eventually([&] { return tool.PanelColour(idpnlRecvState) == 0xC0DCC0u; }));
        PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
        EXPECT_EQ(tool.WaitExit(30000), 0u);
    }
}

} // namespace

namespace {

// A port of the system's serial device map, as a driver of a USB-serial adapter makes
// it: the value is written for the test and removed after it.
class DeviceMapPort {
public:
    DeviceMapPort(const wchar_t *device, const wchar_t *port) : device_(device)
    {
        HKEY key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        written_ = RegSetValueExW(key, device, 0, REG_SZ, reinterpret_cast<const BYTE *>(port),
                                  static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~DeviceMapPort()
    {
        HKEY key;
        if (written_ && RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, device_);
            RegCloseKey(key);
        }
    }
    bool Written() const { return written_; }

private:
    static constexpr const wchar_t *kKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
    const wchar_t *device_;
    bool written_ = false;
};

std::vector<std::wstring> PortItems(const gui::Tool &tool)
{
    std::vector<std::wstring> items;
    for (int i = 0; i < tool.ComboCount(idcbxPort); ++i)
        items.push_back(tool.ComboItem(idcbxPort, i));
    return items;
}

const std::vector<std::wstring> kTenPorts = {L"COM1", L"COM2", L"COM3", L"COM4", L"COM5",
                                             L"COM6", L"COM7", L"COM8", L"COM9", L"USB"};

} // namespace

// A PC whose USB-serial adapter is COM12 (the cable's host end is COM12 as well as
// COM3 in this world): COM12 follows COM9 in the list, before "USB"; chosen with the
// mouse it is test-opened, the library opens the line on it, a call on the cable shows,
// and "Lintest.ini" keeps it for the next start. Once the adapter is gone, the stored
// COM12 leaves COM1 selected.
TEST_F(MainWindowTest, PortAboveNineFromTheDeviceMapIsListedChosenOpenedAndStored)
{
    {
        DeviceMapPort com12(L"\\Device\\TpUsbSerial12", L"COM12");
        ASSERT_TRUE(com12.Written());
        gui::Tool tool(kIpScript0x1000100);
        ASSERT_TRUE(tool.Start());
        std::vector<std::wstring> expected = kTenPorts;
        expected.insert(expected.end() - 1, L"COM12");
        EXPECT_EQ(PortItems(tool), expected);
        EXPECT_EQ(tool.ComboIndex(idcbxPort), kCom1);

        const int ntt = tool.ComboFind(idcbxnmlAdapter, kNtt30);
        ASSERT_GE(ntt, 0);
        tool.ComboChoose(idcbxnmlAdapter, ntt);
        // The port list dropped down with a click, then a click on "COM12" in it.
        ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idcbxPort)));
        HWND list = nullptr;
        ASSERT_TRUE(gui::Eventually([&] {
            list = wt::FindProcessWindow(tool.Pid(), L"ComboLBox");
            return list != nullptr;
        }));
        Sleep(300);
        tool.Shot("port-list-com12", list);
        RECT listRect = {};
        GetWindowRect(list, &listRect);
        const int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        ASSERT_GT(itemHeight, 0);
        RECT client = {};
        GetClientRect(list, &client);
        POINT origin = {0, 0};
        ClientToScreen(list, &origin);
        ASSERT_TRUE(wt::ClickAt({origin.x + client.right / 2, origin.y + (9 - top) * itemHeight + itemHeight / 2}));
        ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == 9; }))
            << "selected: " << tool.ComboIndex(idcbxPort);
        EXPECT_TRUE(gui::Eventually([&] { return !IsWindowVisible(list); })) << "the list closed";
        tool.Shot("first-page-com12");

        ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idbtnNext)));
        std::wstring seen;
        ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES, &seen)) << Narrow(seen);
        ASSERT_TRUE(tool.Answer(kSettingsDoneText, IDOK, &seen)) << Narrow(seen);
        ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel) && PortOpen(); }))
            << "the line is open on the cable through COM12";
        EXPECT_EQ(tool.Text(idlblSetState_2 + rowPort), L"COM12");
        ASSERT_TRUE(Call("0312345678"));
        EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"0312345678"; }));
        const std::string stored = gui::ReadSettingsFile(L"Lintest.ini");
        EXPECT_TRUE(HasLine(stored, "Port=COM12")) << stored;
        PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES, &seen)) << Narrow(seen);
        ASSERT_EQ(tool.WaitExit(30000), 0u);
        ASSERT_EQ(devsim_.Cmd("waitclosed 10000"), "OK");

        // The next start shows the stored COM12 selected.
        gui::Tool again(kIpScript0x1000100);
        ASSERT_TRUE(again.Start());
        EXPECT_EQ(again.ComboIndex(idcbxPort), 9);
        EXPECT_EQ(again.ComboItem(idcbxPort, again.ComboIndex(idcbxPort)), L"COM12");
        PostMessageW(again.Main(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(again.Answer(kCloseQuestionText, IDYES));
        ASSERT_EQ(again.WaitExit(30000), 0u);
    }
    // The adapter is gone: the list is COM1..COM9 and "USB" again, and the stored
    // port that is not in it leaves COM1 selected.
    EXPECT_TRUE(HasLine(gui::ReadSettingsFile(L"Lintest.ini"), "Port=COM12"));
    gui::Tool tool(kIpScript0x1000100);
    ASSERT_TRUE(tool.Start());
    EXPECT_EQ(PortItems(tool), kTenPorts);
    EXPECT_EQ(tool.ComboIndex(idcbxPort), kCom1);
}
