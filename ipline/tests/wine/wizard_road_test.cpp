// The optical road of the real Lintest.exe with the real Telport3ip.dll beside it and
// SIPp as the home gateway on 127.0.0.1: the detail dialog saves the handset
// registration, "次へ" opens the line, the tool shows the registration notice, a call
// comes and its number is on the second page, the gateway cancels it, and closing the
// tool withdraws the registration. Screenshots of each step.
#include <gtest/gtest.h>

#include "gui_driver.h"
#include "main_form.h"
#include "main_rules.h"
#include "set_ippbx.h"
#include "sipp_peer.h"
#include "texts.h"

using namespace lintest;

namespace {

const unsigned short kGatewayPort = 25090;

void SetText(HWND box, const std::wstring &text)
{
    DWORD_PTR r = 0;
    SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &r);
}

TEST(WizardRoad, HandsetRegistrationThenACallShowsTheNumber)
{
    gui::ClearSettings();
    const std::string work = UnixEnv("IPLINE_WINE_WORK"), scenarios = UnixEnv("IPLINE_SIPP_SCENARIOS");
    ASSERT_FALSE(work.empty());
    SippPeer sipp(work, "wizard_road");
    ASSERT_TRUE(sipp.Start(scenarios + "/wizard_road.xml", kGatewayPort, "-set user 201 -set password pw-9173"));

    // The tool's folder with the real library and its settings file instead of the stand-in.
    gui::Tool tool("[SIP]\r\nPort=" + std::to_string(kGatewayPort) + "\r\n");
    ASSERT_TRUE(CopyFileW((wt::ExeFolder() + L"..\\ipline-bin\\Telport3ip.dll").c_str(),
                          (tool.Folder() + L"Telport3ip.dll").c_str(), FALSE));
    ASSERT_TRUE(tool.Start());
    tool.Click(idrbIPPBX);
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idpnlIPPBX); }));
    int index = -1;
    for (int i = 0; i < tool.ComboCount(idcbxPBXAdapter); ++i)
        if (tool.ComboValue(idcbxPBXAdapter, i) == 221)
            index = i;
    ASSERT_GE(index, 0) << "the library lists the home gateway";
    tool.ComboChoose(idcbxPBXAdapter, index);
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPBXAdapter) == index; }));
    tool.Shot("wizard-road-1-device");

    tool.Click(idbtnDetail);
    HWND dialog = wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), kSetIPPBXDetailClass); }, 30000);
    ASSERT_NE(dialog, nullptr);
    SetText(GetDlgItem(dialog, idedtHost), L"127.0.0.1");
    SetText(GetDlgItem(dialog, idPageBox), L"201");          // extension
    SetText(GetDlgItem(dialog, idPageBox + 1), L"pw-9173");  // its password
    Sleep(700); // let the dialog finish painting before the picture
    tool.Shot("wizard-road-2-detail", dialog);
    PostMessageW(GetDlgItem(dialog, idbtnSet), BM_CLICK, 0, 0);
    ASSERT_TRUE(tool.Answer(ConfirmQuestion(false), IDYES));
    ASSERT_TRUE(tool.Answer(kDetailDoneText, IDOK));
    ASSERT_TRUE(gui::Eventually([&] { return !IsWindow(dialog) && IsWindowEnabled(tool.Main()); }));

    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));
    // The tool's optical notice and the library's registration notice, in whichever
    // order the tool shows them.
    const std::wstring registered =
        LineInfoMessage(101, L"内線番号 201 で子機登録しました。着信を待っています。");
    bool sawNotice = false, sawRegistered = false;
    for (int i = 0; i < 2; ++i) {
        std::wstring seen;
        const char *shot = i == 0 ? "wizard-road-3-first-notice" : "wizard-road-4-second-notice";
        if (tool.Answer(registered, IDOK, &seen, shot)) {
            sawRegistered = true;
            continue;
        }
        ASSERT_EQ(seen, std::wstring(kOpticalSettingsDoneText)) << sipp.Log();
        sawNotice = true;
    }
    EXPECT_TRUE(sawNotice && sawRegistered);
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel); }));

    // The call: its number on the second page.
    ASSERT_TRUE(gui::Eventually([&] { return tool.Text(idpnlRecvState) == L"電話番号取得成功"; }, 30000)) << sipp.Log();
    EXPECT_EQ(tool.PanelColour(idpnlRecvState), 0xF0CAA6u);
    tool.Shot("wizard-road-5-number");
    Sleep(4000); // the gateway cancels the call (the other telephones stop ringing)

    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
    EXPECT_EQ(sipp.Wait(15000), 0) << sipp.Log();
    gui::ClearSettings();
}

} // namespace
