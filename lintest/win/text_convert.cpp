/*
 * Converts between Shift-JIS bytes and UTF-16 with the Windows conversion calls, each in two
 * passes: one call measures the result, a second writes into a string of that length. If code page
 * 932 cannot convert, the system code page is tried instead.
 */
#include "text_convert.h"

#include <windows.h>

namespace lintest {

namespace {
constexpr UINT kShiftJis = 932;
}

std::wstring FromSjis(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    const int n = static_cast<int>(text.size());
    UINT codePage = kShiftJis;
    int len = MultiByteToWideChar(codePage, 0, text.data(), n, nullptr, 0);
    if (len <= 0) { // code page 932 not installed: the system's code page is the best left
        codePage = CP_ACP;
        len = MultiByteToWideChar(codePage, 0, text.data(), n, nullptr, 0);
    }
    // Both code pages failed: an empty string, the same as for empty input.
    if (len <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(len), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), n, &out[0], len);
    return out;
}

std::string ToSjis(std::wstring_view text)
{
    if (text.empty())
        return std::string();
    const int n = static_cast<int>(text.size());
    UINT codePage = kShiftJis;
    int len = WideCharToMultiByte(codePage, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
    if (len <= 0) {
        codePage = CP_ACP;
        len = WideCharToMultiByte(codePage, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
    }
    if (len <= 0)
        return std::string();
    // The length covers exactly the n input units, so there is no terminator to trim from the
    // result.
    std::string out(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), n, &out[0], len, nullptr, nullptr);
    return out;
}

} // namespace lintest
