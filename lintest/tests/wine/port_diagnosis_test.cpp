// The port diagnosis of the real Lintest.exe, opened from its File menu with the mouse
// and the keyboard, running on COM3 of the virtual null-modem cable with the device
// simulator on the far end: a kind found from the record the simulator sends while the
// diagnosis listens, selected onto the first page; its capture saved to the desktop
// and read back; nothing heard; the line already open; stopped midway. Run by
// gui_cable.sh (TP_DEVSIM_PORT, LINTEST_SHOTS).
#include <gtest/gtest.h>

#include "../../../tests/wine/devsim_client.h" // winsock2.h before windows.h

#include "diag_capture.h"
#include "gui_driver.h"
#include "main_form.h"
#include "port_diagnosis.h"
#include "port_diagnosis_win.h"
#include "texts.h"

using namespace lintest;

namespace {

const char kIpScript[] = "[Simulator]\r\nVersion=0x01000100\r\nOpenResult=0\r\n";
const std::wstring kNtt30 = L"NTT ナンバーディスプレイアダプタ30";
constexpr int kCom3 = 2;

std::string Narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// A click on row `index` of a list box (its rows start at the top of its client area),
// made again when the row did not become the selected one, as a person clicks again
// when nothing happened (under Wine a click can land while a closing box still has
// the mouse).
bool ClickRow(HWND list, int index)
{
    const LRESULT height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
    POINT at = {30, static_cast<LONG>(height * index + height / 2)};
    if (height <= 0 || !ClientToScreen(list, &at))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!wt::ClickAt(at))
            return false;
        if (gui::Eventually([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == index; }, 3000))
            return true;
    }
    return false;
}

// The dialog alone, for the operation guide: <name>.bmp in %LINTEST_SHOTS% (PNG after
// the run). No-op without it.
void DialogShot(HWND dialog, const char *name)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"LINTEST_SHOTS", folder, MAX_PATH))
        return;
    RECT r = {};
    GetWindowRect(dialog, &r);
    const std::string n(name);
    wt::SaveScreenImage(r, std::wstring(folder) + L"\\" + std::wstring(n.begin(), n.end()) + L".bmp");
}

std::wstring ListItem(HWND list, int index)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

class PortDiagnosisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::ClearSettings();
        ASSERT_TRUE(devsim_.Connect(DevsimClient::PortFromEnvironment())) << "device simulator";
        devsim_.Cmd("waitclosed 10000");
        devsim_.Cmd("clear");
        devsim_.Cmd("atanswer off");
    }
    void TearDown() override
    {
        devsim_.Cmd("atanswer off");
        gui::ClearSettings();
    }

    bool PortOpen() { return DevsimClient::Field(devsim_.Cmd("lines"), "open") == "1"; }

    // The File menu opened from the keyboard (Alt+F) as a person does it; true once
    // its pop-up is up. (Menus of another process cannot be read under Wine; what the
    // menu holds is seen through what its items do and in its screenshot.)
    bool OpenFileMenu(gui::Tool &tool)
    {
        if (!wt::PressKey(tool.Main(), VK_SHIFT)) // brings the window forward, changes nothing
            return false;
        // The pointer out of the menu's way (a pop-up that opens under it highlights the
        // item it rests on, and Up would start from there): the screen's far corner.
        INPUT away = {};
        away.type = INPUT_MOUSE;
        away.mi.dx = away.mi.dy = 65535;
        away.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        if (SendInput(1, &away, sizeof(INPUT)) != 1)
            return false;
        INPUT keys[4] = {};
        const WORD order[4] = {VK_MENU, 'F', 'F', VK_MENU};
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = order[i];
            keys[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(order[i], MAPVK_VK_TO_VSC));
            keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
        }
        if (SendInput(4, keys, sizeof(INPUT)) != 4)
            return false;
        if (!wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), L"#32768"); }, 10000))
            return false;
        // The pop-up shows before the menu's own loop reads keys: a key typed at once can
        // go to the window under it. A person reads the menu first.
        Sleep(300);
        return true;
    }

    // "ポートの診断(&D)..." chosen by its access key in the open File menu.
    void OpenDiagnosisFromMenu(gui::Tool &tool, const char *shot = nullptr)
    {
        ASSERT_TRUE(OpenFileMenu(tool)) << "the File menu opened";
        if (shot)
            tool.Shot(shot, wt::FindProcessWindow(tool.Pid(), L"#32768"));
        ASSERT_TRUE(wt::TypeKey('D'));
    }

    HWND WaitDialog(gui::Tool &tool)
    {
        return wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), kPortDiagnosisClass); }, 30000);
    }

    static std::wstring Text(HWND dialog, int id) { return wt::TextOf(GetDlgItem(dialog, id)); }

    DevsimClient devsim_;
};

TEST_F(PortDiagnosisTest, FindsTheAdapterSavesItsCaptureAndSelectsIt)
{
    gui::Tool tool(kIpScript);
    ASSERT_TRUE(tool.Start());
    // Another kind chosen first: the diagnosis replaces it.
    const int mn128 = tool.ComboFind(idcbxnmlAdapter, L"NTT-ME MN128シリーズ");
    ASSERT_GE(mn128, 0);
    tool.ComboChoose(idcbxnmlAdapter, mn128);
    tool.ComboChoose(idcbxPort, kCom3);
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom3; }));

    // "終了(&X)" stays the File menu's last item: Up in the open menu reaches it.
    ASSERT_TRUE(OpenFileMenu(tool));
    ASSERT_TRUE(wt::TypeKey(VK_UP));
    ASSERT_TRUE(wt::TypeKey(VK_RETURN));
    ASSERT_TRUE(tool.AnswerWithMouse(kCloseQuestionText, IDNO));

    OpenDiagnosisFromMenu(tool, "diagnosis-menu");
    HWND dialog = WaitDialog(tool);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(wt::TextOf(dialog), kDiagCaption);
    EXPECT_EQ(Text(dialog, idDiagPort), L"ポート：COM3");
    // The first setting (the ND adapters' 9600 7E1) listens and asks for a call.
    ASSERT_TRUE(gui::Eventually([&] {
        return Text(dialog, idDiagCallPrompt) == DiagCallPromptText(kDiagListenSeconds) && PortOpen();
    })) << Narrow(Text(dialog, idDiagProgress));
    EXPECT_EQ(Text(dialog, idDiagProgress), L"設定 1/4（9600bps 7E1）で調べています…");
    EXPECT_NE(devsim_.Cmd("settings").find("baud=9600 "), std::string::npos) << devsim_.Cmd("settings");
    Sleep(300);
    tool.Shot("diagnosis-listening", dialog);
    // The call: the adapter sends its record.
    ASSERT_EQ(devsim_.Cmd("record nd 0312345678").rfind("OK", 0), 0u);
    HWND list = GetDlgItem(dialog, idDiagKinds);
    ASSERT_TRUE(gui::Eventually([&] { return IsWindowVisible(list) && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0; }));
    const std::wstring first = ListItem(list, 0);
    EXPECT_EQ(first.rfind(L"1. NTT ナンバーディスプレイアダプタ", 0), 0u) << Narrow(first);
    EXPECT_NE(first.find(L"番号 0312345678（9600bps 7E1）"), std::wstring::npos) << Narrow(first);
    EXPECT_EQ(Text(dialog, idDiagResult), DiagFoundText(L"COM3", SendMessageW(list, LB_GETCOUNT, 0, 0)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, idDiagStop)));
    EXPECT_TRUE(gui::Eventually([&] { return !PortOpen(); })) << "the diagnosis let go of the port";
    Sleep(300);
    tool.Shot("diagnosis-found", dialog);
    DialogShot(dialog, "diagnosis-dialog-found");

    // The capture for support, saved to the desktop; the box tells where.
    ASSERT_TRUE(wt::ClickWithMouse(GetDlgItem(dialog, idDiagSave)));
    HWND box = tool.WaitBox();
    ASSERT_NE(box, nullptr);
    const std::wstring told = wt::MessageBoxText(box);
    const size_t at = told.find(L"\r\n"), end = told.find(L"  \r\n", at + 2);
    ASSERT_NE(end, std::wstring::npos) << Narrow(told);
    const std::wstring path = told.substr(at + 2, end - at - 2);
    EXPECT_EQ(told, DiagSavedText(path));
    EXPECT_NE(path.find(L"\\Desktop\\telport-capture-"), std::wstring::npos) << Narrow(path);
    Sleep(300);
    tool.Shot("diagnosis-saved", box);
    ASSERT_TRUE(tool.AnswerWithMouse(told, IDOK));
    tp::Capture capture;
    tp::CaptureError error;
    const std::string saved = wt::ReadBytes(path);
    ASSERT_TRUE(tp::ReadCapture(saved, capture, error)) << tp::DescribeCaptureError(error) << "\n" << saved;
    EXPECT_EQ(capture.header.family, "detect");
    EXPECT_EQ(capture.header.typeCode, 0);
    EXPECT_EQ(capture.header.portName, "COM3");
    EXPECT_EQ(capture.header.port.baudRate, 9600u);
    EXPECT_NE(tp::ReceivedBytes(capture).find("0312345678"), std::string::npos) << saved;
    DeleteFileW(path.c_str());

    // "この機種を選択" with the first row chosen: its kind goes onto the first page as if
    // chosen there.
    ASSERT_TRUE(ClickRow(list, 0));
    ASSERT_TRUE(gui::Eventually([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; }));
    // (The click is judged by its effect: the press is not always seen taking the mouse
    // before the dialog has gone.)
    const bool pressSeen = wt::ClickWithMouse(GetDlgItem(dialog, idDiagSelect));
    ASSERT_TRUE(gui::Eventually([&] { return !IsWindow(dialog); })) << "press seen: " << pressSeen;
    const std::wstring chosen = L"1. " + tool.ComboItem(idcbxnmlAdapter, tool.ComboIndex(idcbxnmlAdapter));
    EXPECT_EQ(first.rfind(chosen, 0), 0u) << Narrow(first);
    EXPECT_TRUE(tool.Checked(idrbNormal));
    EXPECT_EQ(tool.ComboIndex(idcbxPort), kCom3) << "the port stays";
    tool.Shot("diagnosis-selected");

    // With it, "次へ" opens the line and a call shows its number.
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));
    ASSERT_TRUE(tool.Answer(kSettingsDoneText, IDOK));
    ASSERT_TRUE(gui::Eventually([&] { return PortOpen() && tool.Visible(idtabstRecvTel); }));
    ASSERT_EQ(devsim_.Cmd("record nd 0312345678").rfind("OK", 0), 0u);
    EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"0312345678"; }));

    // The line is open now: the diagnosis refuses, says why, and leaves the line alone.
    OpenDiagnosisFromMenu(tool);
    std::wstring seen;
    ASSERT_TRUE(tool.AnswerWithMouse(kDiagLineOpenText, IDOK, &seen, "diagnosis-line-open")) << Narrow(seen);
    EXPECT_EQ(wt::FindProcessWindow(tool.Pid(), kPortDiagnosisClass), nullptr);
    EXPECT_TRUE(PortOpen());
    ASSERT_EQ(devsim_.Cmd("record nd 09011112222").rfind("OK", 0), 0u);
    EXPECT_TRUE(gui::Eventually([&] { return tool.Text(idPaintBox1) == L"09011112222"; }));

    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

TEST_F(PortDiagnosisTest, NothingHeardSaysWhatToCheck)
{
    gui::Tool tool(kIpScript);
    ASSERT_TRUE(tool.Start());
    tool.ComboChoose(idcbxPort, kCom3);
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom3; }));
    const int kindBefore = tool.ComboIndex(idcbxnmlAdapter);
    OpenDiagnosisFromMenu(tool);
    HWND dialog = WaitDialog(tool);
    ASSERT_NE(dialog, nullptr);
    // The four settings each listen in full: the result comes after them.
    ASSERT_TRUE(gui::Eventually([&] { return !Text(dialog, idDiagResult).empty(); }, 200000));
    EXPECT_EQ(Text(dialog, idDiagResult), DiagNothingHeardText(L"COM3"));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, idDiagKinds)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, idDiagSelect)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, idDiagSave)));
    // Only questions were sent to the device: the probes on the AT setting.
    EXPECT_EQ(devsim_.Cmd("hostlines").find("="), std::string::npos) << devsim_.Cmd("hostlines");
    Sleep(300);
    tool.Shot("diagnosis-nothing-heard", dialog);
    DialogShot(dialog, "diagnosis-dialog-nothing-heard");
    ASSERT_TRUE(wt::ClickWithMouse(GetDlgItem(dialog, idDiagClose)));
    ASSERT_TRUE(gui::Eventually([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(tool.ComboIndex(idcbxnmlAdapter), kindBefore) << "nothing chosen";
    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

TEST_F(PortDiagnosisTest, StopEndsTheRunAndFreesThePort)
{
    gui::Tool tool(kIpScript);
    ASSERT_TRUE(tool.Start());
    tool.ComboChoose(idcbxPort, kCom3);
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom3; }));
    OpenDiagnosisFromMenu(tool);
    HWND dialog = WaitDialog(tool);
    ASSERT_NE(dialog, nullptr);
    // Stopped while the first setting listens for the call.
    ASSERT_TRUE(gui::Eventually([&] {
        return Text(dialog, idDiagCallPrompt) == DiagCallPromptText(kDiagListenSeconds) && PortOpen();
    }));
    ASSERT_TRUE(wt::ClickWithMouse(GetDlgItem(dialog, idDiagStop)));
    ASSERT_TRUE(gui::Eventually([&] { return Text(dialog, idDiagResult) == kDiagCancelledText; }));
    EXPECT_FALSE(PortOpen());
    EXPECT_NE(Text(dialog, idDiagProgress), L"") << "where it stopped stays shown";
    // Esc closes the dialog as its close button does.
    ASSERT_TRUE(wt::PressKey(dialog, VK_ESCAPE));
    ASSERT_TRUE(gui::Eventually([&] { return !IsWindow(dialog); }));
    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

} // namespace
