// The guide viewer against the PDF reader stand-in (simulators/pdf_reader_sim): the real
// registry lookup, version resource, process list, shell start and DDE conversation,
// with the stand-in's record of its command line and of every execute string; without
// a reader, the program registered for ".pdf" (the stand-in under another name). Also
// run in an English prefix (code page 1252), where the guide's Japanese name cannot
// pass through the reader's ANSI DDE.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_suite.h"
#include "main_form.h"
#include "port_diagnosis_win.h"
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

// The file name inside the first [DocOpen("...")] of an execute string (ANSI).
std::string DocOpenName(const std::string &execute)
{
    const std::string head = "[DocOpen(\"";
    if (execute.compare(0, head.size(), head) != 0)
        return std::string();
    return execute.substr(head.size(), execute.find('"', head.size()) - head.size());
}

std::wstring Wide(const std::string &bytes, UINT codePage)
{
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
    return text;
}

// Whether a name a program got names that file (its long form is the file's).
bool NamesFile(const std::wstring &name, const std::wstring &file)
{
    wchar_t longName[MAX_PATH] = {}, fileLong[MAX_PATH] = {};
    if (GetLongPathNameW(name.c_str(), longName, MAX_PATH) == 0)
        return false;
    GetLongPathNameW(file.c_str(), fileLong, MAX_PATH);
    return lstrcmpiW(longName, fileLong) == 0;
}
bool NamesFile(const std::string &ansiName, const std::wstring &file) { return NamesFile(Wide(ansiName, CP_ACP), file); }

// The ".pdf" association of the prefix, set aside for a test and put back after it:
// none at first; Associate registers a program of the test's own.
class PdfAssociation {
public:
    PdfAssociation()
    {
        HKEY pdf = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".pdf", 0, KEY_READ, &pdf) == ERROR_SUCCESS) {
            HKEY backup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, kBackup, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup, nullptr);
            saved_ = backup && SHCopyKeyW(pdf, nullptr, backup, 0) == ERROR_SUCCESS;
            if (backup)
                RegCloseKey(backup);
            RegCloseKey(pdf);
            SHDeleteKeyW(HKEY_CLASSES_ROOT, L".pdf");
        }
    }
    ~PdfAssociation()
    {
        SHDeleteKeyW(HKEY_CLASSES_ROOT, L".pdf");
        SHDeleteKeyW(HKEY_CLASSES_ROOT, kProgId);
        if (saved_) {
            HKEY backup = nullptr, pdf = nullptr;
            RegOpenKeyExW(HKEY_CURRENT_USER, kBackup, 0, KEY_READ, &backup);
            RegCreateKeyExW(HKEY_CLASSES_ROOT, L".pdf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &pdf, nullptr);
            if (backup && pdf)
                SHCopyKeyW(backup, nullptr, pdf, 0);
            if (pdf)
                RegCloseKey(pdf);
            if (backup)
                RegCloseKey(backup);
        }
        SHDeleteKeyW(HKEY_CURRENT_USER, kBackup);
    }
    // ".pdf" opens with: "program" "%1".
    bool Associate(const std::wstring &program)
    {
        const std::wstring command = L"\"" + program + L"\" \"%1\"";
        return SetDefault(L".pdf", kProgId) && SetDefault(std::wstring(kProgId) + L"\\shell\\open\\command", command);
    }

private:
    static bool SetDefault(const std::wstring &key, const std::wstring &value)
    {
        HKEY k = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const bool ok = RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(k);
        return ok;
    }
    static constexpr const wchar_t *kBackup = L"Software\\LintestTests\\PdfAssociation";
    static constexpr const wchar_t *kProgId = L"LintestTests.PdfFile";
    bool saved_ = false;
};

class PdfHelpTest : public wt::AppSuite {
protected:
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
    PdfAssociation association_; // none unless a test registers one
    wt::ScratchFolder tool_;
    std::unique_ptr<wt::ScratchFolder> reader_ = std::make_unique<wt::ScratchFolder>();
    std::wstring guide_;
};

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
        EXPECT_NE(cmdline[0].find("AcroRd32.exe"), std::string::npos);
        EXPECT_EQ(Tagged(log, "serving"), std::vector<std::string>{c.service});
        // The name the reader got names the guide in this prefix's ANSI code page: the
        // full name on code page 932, the short 8.3 name where the code page cannot
        // carry it.
        const std::string name = DocOpenName(Tagged(log, "execute")[0]);
        EXPECT_TRUE(NamesFile(name, guide_)) << name;
        if (GetACP() == 932) {
            EXPECT_EQ(name, Ansi(guide_));
        }
        EXPECT_EQ(Tagged(log, "execute"),
                  std::vector<std::string>{"[DocOpen(\"" + name + "\")][DocGoTo(\"" + name + "\", 18)]"});
        // The command line is recorded in UTF-8; the short name is ASCII.
        const std::string params =
            GetACP() == 932 ? Utf8(L" /a \"page=19\" \"" + guide_ + L"\"") : " /a \"page=19\" \"" + name + "\"";
        EXPECT_EQ(cmdline[0].substr(cmdline[0].size() - std::min(cmdline[0].size(), params.size())), params)
            << cmdline[0];

        // The Help menu (999) with the reader running: no second start, page 0.
        EXPECT_TRUE(help.AppHelp(999));
        ASSERT_TRUE(WaitForExecutes(2));
        log = Log();
        EXPECT_EQ(Tagged(log, "cmdline").size(), 1u);
        EXPECT_EQ(Tagged(log, "execute")[1], "[DocOpen(\"" + name + "\")][DocGoTo(\"" + name + "\", 0)]");

        help.CloseDocument();
        ASSERT_TRUE(WaitForExecutes(3));
        EXPECT_EQ(Tagged(Log(), "execute")[2], "[DocClose(\"" + name + "\")]");
        StopReader();
    }
}

// No usable reader and no program for PDF files either: the warning with its reason.
TEST_F(PdfHelpTest, NoUsableReaderNorPdfProgramWarnsWithItsReasonAndStartsNothing)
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

// No usable reader (missing or too old): the guide goes to the program registered
// for ".pdf", a browser with the page in the file URL, another program with the file;
// no warning.
TEST_F(PdfHelpTest, NoUsableReaderHandsTheGuideToThePdfProgram)
{
    const std::string encodedName = "%E6%93%8D%E4%BD%9C%E3%82%AC%E3%82%A4%E3%83%89.pdf";
    struct Case {
        const char *name;
        const wchar_t *major; // nullptr: no reader
        const wchar_t *program;
        int context;
        const char *page; // for a browser: the page in the address
    } cases[] = {
        {"no reader, a browser", nullptr, L"msedge.exe", 16, "#page=18"},
        {"no reader, a browser, the Help menu", nullptr, L"msedge.exe", 999, "#page=1"},
        {"reader 8, another PDF program", L"8", L"PdfView.exe", 17, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reader_ = std::make_unique<wt::ScratchFolder>();
        if (c.major)
            InstallReader(c.major);
        else
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, lintest::kReaderAppPathsKey);
        ASSERT_TRUE(reader_->Copy(wt::ExeFolder() + L"reader11\\AcroRd32.exe", c.program));
        ASSERT_TRUE(association_.Associate(reader_->Path() + c.program));
        TPDFHelp help(*app_, main_);
        help.SetUp(tool_.Path());
        ASSERT_TRUE(help.State().FNotReady);

        wt::BoxWatcher watcher(GetCurrentThreadId(), IDOK, 10000);
        EXPECT_TRUE(help.AppHelp(c.context));
        ASSERT_TRUE(wt::PumpUntil([this] { return !Tagged(Log(), "cmdline").empty(); }, 10000));
        watcher.Stop();
        EXPECT_FALSE(watcher.found) << Utf8(watcher.text);
        const std::vector<std::string> cmdline = Tagged(Log(), "cmdline");
        ASSERT_EQ(cmdline.size(), 1u);
        EXPECT_NE(cmdline[0].find(Utf8(c.program)), std::string::npos) << cmdline[0];
        if (c.page) {
            const std::string tail = encodedName + c.page;
            EXPECT_NE(cmdline[0].find(" file:///C:/"), std::string::npos) << cmdline[0];
            EXPECT_EQ(cmdline[0].substr(cmdline[0].size() - std::min(cmdline[0].size(), tail.size())), tail);
        } else {
            // "program" "file": the file as its last, quoted argument.
            ASSERT_GE(cmdline[0].size(), 2u);
            const std::size_t open = cmdline[0].rfind('"', cmdline[0].size() - 2);
            ASSERT_NE(open, std::string::npos);
            const std::string file = cmdline[0].substr(open + 1, cmdline[0].size() - open - 2);
            EXPECT_TRUE(NamesFile(Wide(file, CP_UTF8), guide_)) << cmdline[0];
        }
        EXPECT_TRUE(Tagged(Log(), "serving").empty()) << "no reader is driven";
    }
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
    const std::string name = DocOpenName(Tagged(Log(), "refused")[0]);
    EXPECT_TRUE(NamesFile(name, guide_)) << name;
    EXPECT_EQ(Tagged(Log(), "refused")[0], "[DocOpen(\"" + name + "\")][DocGoTo(\"" + name + "\", 17)]");
    // The viewer stays ready: the next request runs the road again.
    EXPECT_FALSE(help.State().FNotReady);
}

// The real tool with the reader stand-in, F1 pressed as a person does (SendInput):
// on the first page, the Help menu, F1 in the version dialog, and the guide closed
// when the tool ends. Each step is one request: the system turns the F1 key into
// WM_HELP by itself, and a second request from the same key press would reach the
// reader before the next step's (it is queued earlier), so the order of the reader's
// log shows it.
TEST_F(PdfHelpTest, TheToolsWindowsOpenTheirPagesOnceAndCloseTheGuideAtTheEnd)
{
    struct Case {
        const char *mode; // the stand-in's behaviour
        const char *tag;  // how it records an execute
    } cases[] = {{"serve", "execute"}, {"refuse", "refused"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        reader_ = std::make_unique<wt::ScratchFolder>();
        InstallReader(L"11", c.mode);
        wt::ScratchFolder tool;
        for (const wchar_t *file :
             {L"Lintest.exe", L"Telport3.dll", L"Telport3ip.dll", L"Telport3ip", L"操作ガイド.pdf"})
            ASSERT_TRUE(tool.Copy(wt::ExeFolder() + file, file)) << Utf8(file);
        const std::wstring guide = tool.Path() + L"操作ガイド.pdf";
        std::string name; // the guide's name as the reader gets it, taken from the first command
        auto goTo = [&name](int page) {
            return "[DocOpen(\"" + name + "\")][DocGoTo(\"" + name + "\", " + std::to_string(page) + ")]";
        };
        wt::ChildProcess lintest(tool.Path() + L"Lintest.exe", tool.Path());
        ASSERT_TRUE(lintest.Started());
        HWND main = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TMainForm"); }, 20000);
        ASSERT_NE(main, nullptr);
        wt::PumpUntil([] { return false; }, 1500); // the start-up work binds the libraries

        // F1 on the device selection page: the reader starts at page 18, DDE page 17.
        ASSERT_TRUE(wt::PressKey(main, VK_F1));
        ASSERT_TRUE(WaitForExecutes(1, c.tag, 15000)) << "log: " << wt::ReadBytes(reader_->Path() + L"standin.log");
        name = DocOpenName(Tagged(Log(), c.tag)[0]);
        EXPECT_TRUE(NamesFile(name, guide)) << name;
        std::vector<std::string> cmdline = Tagged(Log(), "cmdline");
        ASSERT_EQ(cmdline.size(), 1u);
        const std::string cmdName = GetACP() == 932 ? Utf8(guide) : name; // the log holds UTF-8
        EXPECT_NE(cmdline[0].find(" /a \"page=18\" \"" + cmdName + "\""), std::string::npos) << cmdline[0];

        // The Help menu: the first page, right after the one request of the key.
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(lintest::idmmiGuide, 0), 0);
        ASSERT_TRUE(WaitForExecutes(2, c.tag));
        EXPECT_EQ(Tagged(Log(), c.tag), (std::vector<std::string>{goTo(17), goTo(0)}));

        // F1 in the version dialog: the first page too; Escape closes the dialog.
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(lintest::idmmiVersion, 0), 0);
        HWND dialog = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TVersionInfo"); }, 15000);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(wt::PressKey(dialog, VK_F1));
        ASSERT_TRUE(WaitForExecutes(3, c.tag));
        EXPECT_EQ(Tagged(Log(), c.tag)[2], goTo(0));
        ASSERT_TRUE(wt::PressKey(dialog, VK_ESCAPE));
        EXPECT_TRUE(wt::PumpUntil([dialog] { return !IsWindow(dialog); }, 5000));
        EXPECT_EQ(Tagged(Log(), "cmdline").size(), 1u) << "the running reader is not started again";

        // Closing the tool: the question answered with yes, then DocClose.
        PostMessageW(main, WM_CLOSE, 0, 0);
        HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"#32770"); }, 10000);
        ASSERT_NE(box, nullptr);
        const std::wstring question = wt::MessageBoxText(box);
        PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitForExecutes(4, c.tag)) << "box: " << Utf8(question);
        EXPECT_EQ(Tagged(Log(), c.tag),
                  (std::vector<std::string>{goTo(17), goTo(0), goTo(0), "[DocClose(\"" + name + "\")]"}));
        EXPECT_EQ(lintest.WaitExit(10000), 0u);
        StopReader();
    }
}

// Stands for the main window (its outer size) as the owner of a dialog, and keeps the
// help contexts the dialog asks it for, in order.
class HelpOwner {
public:
    HelpOwner()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HelpRequestOwner";
        RegisterClassW(&wc); // fails harmlessly when already registered
        Asked().clear();
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP | WS_VISIBLE, 150, 60, 485, 520, nullptr,
                               nullptr, wc.hInstance, nullptr);
    }
    ~HelpOwner() { DestroyWindow(hwnd); }
    static std::vector<DWORD> &Asked()
    {
        static std::vector<DWORD> asked;
        return asked;
    }
    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_HELP) {
            Asked().push_back(lintest::HelpRequestContext(reinterpret_cast<const HELPINFO *>(lParam), 16));
            return TRUE;
        }
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
};

// F1 pressed in the detail settings dialog asks its owner (the main window) once for
// the help context 17, which the viewer turns into DDE page 18 and command-line page
// 19. The Escape after it comes later in the input, so a second request of the same
// key press would be recorded before the dialog closes.
TEST_F(PdfHelpTest, F1InTheDetailDialogAsksForItsContext)
{
    HelpOwner owner;
    ASSERT_NE(owner.hwnd, nullptr);
    struct Press {
        DWORD thread;
        static DWORD WINAPI Run(LPVOID p)
        {
            const DWORD tid = static_cast<Press *>(p)->thread;
            HWND dialog =
                wt::WaitForWindow([tid] { return wt::FindThreadWindow(tid, lintest::kSetIPPBXDetailClass); }, 15000);
            if (!dialog)
                return 0;
            wt::PressKey(dialog, VK_F1);
            wt::PressKey(dialog, VK_ESCAPE);
            for (int i = 0; i < 100 && IsWindow(dialog); ++i)
                Sleep(50);
            if (IsWindow(dialog))
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            return 0;
        }
    } press{GetCurrentThreadId()};
    HANDLE thread = CreateThread(nullptr, 0, Press::Run, &press, 0, nullptr);
    lintest::TToolContext ctx(*app_);
    ctx.SettingsFolder = tool_.Path();
    lintest::TDetailRecord record;
    lintest::ShowSetIPPBXDetail(ctx, owner.hwnd, L"模擬 機器", 221, record);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    EXPECT_EQ(HelpOwner::Asked(), std::vector<DWORD>{17});
    EXPECT_EQ(lintest::ContextPage(lintest::HelpRequestContext(17), true, 1), 18);
}

// The port diagnosis dialog asks its owner for help context 19 (guide page 21) on F1
// and on its "ヘルプ" button, once each. Run on a port this PC does not have: the
// dialog says so.
TEST_F(PdfHelpTest, F1AndTheHelpButtonInThePortDiagnosisAskForItsContext)
{
    HelpOwner owner;
    ASSERT_NE(owner.hwnd, nullptr);
    struct Press {
        DWORD thread;
        std::wstring result;
        static DWORD WINAPI Run(LPVOID p)
        {
            auto *press = static_cast<Press *>(p);
            const DWORD tid = press->thread;
            HWND dialog =
                wt::WaitForWindow([tid] { return wt::FindThreadWindow(tid, lintest::kPortDiagnosisClass); }, 15000);
            if (!dialog)
                return 0;
            HWND result = GetDlgItem(dialog, lintest::idDiagResult);
            for (int i = 0; i < 200 && wt::TextOf(result).empty(); ++i)
                Sleep(50);
            press->result = wt::TextOf(result);
            wt::PressKey(dialog, VK_F1);
            wt::ClickWithMouse(GetDlgItem(dialog, lintest::idDiagHelp));
            wt::PressKey(dialog, VK_ESCAPE);
            for (int i = 0; i < 100 && IsWindow(dialog); ++i)
                Sleep(50);
            if (IsWindow(dialog))
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            return 0;
        }
    } press{GetCurrentThreadId(), L""};
    HANDLE thread = CreateThread(nullptr, 0, Press::Run, &press, 0, nullptr);
    lintest::TToolContext ctx(*app_);
    ctx.SettingsFolder = tool_.Path();
    EXPECT_EQ(lintest::ShowPortDiagnosis(ctx, owner.hwnd, 200, L"COM200", {}), 0) << "nothing chosen";
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    EXPECT_EQ(press.result, lintest::DiagPortFailedText(L"COM200", false));
    EXPECT_EQ(HelpOwner::Asked(), (std::vector<DWORD>{19, 19}));
    EXPECT_EQ(lintest::ContextPage(lintest::HelpRequestContext(19), true, 1), 20);
}

} // namespace
