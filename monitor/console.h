// Console output of telport-monitor: wide text to a console, UTF-8 to a pipe or a file
// (and under Wine); library texts converted from Shift-JIS.
#pragma once

#include <string>

void Out(const std::wstring &text);
void Out(const std::string &ascii);
void Err(const std::string &text);
std::wstring FromShiftJis(const char *bytes, int length);
std::wstring FromShiftJis(const std::string &bytes);
std::string Format(const char *format, ...);
