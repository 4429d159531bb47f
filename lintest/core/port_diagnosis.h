// The port diagnosis of the wizard (File menu "ポートの診断(&D)..."): what its dialog
// says while the detection runs on the port chosen on the first page and after it, the
// kind that "この機種を選択" puts on the first page, and the name of the capture file
// saved for support. The detection itself is the portable core's (diag_detect.h) and
// runs in telport3/diagwin/; this file only decides what the person at the desk sees.
#ifndef LINTEST_PORT_DIAGNOSIS_H
#define LINTEST_PORT_DIAGNOSIS_H

#include <cstdint>
#include <string>
#include <vector>

#include "diag_detect.h"

namespace lintest {

extern const wchar_t kDiagMenuText[];        // "ポートの診断(&D)..."
extern const wchar_t kDiagCaption[];         // the dialog's caption
extern const wchar_t kDiagLineOpenText[];    // the line is open (second page): nothing is done
extern const wchar_t kDiagUsbPortText[];     // "USB" chosen: no COM port to diagnose
extern const wchar_t kDiagCancelledText[];   // the run was stopped
extern const wchar_t kDiagSelectButton[];    // "この機種を選択(&S)"
extern const wchar_t kDiagSaveButton[];      // "記録を保存(&V)"
extern const wchar_t kDiagStopButton[];      // "中止(&A)"
extern const wchar_t kDiagCloseButton[];     // "閉じる(&C)"
extern const wchar_t kDiagHelpButton[];      // "ヘルプ(&H)"

// Seconds of listening on each port setting.
constexpr int32_t kDiagListenSeconds = 20;

// "ポート：COM3"
std::wstring DiagPortLine(const std::wstring &port);
// Before the first setting: what the diagnosis does, in two lines.
std::wstring DiagIntroText(const std::wstring &port);
// "設定 2/4（4800bps 8N1）で調べています…"
std::wstring DiagTrialText(size_t index, size_t count, const tp::PortSettings &port);
// A probe and its answer: "機器に問い合わせ中：AT → OK" ("応答なし" when none).
std::wstring DiagProbeText(const std::string &probe, const std::string &reply);
// The listening window: "今、この回線に電話をかけてください（20秒間待ちます）"
std::wstring DiagCallPromptText(int32_t seconds);
// Bytes came: "受信しました（N バイト）"
std::wstring DiagHeardText(size_t bytes);

// One row of the result list: the kinds of one reader, best first.
struct DiagResultRow {
    std::wstring text;        // "1. NTT ナンバーディスプレイアダプタ30 ほか3機種　番号 0312345678（9600bps 7E1）"
    int32_t selectCode = 0;   // the kind "この機種を選択" chooses; 0 when none of the list
};
// A kind of the first page's list: its type code and its name as listed.
struct DiagListedKind {
    int32_t code;
    std::wstring name;
};
// The rows for the ranked candidates. A reader's kind to select is the first of its
// kinds that the first page lists; its name leads the row.
std::vector<DiagResultRow> DiagResultRows(const std::vector<tp::Candidate> &ranked,
                                          const std::vector<DiagListedKind> &listed);
// The headline over the rows ("見つかった機種（上ほど確からしい順）..."), or when
// nothing fits the text that says so and what to check, in order.
std::wstring DiagFoundText(const std::wstring &port, size_t rows);
std::wstring DiagNothingHeardText(const std::wstring &port);
// The port could not be used: held by another program, or missing, or refused.
std::wstring DiagPortFailedText(const std::wstring &port, bool inUse);

// "telport-capture-20261214-234500.txt"
std::wstring CaptureFileName(int year, int month, int day, int hour, int minute, int second);
std::wstring DiagSavedText(const std::wstring &path);
std::wstring DiagSaveFailedText(const std::wstring &path);

} // namespace lintest

#endif
