#include "vendor_library.h"

#include "module_files.h"

namespace {

// The folder of a module's file, with its trailing backslash; "" when unknown.
std::string FolderOf(HMODULE module)
{
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return "";
    std::string folder(path, n);
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? "" : folder.substr(0, slash + 1);
}

HMODULE ThisLibrary()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&FolderOf), &self);
    return self;
}

} // namespace

std::string FindVendorLibrary(const char *fileName)
{
    // This library's folder first, then the executable's (null names the executable).
    const HMODULE self = ThisLibrary();
    const std::string folders[2] = {self ? FolderOf(self) : std::string(), FolderOf(nullptr)};
    for (const std::string &folder : folders)
        if (!folder.empty() && FileExists((folder + fileName).c_str()))
            return folder + fileName;
    return "";
}

HMODULE LoadVendorLibrary(const char *fileName)
{
    const std::string path = FindVendorLibrary(fileName);
    if (path.empty())
        return nullptr;
    // Its own dependencies are looked for beside it first.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
