/*
 * Locates shell folders and creates the shared settings folder. An existing folder is kept as it
 * is; on Win9x the folder is simply forced into being. Otherwise CreateFolderForEveryone builds a
 * security descriptor around the access list from SharedFolderAcl and creates the directory with
 * it. Win32FolderSystem forwards to these free functions, so FindSettingsFolder can hand the real
 * system to GetSettingsFolder.
 */
#include "settings_folder_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "app.h"
#include "win_files.h"

namespace lintest {

std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    // FALSE means the folder is only looked up, never created; a failed lookup yields an empty
    // string.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE))
        return std::wstring();
    return buffer;
}

namespace {

// AddAccessAllowedAceEx is not on every system the tool runs on (Windows NT 4 lacks
// it), so it is looked up at run time.
typedef BOOL(WINAPI *PFN_AddAccessAllowedAceEx)(PACL, DWORD, DWORD, DWORD, PSID);

bool CreateFolderForEveryone(const std::wstring &path)
{
    std::vector<unsigned char> aclBuffer = SharedFolderAcl();
    if (aclBuffer.empty())
        return false;
    SECURITY_DESCRIPTOR sd;
    // sd points into aclBuffer, which stays alive until CreateDirectoryW returns.
    if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(aclBuffer.data()), FALSE))
        return false;
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    return CreateDirectoryW(path.c_str(), &sa) != 0;
}

} // namespace

std::vector<unsigned char> SharedFolderAcl()
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return {};
    bool aceAdded = false;
    // ACL header (8) + ACCESS_ALLOWED_ACE without its SID (8) + the SID.
    std::vector<unsigned char> aclBuffer(16 + GetLengthSid(everyone));
    PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
    // For Everyone's SID, with one subauthority and 12 bytes long, the buffer is 16 + 12 = 28
    // bytes, room for exactly the one entry.
    if (InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION)) {
        HMODULE lib = LoadSystemLibrary(L"advapi32.dll");
        PFN_AddAccessAllowedAceEx addAce = lib ? EntryOf<PFN_AddAccessAllowedAceEx>(lib, "AddAccessAllowedAceEx") : nullptr;
        if (addAce)
            aceAdded = addAce(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL, everyone);
        if (lib)
            FreeLibrary(lib);
    }
    FreeSid(everyone);
    // An empty buffer signals failure, so CreateFolderForEveryone creates nothing.
    if (!aceAdded)
        aclBuffer.clear();
    return aclBuffer;
}

std::wstring Win32FolderSystem::CommonAppDataFolder() { return ShellFolder(CSIDL_COMMON_APPDATA); }
std::wstring Win32FolderSystem::UserAppDataFolder() { return ShellFolder(CSIDL_APPDATA); }
bool Win32FolderSystem::CreateSharedFolder(const std::wstring &path) { return lintest::CreateSharedFolder(path); }
bool Win32FolderSystem::ForceFolder(const std::wstring &path) { return lintest::ForceFolder(path); }

bool CreateSharedFolder(const std::wstring &path)
{
    if (FolderExists(path))
        return true; // used as it is; its access list is not touched
    // Win9x has no access lists, so the folder is made plainly.
    if (IsWin9x)
        return ForceFolder(path);
    return CreateFolderForEveryone(path);
}

std::wstring FindSettingsFolder(const std::wstring &toolFolder)
{
    Win32FolderSystem system;
    return GetSettingsFolder(system, toolFolder);
}

} // namespace lintest
