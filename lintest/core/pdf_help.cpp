#include "pdf_help.h"

#include "texts.h"

namespace lintest {

const wchar_t kGuideFileName[] = L"操作ガイド.pdf";
const wchar_t kGuideTitle[] = L"トリカモ 接続テストツール操作ガイド";
const wchar_t kReaderExeName[] = L"AcroRd32.exe";
const wchar_t kReaderAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe";
const wchar_t kReaderTopic[] = L"Control";

namespace {

const wchar_t kDdeFailedHead[] = L"PDFファイルの呼び出しができませんでした  \r\nRC = ";

std::wstring Trimmed(const std::wstring &s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= L' ')
        ++b;
    while (e > b && s[e - 1] <= L' ')
        --e;
    return s.substr(b, e - b);
}

} // namespace

int32_t HelpRequestContext(int32_t helpContext) { return helpContext == kHelpContextGuideStart ? 0 : helpContext; }

int32_t ContextPage(int32_t context, bool usePageOffset, int32_t pageOffset)
{
    return usePageOffset && context > 0 ? context + pageOffset : context;
}

std::wstring ReaderServiceName(uint32_t readerMajor)
{
    std::wstring service = L"acroview";
    if (readerMajor > 9)
        service += L"R" + std::to_wstring(readerMajor);
    return service;
}

std::wstring ReaderParameters(int32_t page, const std::wstring &guideFile)
{
    return L"/a \"page=" + std::to_wstring(static_cast<int64_t>(page) + 1) + L"\" \"" + guideFile + L"\"";
}

std::wstring DocOpenGoToCommand(const std::wstring &guideFile, int32_t page)
{
    return L"[DocOpen(\"" + guideFile + L"\")][DocGoTo(\"" + guideFile + L"\", " + std::to_wstring(page) + L")]";
}

std::wstring DocCloseCommand(const std::wstring &guideFile) { return L"[DocClose(\"" + guideFile + L"\")]"; }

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
    if (System.ReadReaderPath(path))
        FReaderPath = Trimmed(path);
    if (FReaderPath.empty() || !System.FolderExists(FReaderPath)) {
        FStatus = 101;
        FErrorText = ReaderMissingText();
        return;
    }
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
    FReaderVersion = ms >> 16;
    FService = ReaderServiceName(FReaderVersion);
    if (FReaderVersion >= 9)
        return true;
    FStatus = 102;
    FErrorText = ReaderTooOldText();
    return false;
}

void PdfViewer::SetFileName(const std::wstring &name) { FFileName = System.FileExists(name) ? name : std::wstring(); }

bool PdfViewer::AppHelp(int32_t helpContext)
{
    if (FNotReady) {
        System.ShowWarning(NotReadyWarningText(FErrorText));
        return false;
    }
    ShowContext(HelpRequestContext(helpContext));
    return true;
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
    if (!System.IsReaderRunning())
        System.StartReader(FReaderPath + kReaderExeName, ReaderParameters(page, FFileName), FReaderPath);

    System.BeginDde(FService, kReaderTopic);
    const uint32_t start = System.TickCount();
    for (;;) {
        if (System.Connect()) {
            bool done = System.Execute(DocOpenGoToCommand(FFileName, page), kDdeTimeoutMs);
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
    System.EndDde();
}

void PdfViewer::CloseDocument()
{
    if (FNotReady || !System.IsReaderRunning())
        return;
    System.BeginDde(FService, kReaderTopic);
    if (System.Connect()) {
        System.Execute(DocCloseCommand(FFileName), kDdeTimeoutMs);
        System.Disconnect();
    }
    System.EndDde();
}

} // namespace lintest
