/*
 * Binds one device library at run time. Create builds the object, loads the library from the given
 * folder and resolves its required exports into the function-pointer members; any failure leaves
 * nothing loaded and a message in failure. After that, the kinds list is copied with a size query
 * followed by a fill call, and SelectKind copies one record by type code. OpenLine and OpenLineEx
 * record their outcome in LineState, which CloseLine reads.
 */
#include "telport.h"

#include <cstring>
#include <string>

#include "texts.h"

namespace lintest {

std::unique_ptr<TTelportDLL> TTelportDLL::Create(HWND owner, const std::wstring &folder, uint8_t libraryIndex,
                                                 std::wstring &failure)
{
    // The constructor is private, so make_unique cannot reach it; the raw new is wrapped at once.
    std::unique_ptr<TTelportDLL> binding(new TTelportDLL(owner, folder, libraryIndex));
    if (!binding->BindLibrary(failure))
        return nullptr;
    // Cleared on success so the caller never sees a stale message.
    failure.clear();
    return binding;
}

TTelportDLL::TTelportDLL(HWND owner, const std::wstring &folder, uint8_t libraryIndex)
    : Folder(folder), LibraryIndex(libraryIndex)
{
    Owner = owner;
    ExtendMode = false;
    PortNumber = 0;
    TypeCode = 0;
    LineState = -1;
    std::memset(&SelectedKind, 0, sizeof SelectedKind);
}

TTelportDLL::~TTelportDLL()
{
    Kinds.clear();
    UnbindLibrary();
}

bool TTelportDLL::BindLibrary(std::wstring &failure)
{
    const std::wstring fileName = LibraryFileName(LibraryIndex);
    // The library is loaded by its full path in the tool's folder, never by its bare
    // name: a bare name would let the current directory or the search path supply a
    // different DLL of that name. The tool has checked beforehand that both files lie
    // in its folder. LOAD_WITH_ALTERED_SEARCH_PATH lets the library find its own
    // dependencies beside it.
    const std::wstring path = Folder + fileName;
    // The error mode is changed only around the load, so a missing or broken file yields a null
    // handle instead of a system error box.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    LibHandle = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(oldMode);
    if (!LibHandle) {
        failure = LoadLibraryErrorText(fileName);
        return false;
    }
    // The slots follow the order of kRequiredExports; an export name's index must match its
    // pointer here.
    void **slots[7] = {reinterpret_cast<void **>(&FnGetVersion), reinterpret_cast<void **>(&FnGetKinds),
                       reinterpret_cast<void **>(&FnOpenLine),   reinterpret_cast<void **>(&FnOpenLineEx),
                       reinterpret_cast<void **>(&FnCloseLine),  reinterpret_cast<void **>(&FnDial),
                       reinterpret_cast<void **>(&FnGetHistory)};
    for (int i = 0; i < 7; ++i) {
        FARPROC proc = GetProcAddress(LibHandle, kRequiredExports[i]);
        if (!proc) {
            const std::string name = kRequiredExports[i];
            failure = GetProcAddressErrorText(std::wstring(name.begin(), name.end()), fileName);
            UnbindLibrary();
            return false;
        }
        *slots[i] = reinterpret_cast<void *>(proc);
    }
    return true;
}

void TTelportDLL::UnbindLibrary()
{
    if (LibHandle) {
        FreeLibrary(LibHandle);
        LibHandle = nullptr;
    }
}

uint32_t TTelportDLL::GetVersion()
{
    int32_t version = 0;
    FnGetVersion(&version);
    return static_cast<uint32_t>(version);
}

bool TTelportDLL::LoadKinds()
{
    Kinds.clear();
    int32_t count = 0;
    // The first call passes no buffer and reads back count; the second fills a buffer of that
    // size.
    FnGetKinds(ExtendMode ? 1 : 0, &count, nullptr);
    if (count <= 0)
        return false;
    std::vector<TKindRecord> buffer(static_cast<size_t>(count)); // zero-filled
    FnGetKinds(ExtendMode ? 1 : 0, &count, buffer.data());
    Kinds.assign(buffer.begin(), buffer.end());
    return true;
}

bool TTelportDLL::SelectKind(int32_t typeCode)
{
    // Type code 0 clears the selection and always succeeds; an unknown code keeps the old
    // selection and returns false.
    if (typeCode == 0) {
        std::memset(&SelectedKind, 0, sizeof SelectedKind);
        return true;
    }
    for (const TKindRecord &kind : Kinds)
        if (kind.TypeCode == typeCode) {
            SelectedKind = kind;
            return true;
        }
    return false;
}

void TTelportDLL::OpenLine() { LineState = FnOpenLine(Owner, PortNumber, TypeCode); }

void TTelportDLL::OpenLineEx(int32_t lineIndex, int32_t option)
{
    LineState = FnOpenLineEx(lineIndex, Owner, PortNumber, TypeCode, option);
}

void TTelportDLL::CloseLine()
{
    // Only an open line (state 0) is closed; after a failed open, or with no line, this does
    // nothing.
    if (LineState != 0)
        return;
    FnCloseLine();
    LineState = -1;
}

} // namespace lintest
