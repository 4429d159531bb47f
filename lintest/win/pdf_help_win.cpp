/*
 * Supplies the system calls for the help viewer. The PdfViewer member makes the decisions and
 * calls back into this object, as its ReaderSystem, for registry reads, file checks, the process
 * lookup, program starts, DDE conversations, timing and message boxes. A DDE exchange runs
 * BeginDde, Connect, Execute as often as needed, Disconnect and EndDde. The instance, string
 * handles and conversation stay in members between those calls. There are two client instances:
 * the ANSI one made in the constructor and the Unicode one made when first needed, and both live
 * until the destructor.
 */
#include "pdf_help_win.h"

#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "app.h"
#include "message_box.h"
#include "placement.h"
#include "texts.h"
#include "win_files.h"

namespace lintest {

namespace {

// The client answers nothing itself.
HDDEDATA CALLBACK DdeClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// The reader's DDE is ANSI: names and commands in the system's ANSI code page.
std::string Ansi(const std::wstring &text)
{
    // A zero-length conversion fails, so an empty text is answered here.
    if (text.empty())
        return std::string();
    // The first pass only counts bytes. A failed conversion gives 0 and so an empty result. A
    // character outside the code page is replaced by the system's default character, with no
    // report.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

using PFN_EnumProcesses = BOOL(WINAPI *)(DWORD *, DWORD, DWORD *);
using PFN_EnumProcessModules = BOOL(WINAPI *)(HANDLE, HMODULE *, DWORD, DWORD *);
using PFN_GetModuleBaseNameW = DWORD(WINAPI *)(HANDLE, HMODULE, LPWSTR, DWORD);

} // namespace

int32_t HelpRequestContext(const HELPINFO *info, int32_t ownContext)
{
    // Only a structure at least as large as HELPINFO with a nonzero context counts as sent by a
    // dialog. For example, context id 17 yields 17, while id 0 falls back to ownContext.
    if (info && info->cbSize >= sizeof(HELPINFO) && info->dwContextId != 0)
        return static_cast<int32_t>(info->dwContextId);
    return ownContext;
}

DWORD ShellOpen(const std::wstring &file, const std::wstring &parameters, const std::wstring &folder, int showState,
                bool noUi)
{
    std::wstring dir = folder;
    if (dir == L"@") {
        std::size_t slash = file.find_last_of(L"\\/");
        dir = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // The process handle is asked for but closed right after the start, so nothing waits on the
    // started program.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | (noUi ? SEE_MASK_FLAG_NO_UI : 0);
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = dir.empty() ? nullptr : dir.c_str();
    info.nShow = showState;
    // Success needs both a TRUE return and an hInstApp value above 32.
    if (!ShellExecuteExW(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32)
        return GetLastError();
    if (info.hProcess)
        CloseHandle(info.hProcess);
    return 0;
}

// Viewer gets this object as its system interface. If FDdeInst is left at 0, every later ANSI
// conversation stops in BeginDde.
TPDFHelp::TPDFHelp(TApplication &app, HWND mainWindow) : Viewer(*this), App(app), MainWindow(mainWindow)
{
    if (DdeInitializeA(&FDdeInst, DdeClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        FDdeInst = 0;
}

TPDFHelp::~TPDFHelp()
{
    // Each client instance is released only if it was made.
    if (FDdeInst)
        DdeUninitialize(FDdeInst);
    if (DdeInstW)
        DdeUninitialize(DdeInstW);
}

void TPDFHelp::SetUp(const std::wstring &toolFolder)
{
    Viewer.CheckReader();
    // The guide path is toolFolder with the guide file name appended as is.
    Viewer.SetFileName(toolFolder + kGuideFileName);
    Viewer.SetTitle(kGuideTitle);
    Viewer.SetPageOffset(1);
    Viewer.SetUsePageOffset(true);
}

void TPDFHelp::CloseDocument()
{
    // The wait cursor object spans the viewer's close call.
    TWaitCursor wait;
    Viewer.CloseDocument();
}

bool TPDFHelp::ReadReaderPath(std::wstring &path)
{
    HKEY key = nullptr;
    // Without the key the caller gets false and path is left untouched.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kReaderAppPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool ok = false;
    DWORD type = 0, size = 0;
    // The size is read first. Only string types are accepted, and sizes of 64 KiB or more are
    // refused.
    if (RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size < 64 * 1024) {
        // One extra zero-filled character keeps the text terminated even when the stored value has
        // no zero of its own; for example, 20 bytes give 11 characters. assign stops at the first
        // zero.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &size) ==
            ERROR_SUCCESS) {
            path.assign(buffer.data());
            ok = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

bool TPDFHelp::FolderExists(const std::wstring &path) { return lintest::FolderExists(path); }

bool TPDFHelp::FileExists(const std::wstring &path) { return lintest::FileExists(path); }

bool TPDFHelp::ReadFileVersionMs(const std::wstring &path, uint32_t &ms)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    // A size of 0 means no version resource or no readable file, and both end as false.
    if (size == 0)
        return false;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return false;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root block "\\" gives the fixed file info. A missing or short block is refused.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    // This is the high half of the file version: major in the upper 16 bits, minor in the lower.
    // Version 7.5 reads 0x00070005.
    ms = fixed->dwFileVersionMS;
    return true;
}

bool TPDFHelp::IsReaderRunning()
{
    // The process status library is looked up at run time: Windows 95/98 have none.
    HMODULE psapi = LoadSystemLibrary(L"PSAPI.dll");
    // Without the library, the reader counts as not running.
    if (!psapi)
        return false;
    auto enumProcesses = EntryOf<PFN_EnumProcesses>(psapi, "EnumProcesses");
    auto enumModules = EntryOf<PFN_EnumProcessModules>(psapi, "EnumProcessModules");
    auto baseName = EntryOf<PFN_GetModuleBaseNameW>(psapi, "GetModuleBaseNameW");
    bool found = false;
    // At most 1024 process ids are read; bytes tells how many were filled.
    DWORD ids[1024];
    DWORD bytes = 0;
    if (enumProcesses && enumModules && baseName && enumProcesses(ids, sizeof ids, &bytes)) {
        std::vector<std::wstring> names;
        for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
            HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
            // Processes that refuse query access are skipped.
            if (!process)
                continue;
            HMODULE first = nullptr;
            DWORD needed = 0;
            wchar_t name[261] = {};
            // Only the first module is asked for, the program file. Its base name is lower-cased
            // before it is kept.
            if (enumModules(process, &first, sizeof first, &needed) && baseName(process, first, name, 261) &&
                name[0]) {
                std::wstring lower(name);
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
                names.push_back(lower);
            }
            CloseHandle(process);
        }
        // Because the names were lower-cased, any letter case of the running file matches.
        found = std::find(names.begin(), names.end(), L"acrord32.exe") != names.end();
    }
    // The library is freed on every path that loaded it, after the last use of its entry points.
    FreeLibrary(psapi);
    return found;
}

// The folder argument is not used; "@" starts the reader in its own program folder.
void TPDFHelp::StartReader(const std::wstring &program, const std::wstring &parameters, const std::wstring &)
{
    // A failed start shows up later as the DDE loop's time limit or connection error.
    ShellOpen(program, parameters, L"@", SW_SHOWDEFAULT);
}

bool TPDFHelp::SurvivesAnsi(const std::wstring &text)
{
    // The round trip catches unmapped characters and best-fit substitutes alike, on
    // every code page (also UTF-8, where the lost-character flag is not available).
    const std::string bytes = Ansi(text);
    // A failed conversion of a non-empty text also gives no bytes, so an empty result passes only
    // for an empty text.
    if (bytes.empty())
        return text.empty();
    // Example: a character the code page cannot hold comes back as a different character. Then
    // back differs from text and the result is false.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring back(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &back[0], n);
    return back == text;
}

std::wstring TPDFHelp::ShortName(const std::wstring &path)
{
    // The first call returns the needed length including the terminating zero. 0 means no short
    // name could be made.
    const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0)
        return std::wstring();
    std::wstring shortName(n, L'\0');
    const DWORD got = GetShortPathNameW(path.c_str(), &shortName[0], n);
    // The second call returns the length without the zero. A value of n or more means the needed
    // size grew between the calls, and the name is dropped.
    if (got == 0 || got >= n)
        return std::wstring();
    shortName.resize(got);
    return shortName;
}

std::wstring TPDFHelp::AssociatedProgram(const std::wstring &file)
{
    // FindExecutable: the shell's own answer, on every Windows since 95.
    wchar_t program[MAX_PATH + 1] = {};
    // A return above 32 means success; program then holds the associated program's path.
    const HINSTANCE found = FindExecutableW(file.c_str(), nullptr, program);
    if (reinterpret_cast<INT_PTR>(found) <= 32)
        return std::wstring();
    return program;
}

bool TPDFHelp::StartProgram(const std::wstring &program, const std::wstring &parameters)
{
    // noUi keeps the shell from showing its own dialog. Only error code 0 counts as started.
    return ShellOpen(program, parameters, L"@", SW_SHOWNORMAL, true) == 0;
}

bool TPDFHelp::OpenDocument(const std::wstring &file)
{
    return ShellOpen(file, std::wstring(), L"@", SW_SHOWNORMAL, true) == 0;
}

void TPDFHelp::BeginDde(const std::wstring &service, const std::wstring &topic, bool unicode)
{
    // The choice is kept so that Execute encodes the command to match.
    UnicodeConversation = unicode;
    if (unicode) {
        // The Unicode instance is made once and reused. If that fails, the conversation has no
        // instance, which Connect and LastDdeError then report.
        if (!DdeInstW && DdeInitializeW(&DdeInstW, DdeClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
            DdeInstW = 0;
        ActiveInst = DdeInstW;
        if (!ActiveInst)
            return;
        ServiceHandle = DdeCreateStringHandleW(ActiveInst, service.c_str(), CP_WINUNICODE);
        TopicHandle = DdeCreateStringHandleW(ActiveInst, topic.c_str(), CP_WINUNICODE);
        return;
    }
    ActiveInst = FDdeInst;
    if (!ActiveInst)
        return;
    ServiceHandle = DdeCreateStringHandleA(ActiveInst, Ansi(service).c_str(), CP_WINANSI);
    TopicHandle = DdeCreateStringHandleA(ActiveInst, Ansi(topic).c_str(), CP_WINANSI);
}

bool TPDFHelp::Connect()
{
    // Without an instance no connection is tried, and the conversation stays null.
    Conversation = ActiveInst ? DdeConnect(ActiveInst, ServiceHandle, TopicHandle, nullptr) : nullptr;
    return Conversation != nullptr;
}

// With no instance, no DDE error can be read, so DMLERR_INVALIDPARAMETER is returned.
unsigned TPDFHelp::LastDdeError() { return ActiveInst ? DdeGetLastError(ActiveInst) : DMLERR_INVALIDPARAMETER; }

bool TPDFHelp::Execute(const std::wstring &command, uint32_t timeoutMs)
{
    // The string with its terminating zero, no item, no format: ANSI bytes, or UTF-16
    // in a Unicode conversation.
    DWORD result = 0;
    HDDEDATA done = nullptr;
    if (UnicodeConversation) {
        std::wstring text = command;
        // The command is copied because the call takes a writable buffer. The length includes the
        // zero: 10 characters send 22 bytes.
        done = DdeClientTransaction(reinterpret_cast<LPBYTE>(&text[0]),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), Conversation, nullptr, 0,
                                    XTYP_EXECUTE, timeoutMs, &result);
    } else {
        std::string bytes = Ansi(command);
        // An ANSI command of 10 bytes sends 11, the zero included.
        done = DdeClientTransaction(reinterpret_cast<LPBYTE>(&bytes[0]), static_cast<DWORD>(bytes.size() + 1),
                                    Conversation, nullptr, 0, XTYP_EXECUTE, timeoutMs, &result);
    }
    // A synchronous execute returns non-null on success; a refusal or the timeout gives null.
    return done != nullptr;
}

void TPDFHelp::Disconnect()
{
    if (Conversation)
        DdeDisconnect(Conversation);
    // Clearing the handle makes a second Disconnect do nothing.
    Conversation = nullptr;
}

void TPDFHelp::EndDde()
{
    // The handles are freed through ActiveInst, so ActiveInst is cleared only afterwards.
    if (ServiceHandle)
        DdeFreeStringHandle(ActiveInst, ServiceHandle);
    if (TopicHandle)
        DdeFreeStringHandle(ActiveInst, TopicHandle);
    ServiceHandle = TopicHandle = nullptr;
    ActiveInst = 0;
}

// GetTickCount wraps after about 49.7 days, so only differences of two readings stay meaningful
// across the wrap.
uint32_t TPDFHelp::TickCount() { return GetTickCount(); }

void TPDFHelp::Sleep(uint32_t ms) { ::Sleep(ms); }

void TPDFHelp::ShowWarning(const std::wstring &text)
{
    // The not-ready warning is owned by the main window and placed by the system.
    CenteredMessageBox(App, MainWindow, text, kToolCaption, MB_OK | MB_ICONWARNING, kBoxSystemPlaced, 0, 0);
}

void TPDFHelp::ShowError(const std::wstring &text)
{
    // Unlike the warning, this box is owned by App.Handle and centred over it.
    CenteredMessageBox(App, App.Handle, text, kToolCaption, MB_OK | MB_ICONERROR, kBoxCentreOverOwner, 0, 0);
}

} // namespace lintest
