// What the library finds at run time: an entry of a loaded module, cast to its type,
// and whether a file is there.
#pragma once

#include <windows.h>

// An entry of module, cast to its type; null when the module lacks it.
template <typename Fn> Fn EntryOf(HMODULE module, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// True when path names a file (a folder of that name does not count).
inline bool FileExists(const char *path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
