// The real Lintest.exe under Wine: one running copy, and the end of a start-up that
// misses one of its files.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "settings_folder_win.h"
#include "texts.h"
#include "wine_helpers.h"

namespace {

// Window class of the tool's main form, used to find that form among a process's windows.
const wchar_t kMainClass[] = L"TMainForm";

// Waits for the copy's main window to be shown (its start-up work done).
HWND WaitForMainWindow(const wt::ChildProcess &p)
{
    // Polls for a window of the main class owned by the process, giving up after the 30000 limit
    // and then returning null.
    return wt::WaitForWindow([&] { return wt::FindProcessWindow(p.Pid(), kMainClass); }, 30000);
}

// Starts one copy, then a second. The second must show the already-running message in a box with
// the tool caption, never create a main form, bring back the first copy's window and exit with
// code 0.
TEST(Startup, SecondCopyRaisesTheFirstShowsItsMessageAndEnds)
{
    const std::wstring folder = wt::ExeFolder();
    wt::ChildProcess first(folder + L"Lintest.exe", folder);
    ASSERT_TRUE(first.Started());
    HWND main = WaitForMainWindow(first);
    ASSERT_NE(main, nullptr) << "the first copy shows its main window";
    wchar_t caption[256] = {};
    GetWindowTextW(main, caption, 256);
    EXPECT_STREQ(caption, lintest::kToolCaption);

    // The first window is minimized so that the second copy's restore can be seen when IsIconic
    // turns false.
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(wt::PumpUntil([&] { return IsIconic(main) != 0; }, 10000));

    wt::ChildProcess second(folder + L"Lintest.exe", folder);
    ASSERT_TRUE(second.Started());
    // "#32770" is the standard dialog window class, which message boxes use.
    HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(second.Pid(), L"#32770"); }, 30000);
    ASSERT_NE(box, nullptr) << "the second copy shows a message box";
    EXPECT_EQ(wt::MessageBoxText(box), lintest::kAlreadyRunningText);
    EXPECT_EQ(wt::TextOf(box), lintest::kToolCaption);
    EXPECT_TRUE(wt::ProcessWindows(second.Pid(), kMainClass).empty()) << "no main window in the second copy";
    EXPECT_TRUE(wt::PumpUntil([&] { return !IsIconic(main) && IsWindowVisible(main); }, 10000))
        << "the running copy's window is restored";

    // Posting a BN_CLICKED command for IDOK acts as pressing OK, which closes the box without user
    // input.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(second.WaitExit(20000), 0u) << "the second copy ends after the message";

    // Closing asks first.
    PostMessageW(main, WM_CLOSE, 0, 0);
    // Closing the main window asks a question first, and answering Yes must end the copy with exit
    // code 0.
    HWND question = wt::WaitForWindow([&] { return wt::FindProcessWindow(first.Pid(), L"#32770"); }, 30000);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(wt::MessageBoxText(question), lintest::kCloseQuestionText);
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    EXPECT_EQ(first.WaitExit(20000), 0u);
}

// Creates Kovato\Lintest if needed, so the write succeeds even after the folder tests have removed
// Kovato. SHCreateDirectoryExW's result is ignored because an existing folder is fine.
std::wstring SettingsFile()
{
    const std::wstring folder = lintest::ShellFolder(CSIDL_COMMON_APPDATA) + L"\\Kovato\\Lintest\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder + L"Lintest.ini";
}

TEST(Startup, MissingFileShowsItsMessageAndEndsWithoutMainWindow)
{
    // A start-up that ends early leaves the stored settings as they were.
    const std::string stored = "[COMMON]\r\nUseType=1\r\nAdapter=211\r\nPort=COM4\r\n[VERSION]\r\nDLL=1\r\n"
                               "ipDLL=2\r\n[ADAPTER]\r\nNewFunc=1\r\n";
    // Each file is left out in turn while the other two are copied, so each run misses exactly
    // one.
    const std::wstring files[] = {L"Telport3.dll", L"Telport3ip.dll", L"Telport3ip"};
    for (const std::wstring &missing : files) {
        SCOPED_TRACE(std::string(missing.begin(), missing.end()));
        // Rewritten every round, so each start begins from the same stored settings.
        ASSERT_TRUE(wt::WriteBytes(SettingsFile(), stored));
        wt::ScratchFolder tool;
        ASSERT_TRUE(tool.Copy(wt::ExeFolder() + L"Lintest.exe", L"Lintest.exe"));
        for (const std::wstring &f : files) {
            if (f != missing) {
                ASSERT_TRUE(tool.Copy(wt::ExeFolder() + f, f));
            }
        }
        wt::ChildProcess p(tool.Path() + L"Lintest.exe", tool.Path());
        ASSERT_TRUE(p.Started());
        HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(p.Pid(), L"#32770"); }, 30000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(wt::MessageBoxText(box), lintest::MissingFileText(missing));
        EXPECT_EQ(wt::FindProcessWindow(p.Pid(), kMainClass), nullptr) << "the main window is never shown";
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(p.WaitExit(20000), 0u);
        // The stored bytes must match exactly, which shows the early end wrote no settings back.
        EXPECT_EQ(wt::ReadBytes(SettingsFile()), stored) << "nothing written back";
    }
    // Removes the settings file so later tests and runs start without it.
    DeleteFileW(SettingsFile().c_str());
}

TEST(Startup, LibraryThatCannotBeBoundShowsBothMessagesAndWritesNothing)
{
    const std::string stored = "[COMMON]\r\nUseType=0\r\nAdapter=2\r\n[VERSION]\r\nDLL=33554441\r\n";
    ASSERT_TRUE(wt::WriteBytes(SettingsFile(), stored));
    wt::ScratchFolder tool;
    ASSERT_TRUE(tool.Copy(wt::ExeFolder() + L"Lintest.exe", L"Lintest.exe"));
    ASSERT_TRUE(tool.Copy(wt::ExeFolder() + L"Telport3.dll", L"Telport3.dll"));
    // Copied under the library's name, so that binding TelportDial fails, as the first expected
    // message shows.
    ASSERT_TRUE(tool.Copy(wt::ExeFolder() + L"broken_no_dial.dll", L"Telport3ip.dll"));
    ASSERT_TRUE(tool.Copy(wt::ExeFolder() + L"Telport3ip", L"Telport3ip"));
    wt::ChildProcess p(tool.Path() + L"Lintest.exe", tool.Path());
    ASSERT_TRUE(p.Started());
    // The two boxes appear one after the other, in this order, each answered before the next is
    // looked for.
    const std::wstring expected[] = {
        L"TelportDial (Telport3ip.dll) GetProcAddress Error  \r\n関数の割り当てに失敗しました  ",
        lintest::kOpticalKindsFailedText};
    for (const std::wstring &text : expected) {
        HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(p.Pid(), L"#32770"); }, 30000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(wt::MessageBoxText(box), text);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Waits until the answered box is destroyed, so the next search cannot find the same box
        // again.
        wt::WaitForWindow([&] { return IsWindow(box) ? nullptr : box; }, 20000);
    }
    EXPECT_EQ(p.WaitExit(20000), 0u);
    EXPECT_TRUE(wt::ProcessWindows(p.Pid(), kMainClass).empty());
    EXPECT_EQ(wt::ReadBytes(SettingsFile()), stored) << "nothing written back";
    DeleteFileW(SettingsFile().c_str());
}

} // namespace
