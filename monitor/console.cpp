/*
 * Writes text to standard output and standard error, and builds the strings printed. Out checks
 * whether standard output is a console: a console gets UTF-16 text, while a pipe or file gets the
 * same text as UTF-8. Shift-JIS bytes are turned into wide text through code page 932, and Format
 * builds printf-style text in a fixed buffer.
 */
#include "console.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

void Out(const std::wstring &text)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode, written;
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // The first call only measures the UTF-8 length. The second call fills a string of exactly
    // that size.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n,
                        nullptr, nullptr);
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Each byte becomes one wide character, so only ASCII text comes out as written.
void Out(const std::string &ascii) { Out(std::wstring(ascii.begin(), ascii.end())); }

void Err(const std::string &text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// Library texts are Shift-JIS whatever the system's code page.
std::wstring FromShiftJis(const char *bytes, int length)
{
    if (length <= 0)
        return std::wstring();
    const int n = MultiByteToWideChar(932, 0, bytes, length, nullptr, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(932, 0, bytes, length, &text[0], n);
    return text;
}

std::wstring FromShiftJis(const std::string &bytes) { return FromShiftJis(bytes.data(), static_cast<int>(bytes.size())); }

std::string Format(const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut, and the result always ends in a terminator.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
