// The tool's own control classes: the container panel ("TLintestPanel": background
// colour, caption, bevel) and the paint box ("TLintestPaintBox"), and group boxes
// made containers. Containers pass what their controls report (WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR*, WM_DRAWITEM) on to their parent, so the window procedure of the form
// sees every control's events whatever the nesting.
#ifndef LINTEST_CONTROL_CLASSES_H
#define LINTEST_CONTROL_CLASSES_H

#include <windows.h>

namespace lintest {

// Classes of the tool's own controls; registered once per process.
extern const wchar_t kPanelClass[];    // container / panel: background colour, caption, bevel
extern const wchar_t kPaintBoxClass[]; // draws its window text centred, in its font
void RegisterControlClasses(HINSTANCE instance);

// Panel style bits (the low word of a panel's window style).
constexpr DWORD PNS_LOWERED = 0x0001; // a lowered one-pixel bevel inside the edge
constexpr DWORD PNS_CAPTION = 0x0002; // draws its window text centred
// Panel messages: the background colour (0x00BBGGRR; CLR_INVALID: the face colour).
constexpr UINT PNM_SETCOLOR = WM_APP + 0x300; // wParam colour
constexpr UINT PNM_GETCOLOR = WM_APP + 0x301; // returns the colour

// Makes a group box (a button of style BS_GROUPBOX) a container: it passes its
// controls' reports on and fills its inside with the face colour.
void MakeGroupBoxContainer(HWND box);

} // namespace lintest

#endif
