// The tool's dialogs: the modal loop, the help request a dialog sends its owner, and
// where a dialog goes over its parent (arithmetic in core/placement.*).
#ifndef LINTEST_MODAL_DIALOG_H
#define LINTEST_MODAL_DIALOG_H

#include <windows.h>

namespace lintest {

// Runs a modal loop for a dialog window: its owner and the tool's other windows are
// disabled while it is up; ends when the dialog is destroyed or EndModal is called.
// Returns the result given to EndModal (IDCANCEL when the window simply closed).
// F1 in the dialog (the system's WM_HELP, from whichever control has the focus) sends
// its owner one help request with the dialog's context (SendHelpRequest).
int ShowModal(HWND dialog);
void EndModal(HWND dialog, int result);

// Asks the owner of a dialog for help with the dialog's help context (its window
// context help id, SetWindowContextHelpId): WM_HELP with a HELPINFO that carries it.
void SendHelpRequest(HWND dialog);

// Where a dialog goes over its parent window, inside the work area of the desktop.
void PlaceDialog(HWND dialog, HWND parent);

} // namespace lintest

#endif
