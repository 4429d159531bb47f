// Combo box items with an associated value (the device lists and the port list).
#ifndef LINTEST_COMBO_ITEMS_H
#define LINTEST_COMBO_ITEMS_H

#include <windows.h>

#include <string>

namespace lintest {

int ComboAdd(HWND combo, const std::wstring &text, LPARAM value);
int ComboIndex(HWND combo);
void ComboSelect(HWND combo, int index);
LPARAM ComboValue(HWND combo, int index);
int ComboCount(HWND combo);
std::wstring ComboText(HWND combo); // text of the selected item, "" when none

} // namespace lintest

#endif
