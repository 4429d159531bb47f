// The road of an optical device through the real Lintest.exe: "次へ" refuses the
// device until its detail settings are saved, "詳細設定(&D)" saves them through the real
// dialog, "次へ" then opens the line on the IP-line stand-in, which reads
// "Telport3ip.ini" and reports what it opened with, and the second page shows what
// was saved with the password masked. Run by gui_cable.sh like the main window tests.
#include <gtest/gtest.h>

#include "gui_driver.h"
#include "ip_detail.h"
#include "main_form.h"
#include "set_ippbx.h"
#include "texts.h"

using namespace lintest;

namespace {

// The stand-in refuses an open (result 2) when the device's settings are missing,
// and tells the host what it read, a few seconds after a successful open.
const char kRequireSettings[] = "[Simulator]\r\nVersion=0x01000100\r\nRequireSettings=1\r\nMissingSettingsResult=2\r\n"
                                "[Script]\r\nStep1=6000,Info,7,{Host} {User}\r\n";

class DetailFlowTest : public ::testing::Test {
protected:
    void SetUp() override { gui::ClearSettings(); }
    void TearDown() override { gui::ClearSettings(); }

    static void Choose(gui::Tool &tool, LPARAM code)
    {
        const int index = tool.ComboFindValue(idcbxPBXAdapter, code);
        ASSERT_GE(index, 0) << code;
        tool.ComboChoose(idcbxPBXAdapter, index);
        ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPBXAdapter) == index; }));
    }
    static void SetText(HWND box, const std::wstring &text)
    {
        DWORD_PTR r = 0;
        SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &r);
    }
};

TEST_F(DetailFlowTest, NextGoesOnOnlyForTheDeviceWhoseDetailsWereSaved)
{
    gui::Tool tool(kRequireSettings);
    ASSERT_TRUE(tool.Start());
    tool.Click(idrbIPPBX);
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idpnlIPPBX); }));
    Choose(tool, 221);
    ASSERT_TRUE(tool.Enabled(idbtnDetail));

    // Not saved yet: "次へ" asks for the details.
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kDetailMissingText, IDOK));
    EXPECT_TRUE(tool.Visible(idtabstEnv));

    // "詳細設定(&D)": the real dialog for this device, centred over the main window.
    tool.Click(idbtnDetail);
    HWND dialog = wt::WaitForWindow([&] { return wt::FindProcessWindow(tool.Pid(), kSetIPPBXDetailClass); }, 30000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(wt::TextOf(GetDlgItem(dialog, idedtKind)), tool.Text(idcbxPBXAdapter));
    RECT d, m;
    GetWindowRect(dialog, &d);
    GetWindowRect(tool.Main(), &m);
    EXPECT_NEAR((d.left + d.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_FALSE(IsWindowEnabled(tool.Main())) << "modal over the main window";
    SetText(GetDlgItem(dialog, idedtHost), L"192.168.10.20");
    SetText(GetDlgItem(dialog, idPageBox), L"201");      // edtUser2
    SetText(GetDlgItem(dialog, idPageBox + 1), L"pw12"); // edtPassword2
    PostMessageW(GetDlgItem(dialog, idbtnSet), BM_CLICK, 0, 0);
    ASSERT_TRUE(tool.Answer(ConfirmQuestion(false), IDYES));
    ASSERT_TRUE(tool.Answer(kDetailDoneText, IDOK));
    ASSERT_TRUE(gui::Eventually([&] { return !IsWindow(dialog) && IsWindowEnabled(tool.Main()); }));
    EXPECT_EQ(gui::ReadSettingsFile(L"Telport3ip.ini"),
              "[IPPBX]\r\nHost=192.168.10.20\r\nUser=201\r\nPassword=pw12\r\n");

    // Another device: its details are not the ones saved.
    Choose(tool, 222);
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kDetailMissingText, IDOK));

    // The device saved: the line opens with what the stand-in read from the file.
    Choose(tool, 221);
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));
    std::wstring seen;
    ASSERT_TRUE(tool.Answer(kOpticalSettingsDoneText, IDOK, &seen));
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel); }));
    EXPECT_EQ(tool.Text(idlblSetState_2 + rowHost), L"192.168.10.20");
    EXPECT_EQ(tool.Text(idlblSetState_2 + rowUser), L"201");
    const std::wstring mask = tool.Text(idlblSetState_2 + rowPassword);
    EXPECT_EQ(mask.size(), 4u);
    EXPECT_EQ(mask.find(L"pw12"), std::wstring::npos) << "the password is masked";
    tool.Shot("detail-flow-second-page");
    EXPECT_TRUE(tool.Answer(LineInfoMessage(7, L"192.168.10.20 201"), IDOK, &seen, "detail-flow-line-info"));

    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

TEST_F(DetailFlowTest, SavedChoiceWithoutTheFileIsRefusedByTheLibrary)
{
    // The saved optical choice counts as done at start-up; without "Telport3ip.ini"
    // the stand-in refuses the open, as the real library cannot connect.
    gui::WriteSettingsFile(L"Lintest.ini", "[COMMON]\r\nUseType=1\r\nAdapter=221\r\nPort=COM1\r\n[VERSION]\r\n"
                                           "DLL=33554441\r\nipDLL=16777472\r\n");
    gui::Tool tool(kRequireSettings);
    ASSERT_TRUE(tool.Start());
    ASSERT_TRUE(gui::Eventually([&] { return tool.Checked(idrbIPPBX); }));
    ASSERT_EQ(tool.ComboValue(idcbxPBXAdapter, tool.ComboIndex(idcbxPBXAdapter)), 221);
    tool.Click(idbtnNext);
    ASSERT_TRUE(tool.Answer(kConfirmSettingsText, IDYES));
    std::wstring seen;
    EXPECT_TRUE(tool.Answer(kPortOpenFailedText, IDOK, &seen));
    EXPECT_TRUE(tool.Visible(idtabstEnv));
    PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(tool.Answer(kCloseQuestionText, IDYES));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

} // namespace
