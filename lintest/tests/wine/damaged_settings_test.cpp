// The real Lintest.exe started on a damaged "Lintest.ini": it starts with what it
// could read, names the file it could not read whole in one message, and its save
// at the end keeps every line of the old file (or, for a file it did not read, the
// whole file as it was). The user's side is played with real input (SendInput): the
// notice answered with a mouse click on OK or with the Enter key, the wizard closed
// with "閉じる(&C)" or the Esc key, the question answered with a click on Yes (No is
// its default button).
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "ini_file.h"
#include "main_form.h"
#include "settings_check.h"
#include "texts.h"
#include "wine_helpers.h"
#include "../file_lines.h"

namespace {

const wchar_t kMainClass[] = L"TMainForm";

std::wstring SettingsFile()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_APPDATA, FALSE);
    const std::wstring folder = std::wstring(buffer) + L"\\Kovato\\Lintest\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder + L"Lintest.ini";
}

// The version of the Telport3.dll beside the tool, as the file stores it: with it
// the stored choice is kept at start-up (a different one resets it).
std::string LibraryVersionText()
{
    HMODULE dll = LoadLibraryW((wt::ExeFolder() + L"Telport3.dll").c_str());
    if (!dll)
        return "";
    using GetVersionFn = void(WINAPI *)(int32_t *);
    auto get = reinterpret_cast<GetVersionFn>(reinterpret_cast<void *>(GetProcAddress(dll, "GetTelport3Version")));
    int32_t version = 0;
    if (get)
        get(&version);
    FreeLibrary(dll);
    return std::to_string(static_cast<uint32_t>(version));
}

HWND WaitForBox(const wt::ChildProcess &p)
{
    return wt::WaitForWindow([&] { return wt::FindProcessWindow(p.Pid(), L"#32770"); }, 30000);
}

// The box as the screen shows it, as <name>.bmp in %LINTEST_SHOTS% when that is set
// (gui_cable.sh turns it into PNG); nothing otherwise.
void ShotOfBox(HWND box, const std::string &name)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"LINTEST_SHOTS", folder, MAX_PATH))
        return;
    Sleep(300); // drawn in full
    RECT r = {};
    GetWindowRect(box, &r);
    InflateRect(&r, 8, 8);
    wt::SaveScreenImage(r, std::wstring(folder) + L"\\" + std::wstring(name.begin(), name.end()) + L".bmp");
}

TEST(DamagedSettings, WizardStartsTellsTheUserAndKeepsTheFileOnTheNextSave)
{
    enum class Message { None, WholeFile, Lines };
    // How the user answers the notice and closes the wizard.
    enum class Input { Mouse, Keys };
    const std::string version = LibraryVersionText();
    ASSERT_FALSE(version.empty());
    // A stored choice the wizard keeps when it reads it: it writes it back as it was.
    const std::string choice = "[COMMON]\r\nUseType=0\r\nAdapter=2\r\nPort=COM4\r\n[VERSION]\r\nDLL=" + version +
                               "\r\n[Other]\r\nOwn=kept\r\n";
    std::string random(3000, '\0');
    uint32_t seed = 99u;
    for (char &c : random)
        c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::string lfOnly = choice;
    for (std::size_t p; (p = lfOnly.find("\r\n")) != std::string::npos;)
        lfOnly.erase(p, 1);

    struct Case {
        const char *name;
        std::string bytes;
        Message message;
        bool choiceRead; // the stored choice was read (and so is written back)
        Input input;
        const char *shot; // screenshot name of the notice, or null
    };
    const Case cases[] = {
        {"random bytes", random, Message::Lines, false, Input::Keys, "damaged-settings-lines"},
        {"10 MB", choice + std::string(10u << 20, ';'), Message::WholeFile, false, Input::Mouse,
         "damaged-settings-whole-file"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + choice, Message::None, true, Input::Mouse, nullptr},
        {"LF line ends only", lfOnly, Message::None, true, Input::Keys, nullptr},
    };
    const std::wstring path = SettingsFile();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wt::WriteBytes(path, c.bytes));
        const std::wstring folder = wt::ExeFolder();
        wt::ChildProcess p(folder + L"Lintest.exe", folder);
        ASSERT_TRUE(p.Started());
        HWND main = wt::WaitForWindow([&] { return wt::FindProcessWindow(p.Pid(), kMainClass); }, 30000);
        ASSERT_NE(main, nullptr) << "the wizard starts";

        if (c.message != Message::None) {
            HWND box = WaitForBox(p);
            ASSERT_NE(box, nullptr) << "the user is told";
            const std::wstring expected =
                c.message == Message::WholeFile
                    ? lintest::UnreadableSettingsFileText(path)
                    : lintest::UnreadableSettingsLinesText(path, sjis_ini::IniFile::Parse(c.bytes).UnreadableLines());
            EXPECT_EQ(wt::MessageBoxText(box), expected);
            EXPECT_EQ(wt::TextOf(box), lintest::kToolCaption);
            if (c.shot)
                ShotOfBox(box, c.shot);
            // OK has the focus in the notice: Enter presses it.
            ASSERT_TRUE(c.input == Input::Mouse ? wt::ClickWithMouse(GetDlgItem(box, IDOK))
                                                : wt::PressKey(GetDlgItem(box, IDOK), VK_RETURN));
            ASSERT_NE(wt::WaitForWindow([&] { return IsWindow(box) ? nullptr : main; }, 20000), nullptr);
        }
        // Closing: the first box now is the close question (no message was left up).
        // Esc anywhere on the window presses "閉じる(&C)".
        ASSERT_TRUE(wt::WaitForWindow([&] { return IsWindowEnabled(main) ? main : nullptr; }, 20000));
        HWND closeButton = nullptr;
        EnumChildWindows(
            main,
            [](HWND child, LPARAM found) {
                if (GetDlgCtrlID(child) != lintest::idbtnClose)
                    return TRUE;
                *reinterpret_cast<HWND *>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&closeButton));
        ASSERT_NE(closeButton, nullptr);
        ASSERT_TRUE(c.input == Input::Mouse ? wt::ClickWithMouse(closeButton) : wt::PressKey(main, VK_ESCAPE));
        HWND question = WaitForBox(p);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(wt::MessageBoxText(question), lintest::kCloseQuestionText) << "no message about the file";
        ASSERT_TRUE(wt::ClickWithMouse(GetDlgItem(question, IDYES)));
        EXPECT_EQ(p.WaitExit(20000), 0u);

        const std::string after = wt::ReadBytes(path);
        if (c.message == Message::WholeFile) {
            EXPECT_TRUE(after == c.bytes) << "a file the wizard could not read is not written";
            continue;
        }
        const sjis_ini::IniFile saved = sjis_ini::IniFile::Parse(after);
        EXPECT_EQ(saved.ReadString("VERSION", "DLL", ""), version) << "the save wrote its keys";
        if (c.choiceRead) {
            EXPECT_EQ(saved.ReadString("COMMON", "Port", ""), "COM4") << "the stored choice was read";
            EXPECT_EQ(saved.ReadInteger("COMMON", "Adapter", -5), 2);
            EXPECT_EQ(saved.ReadString("Other", "Own", ""), "kept");
        }
        // Every line of the old file is still there, in order; of a file read whole,
        // the key lines may carry the values the save wrote.
        const std::vector<std::string> newLines = lintest_tests::FileLines(after);
        std::size_t at = 0;
        for (const std::string &line : lintest_tests::FileLines(c.bytes)) {
            if (c.message == Message::None && line.find('=') != std::string::npos)
                continue;
            while (at < newLines.size() && newLines[at] != line)
                ++at;
            ASSERT_LT(at, newLines.size()) << "a line of the old file is gone: " << testing::PrintToString(line);
            ++at;
        }
        if (c.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            EXPECT_EQ(after.compare(0, 3, "\xEF\xBB\xBF"), 0) << "the byte-order mark stays";
        }
        if (c.bytes.find('\r') == std::string::npos) {
            EXPECT_EQ(after.find('\r'), std::string::npos) << "an LF file stays an LF file";
        }
    }
    DeleteFileW(path.c_str());
}

} // namespace
