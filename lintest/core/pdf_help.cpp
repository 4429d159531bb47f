/*
 * Opens the operation guide PDF at a page for a help request. It uses the installed reader over
 * DDE, or, while FNotReady is set, whatever program the system associates with the file.
 * CheckReader fills the reader path, major version and DDE service name, and it clears FNotReady
 * only when the reader folder exists and the version is 9 or later. SetFileName fixes the guide
 * path used by later calls. ShowPage starts the reader if none runs, retries the DDE connect until
 * it succeeds, fails another way or runs out of time, and records a status code with its text in
 * FStatus and FErrorText.
 */
#include "pdf_help.h"

#include "sjis.h"
#include "texts.h"

namespace lintest {

const wchar_t kGuideFileName[] = L"操作ガイド.pdf";
const wchar_t kGuideTitle[] = L"トリカモ 接続テストツール操作ガイド";
const wchar_t kReaderExeName[] = L"AcroRd32.exe";
const wchar_t kReaderAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe";
const wchar_t kReaderTopic[] = L"Control";

namespace {

const wchar_t kDdeFailedHead[] = L"PDFファイルの呼び出しができませんでした  \r\nRC = ";

} // namespace

// The guide start context maps to 0, so ContextPage adds no offset to it.
int32_t HelpRequestContext(int32_t helpContext) { return helpContext == kHelpContextGuideStart ? 0 : helpContext; }

int32_t ContextPage(int32_t context, bool usePageOffset, int32_t pageOffset)
{
    // Only positive contexts are shifted: with offset 2, context 5 gives page 7, and 0 stays 0.
    return usePageOffset && context > 0 ? context + pageOffset : context;
}

std::wstring ReaderServiceName(uint32_t readerMajor)
{
    std::wstring service = L"acroview";
    // Versions up to 9 use the bare service name; from 10 on the major number is appended, so 11
    // gives acroviewR11.
    if (readerMajor > 9)
        service += L"R" + std::to_wstring(readerMajor);
    return service;
}

std::wstring ReaderParameters(int32_t page, const std::wstring &guideFile)
{
    // The command-line page is one higher than the DDE page: page 4 becomes "page=5". The 64-bit
    // cast keeps the +1 from overflowing.
    return L"/a \"page=" + std::to_wstring(static_cast<int64_t>(page) + 1) + L"\" \"" + guideFile + L"\"";
}

std::wstring DocOpenGoToCommand(const std::wstring &guideFile, int32_t page)
{
    return L"[DocOpen(\"" + guideFile + L"\")][DocGoTo(\"" + guideFile + L"\", " + std::to_wstring(page) + L")]";
}

std::wstring DocCloseCommand(const std::wstring &guideFile) { return L"[DocClose(\"" + guideFile + L"\")]"; }

bool IsBrowserProgram(const std::wstring &program)
{
    static const wchar_t *const browsers[] = {L"msedge.exe",  L"chrome.exe",   L"firefox.exe", L"brave.exe",
                                              L"opera.exe",   L"vivaldi.exe",  L"iexplore.exe",
                                              L"winebrowser.exe"};
    // Only the name after the last slash or backslash is compared, lowercased in ASCII, so neither
    // folder nor letter case matters.
    const std::size_t slash = program.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? program : program.substr(slash + 1);
    for (wchar_t &c : name)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    for (const wchar_t *browser : browsers)
        if (name == browser)
            return true;
    return false;
}

std::wstring GuideFileUrl(const std::wstring &path, int32_t page)
{
    static const char hex[] = "0123456789ABCDEF";
    std::wstring url = L"file:///";
    auto byte = [&](unsigned b) {
        // Kept bytes are ASCII letters, digits and - . _ ~ : /. Every other byte becomes %XX with
        // uppercase hex.
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                          b == '-' || b == '.' || b == '_' || b == '~' || b == ':' || b == '/';
        if (keep) {
            url += static_cast<wchar_t>(b);
        } else {
            url += L'%';
            url += static_cast<wchar_t>(hex[b >> 4]);
            url += static_cast<wchar_t>(hex[b & 15]);
        }
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(path[i]);
        if (c == L'\\')
            c = L'/';
        // UTF-16 surrogate pairs (wchar_t is 16 bits on Windows).
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < path.size()) {
            // A high surrogate without a following low one is not joined; it is encoded on its own
            // as three bytes.
            const uint32_t low = static_cast<uint32_t>(path[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Each code point is written as UTF-8, and each byte then goes through the keep-or-escape
        // test: U+3042 gives %E3%81%82.
        if (c < 0x80) {
            byte(c);
        } else if (c < 0x800) {
            byte(0xC0 | (c >> 6));
            byte(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            byte(0xE0 | (c >> 12));
            byte(0x80 | ((c >> 6) & 0x3F));
            byte(0x80 | (c & 0x3F));
        } else {
            byte(0xF0 | (c >> 18));
            byte(0x80 | ((c >> 12) & 0x3F));
            byte(0x80 | ((c >> 6) & 0x3F));
            byte(0x80 | (c & 0x3F));
        }
    }
    // The page fragment is appended after the encoded path without escaping.
    return url + L"#page=" + std::to_wstring(page);
}

std::wstring ReaderMissingText() { return L"Adobe Reader がインストールされていません  "; }

std::wstring ReaderTooOldText()
{
    return std::wstring(L"インストールされている Adobe Reader には対応していません  \r\nVer.") + L"9" +
           L" 以降の Adobe Reader をインストールしてください  ";
}

std::wstring GuideMissingText(const std::wstring &title) { return L"『" + title + L"』が見つかりません  "; }

std::wstring DdeFailedText(int status, unsigned ddeError)
{
    std::wstring text = kDdeFailedHead + std::to_wstring(status);
    // Only the execute failure, 303, carries the DDE error number: 303 with error 5 gives "...RC =
    // 303 / 5  ".
    if (status == 303)
        text += L" / " + std::to_wstring(ddeError);
    return text + L"  ";
}

std::wstring NotReadyWarningText(const std::wstring &errorText)
{
    return errorText + L"\r\n\r\n" + L"スタートメニューから『" + kToolCaption + L"』を開き  " + L"\r\n" +
           L"「操作ガイドの使用について」をご確認ください  ";
}

void PdfViewer::CheckReader()
{
    std::wstring path;
    // When ReadReaderPath fails, FReaderPath keeps whatever it held before.
    if (System.ReadReaderPath(path))
        FReaderPath = sjis_ini::TrimBlanks(path);
    if (FReaderPath.empty() || !System.FolderExists(FReaderPath)) {
        // Status 101 means no reader folder; FNotReady is left as it is.
        FStatus = 101;
        FErrorText = ReaderMissingText();
        return;
    }
    // If the file version cannot be read, FStatus, FErrorText and FNotReady all stay as they were.
    if (CheckReaderVersion()) {
        FNotReady = false;
        FStatus = 0;
    }
}

bool PdfViewer::CheckReaderVersion()
{
    uint32_t ms = 0;
    if (!System.ReadFileVersionMs(FReaderPath + kReaderExeName, ms))
        return false;
    // The high word of the most significant part is the major version: 0x000B0000 gives 11.
    FReaderVersion = ms >> 16;
    FService = ReaderServiceName(FReaderVersion);
    // The service name is set before this test, even for a reader that is too old.
    if (FReaderVersion >= 9)
        return true;
    FStatus = 102;
    FErrorText = ReaderTooOldText();
    return false;
}

// A missing file empties the name, which later calls treat as a missing guide.
void PdfViewer::SetFileName(const std::wstring &name) { FFileName = System.FileExists(name) ? name : std::wstring(); }

bool PdfViewer::AppHelp(int32_t helpContext)
{
    const int32_t context = HelpRequestContext(helpContext);
    if (FNotReady) {
        // The page is computed here, and OpenWithPdfProgram adds one more for the browser URL.
        if (OpenWithPdfProgram(ContextPage(context, FUsePageOffset, FPageOffset)))
            return true;
        System.ShowWarning(NotReadyWarningText(FErrorText));
        return false;
    }
    ShowContext(context);
    return true;
}

// Without a usable reader: a browser gets the file URL with the page, any other PDF
// program the file itself (page options differ from program to program). The status
// of the missing reader stays, so the warning can still tell why when this fails.
bool PdfViewer::OpenWithPdfProgram(int32_t page)
{
    if (FFileName.empty() || !System.FileExists(FFileName)) {
        System.ShowError(GuideMissingText(FTitle));
        // Returns true after showing its own error, so AppHelp does not add the not-ready warning
        // on top.
        return true;
    }
    const std::wstring program = System.AssociatedProgram(FFileName);
    // With no associated program this returns false, so AppHelp shows the warning built from the
    // reader status text.
    if (program.empty())
        return false;
    if (IsBrowserProgram(program))
        return System.StartProgram(program, GuideFileUrl(FFileName, page + 1));
    return System.OpenDocument(GuideNameForReader().Name);
}

ReaderGuideName PdfViewer::GuideNameForReader()
{
    // The short name is only asked for when the full one does not get through.
    if (System.SurvivesAnsi(FFileName))
        return {FFileName, false};
    // When the full name fails the ANSI test, ChooseReaderGuideName decides with the same test and
    // the short name. Its Unicode flag is passed to BeginDde.
    return ChooseReaderGuideName(FFileName, System.ShortName(FFileName),
                                 [this](const std::wstring &text) { return System.SurvivesAnsi(text); });
}

void PdfViewer::ShowContext(int32_t context) { ShowPage(ContextPage(context, FUsePageOffset, FPageOffset)); }

void PdfViewer::ShowPage(int32_t page)
{
    if (FFileName.empty() || !System.FileExists(FFileName)) {
        FStatus = 201;
        FErrorText = GuideMissingText(FTitle);
        System.ShowError(FErrorText);
        return;
    }
    const ReaderGuideName guide = GuideNameForReader();
    // The reader is started only when none is running; in both cases the DDE commands below then
    // open the document and go to the page.
    if (!System.IsReaderRunning())
        System.StartReader(FReaderPath + kReaderExeName, ReaderParameters(page, guide.Name), FReaderPath);

    System.BeginDde(FService, kReaderTopic, guide.Unicode);
    const uint32_t start = System.TickCount();
    for (;;) {
        // The connect is retried only while the failure is kDdeNoConvEstablished, pausing between
        // tries. Any other DDE error ends the loop with 301, and the time bound ends it with 302.
        if (System.Connect()) {
            bool done = System.Execute(DocOpenGoToCommand(guide.Name, page), kDdeTimeoutMs);
            // The execute error is read before Disconnect, so what Disconnect does cannot take its
            // place.
            unsigned error = done ? 0 : System.LastDdeError();
            System.Disconnect();
            if (done) {
                FStatus = 0;
            } else {
                FStatus = 303;
                FErrorText = DdeFailedText(303, error);
            }
            break;
        }
        if (System.LastDdeError() != kDdeNoConvEstablished) {
            FStatus = 301;
            FErrorText = DdeFailedText(301, 0);
            break;
        }
        // Unsigned difference: a wrap of the tick counter does no harm.
        if (static_cast<uint32_t>(System.TickCount() - start) > kConnectBoundMs) {
            FStatus = 302;
            FErrorText = DdeFailedText(302, 0);
            break;
        }
        System.Sleep(kConnectPauseMs);
    }
    // EndDde runs after every way out of the loop, on success or failure.
    System.EndDde();
}

void PdfViewer::CloseDocument()
{
    // Nothing is closed while FNotReady is set or no reader runs. The close command then uses the
    // same guide name as ShowPage, so it names the same document.
    if (FNotReady || !System.IsReaderRunning())
        return;
    const ReaderGuideName guide = GuideNameForReader();
    System.BeginDde(FService, kReaderTopic, guide.Unicode);
    if (System.Connect()) {
        System.Execute(DocCloseCommand(guide.Name), kDdeTimeoutMs);
        System.Disconnect();
    }
    System.EndDde();
}

} // namespace lintest
