// The guide viewer's decisions against a scripted system that logs every call: the
// reader check, pages per help context, the reader's command line and DDE commands,
// the connection loop and its bound, the statuses and texts, the guide's name on any
// ANSI code page, and the hand-off to the PDF program when no reader is usable.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "pdf_help.h"

using namespace lintest;

namespace {

// The fields are the script, and every call with an effect is appended to the log as text, so a
// whole run compares against one expected vector. Version reads are logged too; the other queries
// are not.
class ScriptedReader : public ReaderSystem {
public:
    // The raw value keeps its padding and CRLF, so the viewer must trim it before using it as a
    // folder.
    bool ReadReaderPath(std::wstring &path) override
    {
        if (!hasKey)
            return false;
        path = registryPath;
        return true;
    }
    // Exact comparison: the trimmed registry path must equal the folder, trailing backslash
    // included.
    bool FolderExists(const std::wstring &path) override { return path == folder; }
    // Only the guide's path exists, and only while guideExists is set.
    bool FileExists(const std::wstring &path) override { return path == guide && guideExists; }
    bool ReadFileVersionMs(const std::wstring &path, uint32_t &ms) override
    {
        log.push_back(L"version " + path);
        if (!hasVersion)
            return false;
        ms = versionMs;
        return true;
    }
    bool IsReaderRunning() override { return running; }
    // Running takes the value of startWorks, so a failed start leaves the reader not running.
    void StartReader(const std::wstring &program, const std::wstring &parameters, const std::wstring &dir) override
    {
        log.push_back(L"start " + program + L" " + parameters + L" in " + dir);
        running = startWorks;
    }
    bool SurvivesAnsi(const std::wstring &text) override
    {
        // Code page 932 carries the guide's name; 1252 carries no Japanese.
        for (wchar_t c : text)
            if (c >= 0x80 && !japaneseCodePage)
                return false;
        return true;
    }
    // An empty result stands for a volume that keeps no short names.
    std::wstring ShortName(const std::wstring &path) override { return path == guide ? shortName : std::wstring(); }
    std::wstring AssociatedProgram(const std::wstring &file) override
    {
        return file == guide ? pdfProgram : std::wstring();
    }
    bool StartProgram(const std::wstring &program, const std::wstring &parameters) override
    {
        log.push_back(L"program " + program + L" " + parameters);
        return handOffWorks;
    }
    bool OpenDocument(const std::wstring &file) override
    {
        log.push_back(L"open " + file);
        return handOffWorks;
    }
    void BeginDde(const std::wstring &service, const std::wstring &topic, bool unicode) override
    {
        log.push_back(L"begin " + service + L"|" + topic + (unicode ? L" unicode" : L""));
    }
    // Attempts are counted; they fail with connectError until the count passes connectAfter. With
    // 3, attempts 1 to 3 fail and the 4th succeeds; with -1 none succeeds.
    bool Connect() override
    {
        ++connects;
        bool ok = connectAfter >= 0 && connects > connectAfter;
        lastError = ok ? 0 : connectError;
        return ok;
    }
    unsigned LastDdeError() override { return lastError; }
    // A failure sets 0x4005, which is the 16389 printed in the status 303 text.
    bool Execute(const std::wstring &command, uint32_t timeoutMs) override
    {
        log.push_back(L"execute " + command + L" " + std::to_wstring(timeoutMs));
        lastError = executeOk ? 0 : 0x4005;
        return executeOk;
    }
    void Disconnect() override { log.push_back(L"disconnect"); }
    void EndDde() override { log.push_back(L"end"); }
    uint32_t TickCount() override { return tick; }
    // The fake clock advances by the pause plus sleepExtra, so the time bound is reached without
    // real waiting.
    void Sleep(uint32_t ms) override
    {
        ++sleeps;
        tick += ms + sleepExtra;
    }
    void ShowWarning(const std::wstring &text) override { log.push_back(L"warning " + text); }
    void ShowError(const std::wstring &text) override { log.push_back(L"error " + text); }

    bool hasKey = true;
    std::wstring registryPath = L" C:\\Reader\\ \r\n";
    std::wstring folder = L"C:\\Reader\\";
    bool hasVersion = true;
    // The major version sits in the high word: 11 << 16 reads as version 11.
    uint32_t versionMs = 11u << 16;
    std::wstring guide = L"C:\\Tool\\操作ガイド.pdf";
    bool guideExists = true;
    bool japaneseCodePage = true;
    std::wstring shortName = L"C:\\Tool\\BB2E~1.PDF";
    std::wstring pdfProgram; // the .pdf association: none
    bool handOffWorks = true;
    bool running = false;
    bool startWorks = true;
    int connectAfter = 0; // connections fail this many times first; -1: always
    unsigned connectError = kDdeNoConvEstablished;
    bool executeOk = true;
    // The tick is unsigned 32-bit, so it can be made to wrap.
    uint32_t tick = 0;
    uint32_t sleepExtra = 0; // time lost per attempt besides the pause
    int connects = 0, sleeps = 0;
    unsigned lastError = 0;
    std::vector<std::wstring> log;
};

// The viewer as the main window sets it up.
void SetUpAsMainWindow(PdfViewer &viewer, ScriptedReader &system)
{
    viewer.CheckReader();
    viewer.SetFileName(system.guide);
    viewer.SetTitle(kGuideTitle);
    viewer.SetPageOffset(1);
    viewer.SetUsePageOffset(true);
}

// With the offset on, positive contexts gain one (16 to 17), 999 ends as page 0, and 0 and
// negative values pass unchanged. The reader's command-line page is the DDE page plus one in every
// case: 17 to 18, 0 to 1, -5 to -4.
TEST(PdfHelpPages, OffsetOnPositiveContextsOnly)
{
    struct Case {
        int32_t help, ddePage, commandLinePage;
    } cases[] = {{16, 17, 18}, {17, 18, 19}, {18, 19, 20}, {kHelpContextPortDiagnosis, 20, 21},
                 {999, 0, 1},  {0, 0, 1},    {-5, -5, -4}, {1, 2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.help);
        int32_t page = ContextPage(HelpRequestContext(c.help), true, 1);
        EXPECT_EQ(page, c.ddePage);
        EXPECT_EQ(ReaderParameters(page, L"g.pdf"),
                  L"/a \"page=" + std::to_wstring(c.commandLinePage) + L"\" \"g.pdf\"");
    }
    // With the offset off, the context is the page as it stands.
    EXPECT_EQ(ContextPage(16, false, 1), 16);
    EXPECT_EQ(ContextPage(-1, true, 1), -1);
}

// Majors 10 and 11 get "R" and the major appended to the service name; 8 and 9 get the plain name.
// The status text shows the second number only for 303.
TEST(PdfHelpTexts, CommandsAndServiceNames)
{
    EXPECT_EQ(DocOpenGoToCommand(L"C:\\T\\操作ガイド.pdf", 18),
              L"[DocOpen(\"C:\\T\\操作ガイド.pdf\")][DocGoTo(\"C:\\T\\操作ガイド.pdf\", 18)]");
    EXPECT_EQ(DocCloseCommand(L"C:\\T\\g.pdf"), L"[DocClose(\"C:\\T\\g.pdf\")]");
    EXPECT_EQ(ReaderServiceName(9), L"acroview");
    EXPECT_EQ(ReaderServiceName(10), L"acroviewR10");
    EXPECT_EQ(ReaderServiceName(11), L"acroviewR11");
    EXPECT_EQ(ReaderServiceName(8), L"acroview");
    EXPECT_EQ(DdeFailedText(303, 16389), L"PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 16389  ");
    EXPECT_EQ(DdeFailedText(302, 7), L"PDFファイルの呼び出しができませんでした  \r\nRC = 302  ");
    EXPECT_EQ(GuideMissingText(kGuideTitle), L"『トリカモ 接続テストツール操作ガイド』が見つかりません  ");
}

// The registry path is trimmed before the folder check, and the low word of the version (3) is
// ignored. Major 9 and up gives status 0. Major 8 gives 102 but keeps a service name. A missing
// key, folder or value gives 101 with no service. No version resource gives status 1 with no text.
TEST(PdfHelpReaderCheck, StatusByRegistryAndVersion)
{
    struct Case {
        const char *name;
        bool hasKey;
        std::wstring path;
        bool hasVersion;
        uint32_t major;
        bool notReady;
        int status;
        std::wstring error;
        std::wstring service;
    } cases[] = {
        {"reader 11", true, L" C:\\Reader\\ ", true, 11, false, 0, L"", L"acroviewR11"},
        {"reader 9", true, L"C:\\Reader\\", true, 9, false, 0, L"", L"acroview"},
        {"reader 8", true, L"C:\\Reader\\", true, 8, true, 102, ReaderTooOldText(), L"acroview"},
        {"no key", false, L"", true, 11, true, 101, ReaderMissingText(), L""},
        {"folder gone", true, L"C:\\Old\\", true, 11, true, 101, ReaderMissingText(), L""},
        {"empty value", true, L"  ", true, 11, true, 101, ReaderMissingText(), L""},
        {"no version resource", true, L"C:\\Reader\\", false, 11, true, 1, L"", L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader system;
        system.hasKey = c.hasKey;
        system.registryPath = c.path;
        system.hasVersion = c.hasVersion;
        system.versionMs = c.major << 16 | 0x0003;
        PdfViewer viewer(system);
        viewer.CheckReader();
        EXPECT_EQ(viewer.FNotReady, c.notReady);
        EXPECT_EQ(viewer.FStatus, c.status);
        EXPECT_EQ(viewer.FErrorText, c.error);
        EXPECT_EQ(viewer.FService, c.service);
    }
}

// There is no PDF association in the default script, so a reader that is too old only warns. The
// request returns false, and closing issues no call at all.
TEST(PdfHelpRequest, NotReadyWarnsAndStartsNothing)
{
    ScriptedReader system;
    system.versionMs = 8u << 16;
    PdfViewer viewer(system);
    SetUpAsMainWindow(viewer, system);
    system.log.clear();
    EXPECT_FALSE(viewer.AppHelp(16));
    ASSERT_EQ(system.log.size(), 1u);
    EXPECT_EQ(system.log[0],
              L"warning インストールされている Adobe Reader には対応していません  \r\nVer.9 以降の Adobe Reader "
              L"をインストールしてください  \r\n\r\nスタートメニューから『トリカモ 接続テストツール』を開き  \r\n"
              L"「操作ガイドの使用について」をご確認ください  ");
    viewer.CloseDocument();
    EXPECT_EQ(system.log.size(), 1u);
}

// Four connects with three sleeps: one pause between each failed attempt and the next. The program
// is the registry folder plus the executable name. This context asks for page 19 on the command
// line and page 18 in DocGoTo, and each command is sent with a 10000 ms timeout.
TEST(PdfHelpRequest, ReaderNotRunningIsStartedThenDriven)
{
    ScriptedReader system;
    system.connectAfter = 3; // the reader needs a moment before it serves
    PdfViewer viewer(system);
    SetUpAsMainWindow(viewer, system);
    system.log.clear();
    EXPECT_TRUE(viewer.AppHelp(kHelpContextIpDetail));
    std::vector<std::wstring> expected = {
        L"start C:\\Reader\\AcroRd32.exe /a \"page=19\" \"C:\\Tool\\操作ガイド.pdf\" in C:\\Reader\\",
        L"begin acroviewR11|Control",
        L"execute [DocOpen(\"C:\\Tool\\操作ガイド.pdf\")][DocGoTo(\"C:\\Tool\\操作ガイド.pdf\", 18)] 10000",
        L"disconnect",
        L"end",
    };
    EXPECT_EQ(system.log, expected);
    EXPECT_EQ(system.connects, 4);
    EXPECT_EQ(system.sleeps, 3);
    EXPECT_EQ(viewer.FStatus, 0);

    // Running now: the next request does not start it again; the Help menu's page 0.
    system.log.clear();
    EXPECT_TRUE(viewer.AppHelp(kHelpContextGuideStart));
    ASSERT_EQ(system.log.size(), 4u);
    EXPECT_EQ(system.log[1],
              L"execute [DocOpen(\"C:\\Tool\\操作ガイド.pdf\")][DocGoTo(\"C:\\Tool\\操作ガイド.pdf\", 0)] 10000");

    // Closing while the reader runs sends DocClose over a conversation of its own.
    system.log.clear();
    viewer.CloseDocument();
    expected = {L"begin acroviewR11|Control", L"execute [DocClose(\"C:\\Tool\\操作ガイド.pdf\")] 10000", L"disconnect",
                L"end"};
    EXPECT_EQ(system.log, expected);
}

// A missing guide gives 201 with no connect. A refused conversation gives 301 after one attempt,
// with no retry. No answer gives 302, with retries bounded by time. A refused command gives 303
// with the last DDE error appended. Each request returns true even when it fails.
TEST(PdfHelpRequest, FailuresEndWithTheirStatus)
{
    struct Case {
        const char *name;
        bool guideExists;
        int connectAfter;
        unsigned connectError;
        bool executeOk;
        int status;
        std::wstring error;
        int maxConnects;
    } cases[] = {
        {"guide missing", false, 0, 0, true, 201, L"『トリカモ 接続テストツール操作ガイド』が見つかりません  ", 0},
        {"refused conversation", true, -1, 0x4009, true, 301,
         L"PDFファイルの呼び出しができませんでした  \r\nRC = 301  ", 1},
        {"never answers", true, -1, kDdeNoConvEstablished, true, 302,
         L"PDFファイルの呼び出しができませんでした  \r\nRC = 302  ", 22},
        {"command refused", true, 0, 0, false, 303,
         L"PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 16389  ", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader system;
        system.guideExists = c.guideExists;
        system.connectAfter = c.connectAfter;
        system.connectError = c.connectError;
        system.executeOk = c.executeOk;
        system.running = true;
        PdfViewer viewer(system);
        SetUpAsMainWindow(viewer, system);
        // The guide is made present again after setup, yet status 201 is still expected: existence
        // is settled during setup.
        system.guideExists = true; // a guide that appears later stays missing for the run
        system.log.clear();
        EXPECT_TRUE(viewer.AppHelp(kHelpContextSelectPage));
        EXPECT_EQ(viewer.FStatus, c.status);
        EXPECT_EQ(viewer.FErrorText, c.error);
        EXPECT_LE(system.connects, c.maxConnects);
        // rfind at position 0 tests whether the first log entry starts with "error ".
        bool shown = !system.log.empty() && system.log[0].rfind(L"error ", 0) == 0;
        EXPECT_EQ(shown, c.status == 201) << "only the missing guide is shown to the user";
        // The viewer stays ready: a later request runs the road again.
        EXPECT_FALSE(viewer.FNotReady);
    }
}

// The clock starts 4096 ms before the 32-bit counter wraps to zero, so the ten-second bound must
// be measured across the wrap.
TEST(PdfHelpRequest, BoundIsTenSecondsOfAttempts)
{
    ScriptedReader system;
    system.connectAfter = -1;
    system.running = true;
    system.tick = 0xFFFFF000u; // the counter wraps during the attempts
    system.sleepExtra = 20;
    PdfViewer viewer(system);
    SetUpAsMainWindow(viewer, system);
    viewer.AppHelp(kHelpContextCallTestPage);
    EXPECT_EQ(viewer.FStatus, 302);
    // 520 ms per attempt: the 20th attempt is at 9880 ms, the 21st at 10400 ms ends it.
    EXPECT_EQ(system.connects, 21);
    EXPECT_EQ(system.sleeps, 20);
    EXPECT_EQ(system.log.back(), L"end");
}

// A reader that is not running gets no close at all. A running one that does not answer gets one
// connect attempt, then only begin and end: there are no retries and no DocClose.
TEST(PdfHelpClose, NothingWhenTheReaderDoesNotRun)
{
    ScriptedReader system;
    PdfViewer viewer(system);
    SetUpAsMainWindow(viewer, system);
    system.log.clear();
    viewer.CloseDocument();
    EXPECT_TRUE(system.log.empty());
    // A reader that does not answer at the end is left alone.
    system.running = true;
    system.connectAfter = -1;
    viewer.CloseDocument();
    std::vector<std::wstring> expected = {L"begin acroviewR11|Control", L"end"};
    EXPECT_EQ(system.log, expected);
    EXPECT_EQ(system.connects, 1);
}

// On a Windows whose ANSI code page cannot carry the guide's Japanese name, the reader
// gets the short 8.3 name everywhere (command line, DocOpen/DocGoTo, DocClose); where
// the volume keeps no short names the conversation runs in Unicode with the full name.
TEST(PdfHelpGuideName, ReaderGetsANameTheCodePageCarries)
{
    struct Case {
        const char *name;
        bool japaneseCodePage;
        std::wstring shortName;
        std::wstring expectedName;
        bool unicode;
    } cases[] = {
        {"code page 932: the full name", true, L"C:\\Tool\\BB2E~1.PDF", L"C:\\Tool\\操作ガイド.pdf", false},
        {"code page 1252: the short name", false, L"C:\\Tool\\BB2E~1.PDF", L"C:\\Tool\\BB2E~1.PDF", false},
        {"no short names: Unicode", false, L"", L"C:\\Tool\\操作ガイド.pdf", true},
        {"short name not carried either: Unicode", false, L"C:\\Tool\\操作~1.PDF", L"C:\\Tool\\操作ガイド.pdf",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader system;
        system.japaneseCodePage = c.japaneseCodePage;
        system.shortName = c.shortName;
        PdfViewer viewer(system);
        SetUpAsMainWindow(viewer, system);
        system.log.clear();
        EXPECT_TRUE(viewer.AppHelp(kHelpContextCallTestPage));
        // The begin line gains " unicode" exactly when the conversation runs in Unicode.
        const std::wstring begin = std::wstring(L"begin acroviewR11|Control") + (c.unicode ? L" unicode" : L"");
        // The start, DocOpen/DocGoTo and DocClose commands all carry the same name, whichever form
        // was chosen.
        std::vector<std::wstring> expected = {
            L"start C:\\Reader\\AcroRd32.exe /a \"page=20\" \"" + c.expectedName + L"\" in C:\\Reader\\",
            begin,
            L"execute [DocOpen(\"" + c.expectedName + L"\")][DocGoTo(\"" + c.expectedName + L"\", 19)] 10000",
            L"disconnect",
            L"end",
        };
        EXPECT_EQ(system.log, expected);
        EXPECT_EQ(viewer.FFileName, L"C:\\Tool\\操作ガイド.pdf") << "the viewer keeps the full name";
        system.log.clear();
        viewer.CloseDocument();
        expected = {begin, L"execute [DocClose(\"" + c.expectedName + L"\")] 10000", L"disconnect", L"end"};
        EXPECT_EQ(system.log, expected);
    }
}

// No usable reader (missing, too old, version unreadable): the guide goes to the
// program Windows opens PDF files with, a browser with the page in the file URL, any
// other program with the file; the warning only when that fails too.
TEST(PdfHelpRequest, WithoutReaderThePdfProgramOpensTheGuide)
{
    const std::wstring edge = L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
    const std::wstring url = L"file:///C:/Tool/%E6%93%8D%E4%BD%9C%E3%82%AC%E3%82%A4%E3%83%89.pdf#page=";
    const std::wstring advice =
        L"\r\n\r\nスタートメニューから『トリカモ 接続テストツール』を開き  \r\n「操作ガイドの使用について」をご確認ください  ";
    struct Case {
        const char *name;
        bool hasKey;
        uint32_t versionMs;
        bool hasVersion;
        bool japaneseCodePage;
        std::wstring program;
        bool handOffWorks;
        int32_t context;
        bool handled;
        std::wstring expected;
    } cases[] = {
        {"no reader, Edge, first page", false, 0, true, true, edge, true, kHelpContextSelectPage, true,
         L"program " + edge + L" " + url + L"18"},
        {"no reader, Firefox, Help menu", false, 0, true, true, L"C:\\Mozilla Firefox\\FIREFOX.EXE", true,
         kHelpContextGuideStart, true, L"program C:\\Mozilla Firefox\\FIREFOX.EXE " + url + L"1"},
        {"reader 8, Edge, detail dialog", true, 8u << 16, true, true, edge, true, kHelpContextIpDetail, true,
         L"program " + edge + L" " + url + L"19"},
        {"unreadable version, other PDF program", true, 0, false, true, L"C:\\PDF\\PdfView.exe", true,
         kHelpContextCallTestPage, true, L"open C:\\Tool\\操作ガイド.pdf"},
        {"other PDF program on code page 1252: the short name", false, 0, true, false, L"C:\\PDF\\PdfView.exe",
         true, kHelpContextCallTestPage, true, L"open C:\\Tool\\BB2E~1.PDF"},
        {"no association", false, 0, true, true, L"", true, kHelpContextSelectPage, false,
         L"warning Adobe Reader がインストールされていません  " + advice},
        {"reader 8, the program does not start", true, 8u << 16, true, true, edge, false, kHelpContextSelectPage, false,
         L"warning インストールされている Adobe Reader には対応していません  \r\nVer.9 以降の Adobe Reader "
         L"をインストールしてください  " + advice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader system;
        system.hasKey = c.hasKey;
        system.versionMs = c.versionMs;
        system.hasVersion = c.hasVersion;
        system.japaneseCodePage = c.japaneseCodePage;
        system.pdfProgram = c.program;
        system.handOffWorks = c.handOffWorks;
        PdfViewer viewer(system);
        SetUpAsMainWindow(viewer, system);
        ASSERT_TRUE(viewer.FNotReady);
        const int status = viewer.FStatus;
        system.log.clear();
        EXPECT_EQ(viewer.AppHelp(c.context), c.handled);
        std::vector<std::wstring> expected = {c.expected};
        // When a failed hand-off was tried, its program line comes before the warning. Those cases
        // use the select-page context, hence page 18.
        if (!c.handled && c.program.size())
            expected.insert(expected.begin(), L"program " + c.program + L" " + url + L"18");
        EXPECT_EQ(system.log, expected);
        // A hand-off never changes the status the reader check left, and it never opens a DDE
        // conversation.
        EXPECT_EQ(viewer.FStatus, status) << "the reader's status stays";
        EXPECT_EQ(system.connects, 0) << "no DDE without a reader";
        system.log.clear();
        viewer.CloseDocument();
        EXPECT_TRUE(system.log.empty());
    }
}

// Without a reader, a missing guide is shown as an error and no program is started; the request
// still counts as handled.
TEST(PdfHelpRequest, WithoutReaderAMissingGuideIsReported)
{
    ScriptedReader system;
    system.hasKey = false;
    system.pdfProgram = L"C:\\Edge\\msedge.exe";
    system.guideExists = false;
    PdfViewer viewer(system);
    SetUpAsMainWindow(viewer, system);
    system.log.clear();
    EXPECT_TRUE(viewer.AppHelp(kHelpContextSelectPage));
    EXPECT_EQ(system.log, std::vector<std::wstring>{L"error 『トリカモ 接続テストツール操作ガイド』が見つかりません  "});
}

// Only the last path component decides whether a program is a browser, compared without case. A
// folder named like a browser, or an extra extension after the name, does not count.
TEST(PdfHelpHandOff, BrowsersAndFileUrls)
{
    struct Program {
        const wchar_t *path;
        bool browser;
    } programs[] = {
        {L"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", true},
        {L"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE", true},
        {L"C:\\windows\\system32\\winebrowser.exe", true},
        {L"msedge.exe", true},
        {L"C:\\Reader\\AcroRd32.exe", false},
        {L"C:\\msedge.exe\\PdfView.exe", false},
        {L"C:\\Tools\\msedge.exe.bak", false},
    };
    for (const Program &p : programs)
        EXPECT_EQ(IsBrowserProgram(p.path), p.browser) << std::string(p.path, p.path + wcslen(p.path));

    struct Url {
        const wchar_t *path;
        int32_t page;
        const wchar_t *url;
    } urls[] = {
        {L"C:\\Program Files (x86)\\Kovato\\Lintest\\操作ガイド.pdf", 20,
         L"file:///C:/Program%20Files%20%28x86%29/Kovato/Lintest/"
         L"%E6%93%8D%E4%BD%9C%E3%82%AC%E3%82%A4%E3%83%89.pdf#page=20"},
        {L"D:\\a#b%c\\x_y-z~.pdf", 1, L"file:///D:/a%23b%25c/x_y-z~.pdf#page=1"},
        {L"C:\\\U0001F4D8\\é.pdf", 3, L"file:///C:/%F0%9F%93%98/%C3%A9.pdf#page=3"},
    };
    for (const Url &u : urls)
        EXPECT_EQ(GuideFileUrl(u.path, u.page), u.url);
}

} // namespace
