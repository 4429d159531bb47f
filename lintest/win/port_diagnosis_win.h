// TPortDiagnosis: the dialog of the File menu's "ポートの診断(&D)...". It runs the
// detection (telport3/diagwin/detect_run.h) on the port chosen on the first page on a
// worker thread, shows which setting is tried and asks for a call, then the kinds
// that fit or what to check; "この機種を選択" hands the chosen kind back, "記録を保存"
// writes the run's capture file to the desktop. Texts and decisions: core/port_diagnosis.*.
#ifndef LINTEST_PORT_DIAGNOSIS_WIN_H
#define LINTEST_PORT_DIAGNOSIS_WIN_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port_diagnosis.h"

namespace lintest {

struct TToolContext;

// Control ids, so the tests and the guide's screenshots find them.
enum : int {
    idDiagPort = 100,
    idDiagIntro,
    idDiagProgress,
    idDiagCallPrompt,
    idDiagKinds,  // the list of the kinds found
    idDiagResult, // nothing heard, the port refused, stopped
    idDiagStop = 110,
    idDiagSelect,
    idDiagSave,
    idDiagHelp,
    idDiagClose = IDCANCEL, // Escape presses it
};
extern const wchar_t kPortDiagnosisClass[]; // "TPortDiagnosis"

// Shows the dialog modally over owner and runs the diagnosis on port (its COM number
// and name). listed: the first page's analog kinds. Returns the type code chosen with
// "この機種を選択", or 0.
int32_t ShowPortDiagnosis(TToolContext &ctx, HWND owner, int32_t portNumber, const std::wstring &portName,
                          const std::vector<DiagListedKind> &listed);

} // namespace lintest

#endif
