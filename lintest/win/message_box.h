// The tool's message boxes: centred over a window, placed at a point or by the
// system, with the window state restored on every way out; and a foreground switch
// that the system's foreground lock does not refuse.
#ifndef LINTEST_MESSAGE_BOX_H
#define LINTEST_MESSAGE_BOX_H

#include <windows.h>

#include <string>

namespace lintest {

class TApplication;

// Text and caption in Shift-JIS. Mode 0: centred over owner; 2: placed by the
// system; any other value: top-left corner at (x, y). Returns the button id. app is
// the application object: its window comes to the foreground when the box is done.
int CenteredMessageBox(TApplication &app, HWND owner, const char *text, const char *caption, UINT flags, int mode,
                       int x, int y);
// The same for the tool's own texts.
int CenteredMessageBox(TApplication &app, HWND owner, const std::wstring &text, const std::wstring &caption,
                       UINT flags, int mode, int x, int y);

// The application object's message box with the tool's caption.
int AppMessageBox(TApplication &app, const std::wstring &text, UINT flags);

void ForceForeground(HWND window);

} // namespace lintest

#endif
