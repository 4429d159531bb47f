/*
 * Thin wrappers over the combo box messages, keeping one value per item in its item data so a list
 * entry carries the value it stands for. ComboText reads the selected item's text with the length
 * queried first.
 */
#include "combo_items.h"

namespace lintest {

int ComboAdd(HWND combo, const std::wstring &text, LPARAM value)
{
    const int index = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // A negative index (CB_ERR, CB_ERRSPACE) means nothing was added, so no data is set and the
    // negative index is returned.
    if (index >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
    return index;
}

int ComboIndex(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
void ComboSelect(HWND combo, int index) { SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
LPARAM ComboValue(HWND combo, int index) { return SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0); }
int ComboCount(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); }

std::wstring ComboText(HWND combo)
{
    const int index = ComboIndex(combo);
    if (index < 0)
        return std::wstring();
    // The length excludes the terminator, and CB_ERR is negative, so an error also gives "".
    const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n <= 0)
        return std::wstring();
    // One extra slot for the terminator CB_GETLBTEXT writes; resize then drops it.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(n));
    return text;
}

} // namespace lintest
