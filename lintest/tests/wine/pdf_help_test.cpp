// The guide viewer against the PDF reader stand-in (tools/readerstandin): the real
// registry lookup, version resource, process list, shell start and DDE conversation,
// with the stand-in's record of its command line and of every execute string.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "main_form.h"
#include "set_ippbx.h"
#include "pdf_help_win.h"
#include "wine_helpers.h"

namespace {

using lintest::TPDFHelp;

// The reader's DDE and the recorded log are ANSI (code page 932 under the tests).
std::string Ansi(const std::wstring &text)
{
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}
std::string Utf8(const std::wstring &text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::vector<std::string> Lines(const std::string &bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(bytes.substr(start, nl - start));
    return lines;
}

// Lines of the stand-in's log with the given tag, without the tag.
std::vector<std::string> Tagged(const std::vector<std::string> &lines, const std::string &tag)
{
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.compare(0, tag.size() + 1, tag + " ") == 0)
            out.push_back(l.substr(tag.size() + 1));
    return out;
}

class PdfHelpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        app_ = new lintest::TApplication;
        app_->CreateHandle(GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite()
    {
        delete app_;
        app_ = nullptr;
    }
    static lintest::TApplication *app_;
    void SetUp() override
    {
        main_ = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 150, 150, 480, 360, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
        guide_ = tool_.Path() + L"操作ガイド.pdf";
        ASSERT_TRUE(tool_.Write(L"操作ガイド.pdf", "%PDF-1.4\n"));
    }
    void TearDown() override
    {
        StopReader();
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, lintest::kReaderAppPathsKey);
        DestroyWindow(main_);
    }

    // Installs the stand-in of that major version as the reader ("" registers no key).
    void InstallReader(const std::wstring &major, const char *mode = nullptr)
    {
        ASSERT_TRUE(reader_->Copy(wt::ExeFolder() + L"reader" + major + L"\\AcroRd32.exe", L"AcroRd32.exe"));
        if (mode) {
            ASSERT_TRUE(reader_->Write(L"standin.mode", mode));
        }
        RegisterPath(L"  " + reader_->Path() + L" ");
    }
    void RegisterPath(const std::wstring &path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, lintest::kReaderAppPathsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    std::vector<std::string> Log() { return Lines(wt::ReadBytes(reader_->Path() + L"standin.log")); }
    // Asks a started stand-in to end and waits for it (bounded).
    void StopReader()
    {
        if (Tagged(Log(), "cmdline").empty())
            return;
        reader_->Write(L"standin.quit", "");
        wt::PumpUntil([this] { return !Tagged(Log(), "exit").empty(); }, 10000);
    }
    // Waits until the stand-in has recorded n execute (or refused) strings.
    bool WaitForExecutes(std::size_t n, const char *tag = "execute", DWORD timeoutMs = 5000)
    {
        return wt::PumpUntil([&] { return Tagged(Log(), tag).size() >= n; }, timeoutMs);
    }

    HWND main_ = nullptr;
    wt::ScratchFolder tool_;
    std::unique_ptr<wt::ScratchFolder> reader_ = std::make_unique<wt::ScratchFolder>();
    std::wstring guide_;
};

lintest::TApplication *PdfHelpTest::app_ = nullptr;

TEST_F(PdfHelpTest, ReaderIsStartedAtThePageThenDrivenAndTheGuideClosedAtTheEnd)
{
    struct Case {
        const wchar_t *major;
        const char *service;
    } cases[] = {{L"11", "acroviewR11"}, {L"9", "acroview"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service);
        reader_ = std::make_unique<wt::ScratchFolder>(); // a fresh folder and log per version
        InstallReader(c.major);
        TPDFHelp help(*app_, main_);
        ASSERT_NE(help.FDdeInst, 0u);
        help.SetUp(tool_.Path());
        ASSERT_FALSE(help.State().FNotReady);
        EXPECT_EQ(help.State().FStatus, 0);

        // F1 in the detail settings dialog (context 17) while no reader runs.
        EXPECT_TRUE(help.AppHelp(17));
        EXPECT_EQ(help.State().FStatus, 0) << "error text: " << Utf8(help.State().FErrorText);
        ASSERT_TRUE(WaitForExecutes(1));
        std::vector<std::string> log = Log();
        std::vector<std::string> cmdline = Tagged(log, "cmdline");
        ASSERT_EQ(cmdline.size(), 1u);
        const std::string params = Utf8(L" /a \"page=19\" \"" + guide_ + L"\"");
        ASSERT_GE(cmdline[0].size(), params.size());
        EXPECT_EQ(cmdline[0].substr(cmdline[0].size() - params.size()), params) << cmdline[0];
        EXPECT_NE(cmdline[0].find("AcroRd32.exe"), std::string::npos);
        EXPECT_EQ(Tagged(log, "serving"), std::vector<std::string>{c.service});
        EXPECT_EQ(Tagged(log, "execute"),
                  std::vector<std::string>{Ansi(L"[DocOpen(\"" + guide_ + L"\")][DocGoTo(\"" + guide_ + L"\", 18)]")});

        // The Help menu (999) with the reader running: no second start, page 0.
        EXPECT_TRUE(help.AppHelp(999));
        ASSERT_TRUE(WaitForExecutes(2));
        log = Log();
        EXPECT_EQ(Tagged(log, "cmdline").size(), 1u);
        EXPECT_EQ(Tagged(log, "execute")[1], Ansi(L"[DocOpen(\"" + guide_ + L"\")][DocGoTo(\"" + guide_ + L"\", 0)]"));

        help.CloseDocument();
        ASSERT_TRUE(WaitForExecutes(3));
        EXPECT_EQ(Tagged(Log(), "execute")[2], Ansi(L"[DocClose(\"" + guide_ + L"\")]"));
        StopReader();
    }
}

TEST_F(PdfHelpTest, NoUsableReaderWarnsWithItsReasonAndStartsNothing)
{
    const std::wstring advice =
        L"\r\n\r\nスタートメニューから『トリカモ 接続テストツール』を開き  \r\n「操作ガイドの使用について」をご確認ください  ";
    struct Case {
        const char *name;
        const wchar_t *major; // nullptr: no key at all
        int status;
        std::wstring text;
    } cases[] = {
        {"reader 8", L"8", 102,
         L"インストールされている Adobe Reader には対応していません  \r\nVer.9 以降の Adobe Reader をインストールしてください  "},
        {"not installed", nullptr, 101, L"Adobe Reader がインストールされていません  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.major)
            InstallReader(c.major);
        else
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, lintest::kReaderAppPathsKey);
        TPDFHelp help(*app_, main_);
        help.SetUp(tool_.Path());
        EXPECT_TRUE(help.State().FNotReady);
        EXPECT_EQ(help.State().FStatus, c.status);

        wt::BoxWatcher watcher(GetCurrentThreadId(), IDOK);
        EXPECT_FALSE(help.AppHelp(16));
        watcher.Join();
        ASSERT_TRUE(watcher.found);
        EXPECT_EQ(watcher.caption, L"トリカモ 接続テストツール");
        // The box shows the lines without their trailing blanks' line breaks.
        std::wstring expected = c.text + advice;
        EXPECT_EQ(watcher.text, expected) << Utf8(watcher.text);
        help.CloseDocument();
        EXPECT_TRUE(Log().empty()) << "nothing may be started";
    }
    // A key naming a folder that is gone counts as not installed.
    RegisterPath(L"C:\\no such reader\\");
    TPDFHelp help(*app_, main_);
    help.SetUp(tool_.Path());
    EXPECT_EQ(help.State().FStatus, 101);
}

TEST_F(PdfHelpTest, MissingGuideIsReportedOnEveryRequest)
{
    InstallReader(L"11");
    TPDFHelp help(*app_, main_);
    DeleteFileW(guide_.c_str());
    help.SetUp(tool_.Path());
    ASSERT_FALSE(help.State().FNotReady);
    // A guide that appears later stays missing for the run.
    ASSERT_TRUE(tool_.Write(L"操作ガイド.pdf", "%PDF-1.4\n"));
    for (int context : {16, 999}) {
        SCOPED_TRACE(context);
        wt::BoxWatcher watcher(GetCurrentThreadId(), IDOK);
        EXPECT_TRUE(help.AppHelp(context));
        watcher.Join();
        ASSERT_TRUE(watcher.found);
        EXPECT_EQ(watcher.text, L"『トリカモ 接続テストツール操作ガイド』が見つかりません  ");
        EXPECT_EQ(help.State().FStatus, 201);
        // Centred over the application window, which sits at the centre of the screen.
        const LONG midX = (watcher.rect.left + watcher.rect.right) / 2;
        const LONG midY = (watcher.rect.top + watcher.rect.bottom) / 2;
        EXPECT_NEAR(midX, GetSystemMetrics(SM_CXSCREEN) / 2, 2) << watcher.rect.left;
        EXPECT_NEAR(midY, GetSystemMetrics(SM_CYSCREEN) / 2, 2) << watcher.rect.top;
    }
    EXPECT_TRUE(Log().empty()) << "the reader may not be started";
}

TEST_F(PdfHelpTest, ReaderThatNeverAnswersEndsAfterTheBoundWith302)
{
    InstallReader(L"11", "silent");
    TPDFHelp help(*app_, main_);
    help.SetUp(tool_.Path());
    wt::BoxWatcher watcher(GetCurrentThreadId(), IDOK, 20000);
    const DWORD start = GetTickCount();
    EXPECT_TRUE(help.AppHelp(18));
    const DWORD took = GetTickCount() - start;
    watcher.Stop();
    EXPECT_FALSE(watcher.found) << "the request ends silently";
    EXPECT_EQ(help.State().FStatus, 302);
    EXPECT_EQ(help.State().FErrorText, L"PDFファイルの呼び出しができませんでした  \r\nRC = 302  ");
    EXPECT_GT(took, 10000u);
    EXPECT_LT(took, 14500u); // the bound, one last attempt and a loaded machine
    std::vector<std::string> cmdline = Tagged(Log(), "cmdline");
    ASSERT_EQ(cmdline.size(), 1u);
    EXPECT_NE(cmdline[0].find(Utf8(L"/a \"page=20\"")), std::string::npos) << cmdline[0];
}

TEST_F(PdfHelpTest, RefusedCommandEndsWith303AndTheDdeError)
{
    InstallReader(L"11", "refuse");
    TPDFHelp help(*app_, main_);
    help.SetUp(tool_.Path());
    wt::BoxWatcher watcher(GetCurrentThreadId(), IDOK, 20000);
    EXPECT_TRUE(help.AppHelp(16));
    watcher.Stop();
    EXPECT_FALSE(watcher.found);
    EXPECT_EQ(help.State().FStatus, 303);
    EXPECT_EQ(help.State().FErrorText, L"PDFファイルの呼び出しができませんでした  \r\nRC = 303 / " +
                                           std::to_wstring(DMLERR_NOTPROCESSED) + L"  ");
    ASSERT_TRUE(WaitForExecutes(1, "refused"));
    EXPECT_EQ(Tagged(Log(), "refused")[0],
              Ansi(L"[DocOpen(\"" + guide_ + L"\")][DocGoTo(\"" + guide_ + L"\", 17)]"));
    // The viewer stays ready: the next request runs the road again.
    EXPECT_FALSE(help.State().FNotReady);
}

// The real tool with the reader stand-in: F1 on the first page, the Help menu, F1 in
// the version dialog, and the guide closed when the tool ends.
TEST_F(PdfHelpTest, TheToolsWindowsOpenTheirPagesAndCloseTheGuideAtTheEnd)
{
    InstallReader(L"11");
    wt::ScratchFolder tool;
    for (const wchar_t *file : {L"Lintest.exe", L"Telport3.dll", L"Telport3ip.dll", L"Telport3ip", L"操作ガイド.pdf"})
        ASSERT_TRUE(tool.Copy(wt::ExeFolder() + file, file)) << Utf8(file);
    const std::wstring guide = tool.Path() + L"操作ガイド.pdf";
    auto goTo = [&guide](int page) {
        return Ansi(L"[DocOpen(\"" + guide + L"\")][DocGoTo(\"" + guide + L"\", " + std::to_wstring(page) + L")]");
    };
    wt::ChildProcess lintest(tool.Path() + L"Lintest.exe", tool.Path());
    ASSERT_TRUE(lintest.Started());
    HWND main = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TMainForm"); }, 20000);
    ASSERT_NE(main, nullptr);
    wt::PumpUntil([] { return false; }, 1500); // the start-up work binds the libraries

    // F1 on the device selection page: the reader starts at page 18, DDE page 17.
    PostMessageW(main, WM_KEYDOWN, VK_F1, 0);
    ASSERT_TRUE(WaitForExecutes(1, "execute", 15000)) << "log: " << wt::ReadBytes(reader_->Path() + L"standin.log");
    std::vector<std::string> cmdline = Tagged(Log(), "cmdline");
    ASSERT_EQ(cmdline.size(), 1u);
    EXPECT_NE(cmdline[0].find(Utf8(L" /a \"page=18\" \"" + guide + L"\"")), std::string::npos) << cmdline[0];
    EXPECT_EQ(Tagged(Log(), "execute")[0], goTo(17));

    // The Help menu: the first page.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(lintest::idmmiGuide, 0), 0);
    ASSERT_TRUE(WaitForExecutes(2));
    EXPECT_EQ(Tagged(Log(), "execute")[1], goTo(0));

    // F1 in the version dialog: the first page too; Escape closes the dialog.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(lintest::idmmiVersion, 0), 0);
    HWND dialog = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TVersionInfo"); }, 15000);
    ASSERT_NE(dialog, nullptr);
    PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_F1, 0);
    ASSERT_TRUE(WaitForExecutes(3));
    EXPECT_EQ(Tagged(Log(), "execute")[2], goTo(0));
    PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(wt::PumpUntil([dialog] { return !IsWindow(dialog); }, 5000));
    EXPECT_EQ(Tagged(Log(), "cmdline").size(), 1u) << "the running reader is not started again";

    // Closing the tool: the question answered with yes, then DocClose.
    PostMessageW(main, WM_CLOSE, 0, 0);
    HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"#32770"); }, 10000);
    ASSERT_NE(box, nullptr);
    PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForExecutes(4));
    EXPECT_EQ(Tagged(Log(), "execute")[3], Ansi(L"[DocClose(\"" + guide + L"\")]"));
    EXPECT_EQ(lintest.WaitExit(10000), 0u);
}

// F1 in the detail settings dialog asks its owner (the main window) for the help
// context 17, which the viewer turns into DDE page 18 and command-line page 19.
std::vector<DWORD> gDetailHelp;
LRESULT CALLBACK DetailOwnerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HELP) {
        gDetailHelp.push_back(lintest::HelpRequestContext(reinterpret_cast<const HELPINFO *>(lParam), 16));
        return TRUE;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

TEST_F(PdfHelpTest, F1InTheDetailDialogAsksForItsContext)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DetailOwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DetailHelpOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP | WS_VISIBLE, 150, 60, 485, 520, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    ASSERT_NE(owner, nullptr);
    gDetailHelp.clear();
    struct Press {
        DWORD thread;
        static DWORD WINAPI Run(LPVOID p)
        {
            const DWORD tid = static_cast<Press *>(p)->thread;
            HWND dialog =
                wt::WaitForWindow([tid] { return wt::FindThreadWindow(tid, lintest::kSetIPPBXDetailClass); }, 15000);
            if (!dialog)
                return 0;
            PostMessageW(GetDlgItem(dialog, lintest::idedtHost), WM_KEYDOWN, VK_F1, 0);
            Sleep(500);
            PostMessageW(GetDlgItem(dialog, lintest::idedtHost), WM_KEYDOWN, VK_ESCAPE, 0);
            Sleep(500);
            if (IsWindow(dialog))
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            return 0;
        }
    } press{GetCurrentThreadId()};
    HANDLE thread = CreateThread(nullptr, 0, Press::Run, &press, 0, nullptr);
    lintest::TToolContext ctx(*app_);
    ctx.SettingsFolder = tool_.Path();
    lintest::TDetailRecord record;
    lintest::ShowSetIPPBXDetail(ctx, owner, L"模擬 機器", 221, record);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    DestroyWindow(owner);
    EXPECT_EQ(gDetailHelp, std::vector<DWORD>{17});
    EXPECT_EQ(lintest::ContextPage(lintest::HelpRequestContext(17), true, 1), 18);
}

} // namespace
