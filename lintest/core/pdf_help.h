// The operation guide viewer's decisions: which reader is usable, which page a help
// context opens, the reader's command line and DDE commands, the connection attempts
// with their time bound, and the status each request ends with; without a usable
// reader, the hand-off of the guide to the program that opens PDF files. The system
// calls it needs (registry, files, processes, DDE, clock, message boxes, the file
// association) sit behind ReaderSystem, which the Win32 layer supplies.
#ifndef LINTEST_PDF_HELP_H
#define LINTEST_PDF_HELP_H

#include <cstdint>
#include <string>

#include "help_contexts.h"

namespace lintest {

// The guide beside the program and its title in the missing-file message.
extern const wchar_t kGuideFileName[];   // "操作ガイド.pdf"
extern const wchar_t kGuideTitle[];      // "トリカモ 接続テストツール操作ガイド"
extern const wchar_t kReaderExeName[];   // "AcroRd32.exe"
extern const wchar_t kReaderAppPathsKey[];
extern const wchar_t kReaderTopic[];     // "Control"

// DDEML's "no conversation established" error: the reader is not (yet) serving.
constexpr unsigned kDdeNoConvEstablished = 0x400A;
constexpr uint32_t kDdeTimeoutMs = 10000;
constexpr uint32_t kConnectBoundMs = 10000;
constexpr uint32_t kConnectPauseMs = 500;

// The context a help request turns into (999 is the guide's first page).
int32_t HelpRequestContext(int32_t helpContext);
// The DDE page (counted from 0) for a context: the offset is added to positive ones.
int32_t ContextPage(int32_t context, bool usePageOffset, int32_t pageOffset);

// "acroview" for version 9, "acroviewR<major>" for 10 and later.
std::wstring ReaderServiceName(uint32_t readerMajor);
// /a "page=<page+1>" "<file>"
std::wstring ReaderParameters(int32_t page, const std::wstring &guideFile);
// [DocOpen("<file>")][DocGoTo("<file>", <page>)]
std::wstring DocOpenGoToCommand(const std::wstring &guideFile, int32_t page);
// [DocClose("<file>")]
std::wstring DocCloseCommand(const std::wstring &guideFile);

// The guide's name as the reader gets it (command line and DDE commands). The reader's
// DDE is ANSI: a name that the ANSI code page cannot carry (the Japanese file name on
// a Windows whose code page is not 932) is replaced by the file's short 8.3 name, and
// only when the volume has none either does the conversation run in Unicode.
struct ReaderGuideName {
    std::wstring Name;
    bool Unicode = false;
};
// survives: whether a text comes through the ANSI code page unchanged.
template <typename Survives>
ReaderGuideName ChooseReaderGuideName(const std::wstring &full, const std::wstring &shortName, Survives survives)
{
    if (survives(full))
        return {full, false};
    if (!shortName.empty() && survives(shortName))
        return {shortName, false};
    return {full, true};
}

// Programs that show a PDF file themselves and take the page as the open parameter
// "#page=N" of a file URL: the browsers (compared by the program's file name).
bool IsBrowserProgram(const std::wstring &program);
// file:///C:/folder/name.pdf#page=N: the path with forward slashes, every byte of its
// UTF-8 form outside the unreserved characters percent-encoded; page counted from 1.
std::wstring GuideFileUrl(const std::wstring &path, int32_t page);

// Texts of the viewer's states.
std::wstring ReaderMissingText();                  // 101
std::wstring ReaderTooOldText();                   // 102
std::wstring GuideMissingText(const std::wstring &title); // 201
std::wstring DdeFailedText(int status, unsigned ddeError); // 301, 302, 303 (303 adds the error)
// The warning a help request shows while no reader is usable.
std::wstring NotReadyWarningText(const std::wstring &errorText);

class ReaderSystem {
public:
    virtual ~ReaderSystem() = default;
    // The reader's App Paths "Path" value; false when the key or the value is missing.
    virtual bool ReadReaderPath(std::wstring &path) = 0;
    virtual bool FolderExists(const std::wstring &path) = 0;
    virtual bool FileExists(const std::wstring &path) = 0;
    // The most significant word of the file's fixed version; false without one.
    virtual bool ReadFileVersionMs(const std::wstring &path, uint32_t &ms) = 0;
    virtual bool IsReaderRunning() = 0;
    // Starts the program with the parameters in the folder; no waiting, no report.
    virtual void StartReader(const std::wstring &program, const std::wstring &parameters,
                             const std::wstring &folder) = 0;
    // Whether the text converts to the ANSI code page and back unchanged.
    virtual bool SurvivesAnsi(const std::wstring &text) = 0;
    // The file's short 8.3 name; empty when the volume keeps none.
    virtual std::wstring ShortName(const std::wstring &path) = 0;
    // The program the system opens the file with (its association); empty when none.
    virtual std::wstring AssociatedProgram(const std::wstring &file) = 0;
    // Starts the program with the parameters; false when it could not be started.
    virtual bool StartProgram(const std::wstring &program, const std::wstring &parameters) = 0;
    // Opens the file with its associated program (no dialog); false when that fails.
    virtual bool OpenDocument(const std::wstring &file) = 0;
    // DDE: the service and topic names live from BeginDde to EndDde; a Unicode
    // conversation when unicode is true, else the reader's ANSI one.
    virtual void BeginDde(const std::wstring &service, const std::wstring &topic, bool unicode) = 0;
    virtual bool Connect() = 0;
    virtual unsigned LastDdeError() = 0;
    virtual bool Execute(const std::wstring &command, uint32_t timeoutMs) = 0;
    virtual void Disconnect() = 0;
    virtual void EndDde() = 0;
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Message boxes with the tool's caption: the warning over the main window, the
    // error centred on the application window.
    virtual void ShowWarning(const std::wstring &text) = 0;
    virtual void ShowError(const std::wstring &text) = 0;
};

// The viewer's state and its roads; the Win32 TPDFHelp owns one.
class PdfViewer {
public:
    explicit PdfViewer(ReaderSystem &system) : System(system) {}

    void CheckReader();
    // Stores the name only when the file exists now.
    void SetFileName(const std::wstring &name);
    void SetTitle(const std::wstring &title) { FTitle = title; }
    void SetPageOffset(int32_t offset) { FPageOffset = offset; }
    void SetUsePageOffset(bool use) { FUsePageOffset = use; }

    // The application's help hook. Without a usable reader the guide goes to the
    // program that opens PDF files; false when that fails too (warning shown).
    bool AppHelp(int32_t helpContext);
    void ShowContext(int32_t context);
    void ShowPage(int32_t page);
    void CloseDocument();

    std::wstring FReaderPath;
    uint32_t FReaderVersion = 0;
    bool FNotReady = true;
    int FStatus = 1;
    std::wstring FErrorText;
    std::wstring FFileName;
    std::wstring FTitle;
    std::wstring FService;
    bool FUsePageOffset = false;
    int32_t FPageOffset = 0;

private:
    bool CheckReaderVersion();
    ReaderGuideName GuideNameForReader();
    bool OpenWithPdfProgram(int32_t page);
    ReaderSystem &System;
};

} // namespace lintest

#endif
