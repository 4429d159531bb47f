/*
 * Wraps Windows file calls for the tool: whole-file reading with a size cap, writing a new file,
 * replacing one file by another, existence checks, recursive folder creation, the program's own
 * folder, and loading a library from the system folder. The read and write loops repeat the system
 * call until every byte has moved, and a short or failed step turns the whole result into failure
 * rather than partial data.
 */
#include "win_files.h"

#include <windows.h>

namespace lintest {

ReadResult Win32FileOps::ReadAll(const std::wstring &path, std::size_t limit, std::string &bytes)
{
    bytes.clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file or folder counts as Missing; any other open error is Failed.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Failed;
    }
    bool ok = false;
    LARGE_INTEGER size;
    // A file over the limit fails without being read: a 2000-byte file with a limit of 1024 gives
    // Failed and empty bytes.
    if (GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) <= limit) {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
        size_t done = 0;
        ok = true;
        while (done < bytes.size()) {
            DWORD got = 0;
            // got == 0 means the file ended early, for instance because it shrank after its size
            // was taken.
            if (!ReadFile(file, &bytes[done], static_cast<DWORD>(bytes.size() - done), &got, nullptr) || got == 0) {
                ok = false;
                break;
            }
            done += got;
        }
    }
    CloseHandle(file);
    if (!ok)
        bytes.clear();
    return ok ? ReadResult::Read : ReadResult::Failed;
}

bool Win32FileOps::WriteNew(const std::wstring &path, const std::string &bytes)
{
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others out while writing;
    // empty bytes give an empty file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD put = 0;
        ok = WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr) && put > 0;
        done += put;
    }
    // The flush comes before close, and a failed close also counts as failure.
    ok = ok && FlushFileBuffers(file);
    return CloseHandle(file) && ok;
}

bool Win32FileOps::Replace(const std::wstring &from, const std::wstring &to)
{
    // Windows refuses to replace a read-only file; Wine would replace it. Refuse
    // everywhere, so a file an administrator has locked stays as it is.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A missing target passes the attribute check and is created by the move; write-through
    // returns only once the move is on disk.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void Win32FileOps::Remove(const std::wstring &path) { DeleteFileW(path.c_str()); }

bool FileExists(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceFolder(const std::wstring &path)
{
    std::wstring folder = path;
    // Trailing separators are stripped, and a path made only of separators gives false.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    if (folder.empty())
        return false;
    if (FolderExists(folder))
        return true;
    // For C:\a\b, the parent C:\a is forced first; in C:\a the character before the separator is
    // the colon, so recursion stops and C:\a is created.
    const size_t sep = folder.find_last_of(L"\\/");
    // Stop at a drive ("C:") or the root of a share; those are never created.
    if (sep != std::wstring::npos && sep > 0 && folder[sep - 1] != L':' && folder[sep - 1] != L'\\')
        if (!ForceFolder(folder.substr(0, sep)))
            return false;
    // A folder created elsewhere between the check and the create still counts as success.
    return CreateDirectoryW(folder.c_str(), nullptr) || FolderExists(folder);
}

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        // A full buffer means the name may be cut off, so the buffer doubles and the call repeats.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The trailing separator is kept, so C:\Tools\lintest.exe gives C:\Tools\; with no separator
    // the result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

HMODULE LoadSystemLibrary(const wchar_t *name)
{
    wchar_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return nullptr;
    // The full path keeps the library search order from supplying another file of the same name.
    const std::wstring path = std::wstring(system) + L"\\" + name;
    return LoadLibraryW(path.c_str());
}

} // namespace lintest
