// TPDFHelp: the operation guide viewer. Every help request of the tool becomes a page
// of "操作ガイド.pdf" shown in Adobe Reader, found through the registry, started with
// the page on its command line when it does not run, and driven through its DDE
// interface (DocOpen, DocGoTo, DocClose). Without a usable reader the guide goes to
// the program associated with PDF files. The decisions live in PdfViewer (portable
// core); this class supplies the system calls. Main thread only.
#ifndef LINTEST_PDF_HELP_WIN_H
#define LINTEST_PDF_HELP_WIN_H

#include <windows.h>
#include <ddeml.h>

#include <string>

#include "pdf_help.h"

namespace lintest {

class TApplication;

class TPDFHelp : private ReaderSystem {
public:
    // Creates the viewer and its DDE client instance (0 when that fails). mainWindow
    // owns the not-ready warning; the missing-guide error is centred on the
    // application window.
    TPDFHelp(TApplication &app, HWND mainWindow);
    ~TPDFHelp() override;
    TPDFHelp(const TPDFHelp &) = delete;
    TPDFHelp &operator=(const TPDFHelp &) = delete;

    // The main window's set-up: reader check, the guide in toolFolder, its title, the
    // page offset 1 for the contexts.
    void SetUp(const std::wstring &toolFolder);

    // The application's help hook: every help request with its context. Returns false
    // when no reader is usable (the warning has been shown).
    bool AppHelp(int32_t helpContext) { return Viewer.AppHelp(helpContext); }
    // From the main window's close: closes the guide in a running reader.
    void CloseDocument();

    const PdfViewer &State() const { return Viewer; }
    DWORD FDdeInst = 0;

private:
    bool ReadReaderPath(std::wstring &path) override;
    bool FolderExists(const std::wstring &path) override;
    bool FileExists(const std::wstring &path) override;
    bool ReadFileVersionMs(const std::wstring &path, uint32_t &ms) override;
    bool IsReaderRunning() override;
    void StartReader(const std::wstring &program, const std::wstring &parameters,
                     const std::wstring &folder) override;
    bool SurvivesAnsi(const std::wstring &text) override;
    std::wstring ShortName(const std::wstring &path) override;
    std::wstring AssociatedProgram(const std::wstring &file) override;
    bool StartProgram(const std::wstring &program, const std::wstring &parameters) override;
    bool OpenDocument(const std::wstring &file) override;
    void BeginDde(const std::wstring &service, const std::wstring &topic, bool unicode) override;
    bool Connect() override;
    unsigned LastDdeError() override;
    bool Execute(const std::wstring &command, uint32_t timeoutMs) override;
    void Disconnect() override;
    void EndDde() override;
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void ShowWarning(const std::wstring &text) override;
    void ShowError(const std::wstring &text) override;

    PdfViewer Viewer;
    TApplication &App;
    HWND MainWindow;
    // The Unicode client instance, made the first time a conversation needs it.
    DWORD DdeInstW = 0;
    DWORD ActiveInst = 0; // the instance of the conversation from BeginDde to EndDde
    bool UnicodeConversation = false;
    HSZ ServiceHandle = nullptr;
    HSZ TopicHandle = nullptr;
    HCONV Conversation = nullptr;
};

// The help context of a WM_HELP request: the one a dialog of the tool sent along
// (SendHelpRequest), else the asking window's own.
int32_t HelpRequestContext(const HELPINFO *info, int32_t ownContext);

// ShellExecuteEx "open" without waiting: 0 when started, else the system's error code.
// A folder of "@" stands for the file's own folder. noUi: no dialog of the system (no
// "open with" question for a file without association).
DWORD ShellOpen(const std::wstring &file, const std::wstring &parameters, const std::wstring &folder, int showState,
                bool noUi = false);

} // namespace lintest

#endif
