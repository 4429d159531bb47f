/*
 * Builds the texts the port diagnosis dialog shows, as wide strings with CR LF line breaks, and
 * keeps no state. The progress texts follow one setting trial: the trial line, each probe with its
 * reply, the call prompt and the received byte count. DiagResultRows turns the ranked candidates
 * into list rows, each carrying the kind the select button applies. The rest give headlines,
 * failure texts, and the capture file's name and save reports.
 */
#include "port_diagnosis.h"


namespace lintest {

const wchar_t kDiagMenuText[] = L"ポートの診断(&D)...";
const wchar_t kDiagCaption[] = L"ポートの診断";
const wchar_t kDiagLineOpenText[] = L"回線を開いているため診断できません  \r\n"
                                    L"「戻る」で回線を閉じてから診断してください  ";
const wchar_t kDiagUsbPortText[] = L"ポートの診断はCOMポートにつないだ機器が対象です  \r\n"
                                   L"「ポート」でCOMポートを指定してから診断してください  ";
const wchar_t kDiagCancelledText[] = L"診断を中止しました。";
const wchar_t kDiagSelectButton[] = L"この機種を選択(&S)";
const wchar_t kDiagSaveButton[] = L"記録を保存(&V)";
const wchar_t kDiagStopButton[] = L"中止(&A)";
const wchar_t kDiagCloseButton[] = L"閉じる(&C)";
const wchar_t kDiagHelpButton[] = L"ヘルプ(&H)";

namespace {

std::wstring Widen(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// "9600bps 7E1"
std::wstring SettingText(const tp::PortSettings &port)
{
    // Inserts "bps" after the first word of the description, so "9600 7E1" becomes "9600bps 7E1";
    // a description without a blank is shown unchanged.
    const std::string described = tp::DescribePortSettings(port); // "9600 7E1"
    const size_t blank = described.find(' ');
    if (blank == std::string::npos)
        return Widen(described);
    return Widen(described.substr(0, blank)) + L"bps" + Widen(described.substr(blank));
}

} // namespace

std::wstring DiagPortLine(const std::wstring &port) { return L"ポート：" + port; }

std::wstring DiagIntroText(const std::wstring &port)
{
    return port + L" につないだ機器の種類を、通信の設定を順に切り替えて調べます。\r\n"
                  L"機器の設定を変える命令や発信の命令は送りません。";
}

std::wstring DiagTrialText(size_t index, size_t count, const tp::PortSettings &port)
{
    // index counts from 0, so the first of four settings shows as 1/4.
    return L"設定 " + std::to_wstring(index + 1) + L"/" + std::to_wstring(count) + L"（" + SettingText(port) +
           L"）で調べています…";
}

std::wstring DiagProbeText(const std::string &probe, const std::string &reply)
{
    // An empty reply is shown as the no-answer text rather than as nothing after the arrow.
    return L"機器に問い合わせ中：" + Widen(probe) + L" → " + (reply.empty() ? std::wstring(L"応答なし") : Widen(reply));
}

std::wstring DiagCallPromptText(int32_t seconds)
{
    return L"今、この回線に電話をかけてください（" + std::to_wstring(seconds) + L"秒間待ちます）";
}

std::wstring DiagHeardText(size_t bytes) { return L"受信しました（" + std::to_wstring(bytes) + L" バイト）"; }

std::vector<DiagResultRow> DiagResultRows(const std::vector<tp::Candidate> &ranked,
                                          const std::vector<DiagListedKind> &listed)
{
    std::vector<DiagResultRow> rows;
    for (size_t i = 0; i < ranked.size(); ++i) {
        const tp::Candidate &c = ranked[i];
        DiagResultRow row;
        std::wstring name;
        size_t others = 0;
        // Walks the reader's type codes in order. Unlisted codes are skipped, the first listed one
        // becomes the kind to select and names the row, and each later listed one only adds to the
        // count. For example, codes {5, 7, 9} with 7 and 9 listed give selectCode 7 and "ほか1機種".
        for (int32_t code : c.reader->typeCodes) {
            const DiagListedKind *found = nullptr;
            for (const DiagListedKind &k : listed)
                if (k.code == code)
                    found = &k;
            if (!found)
                continue;
            if (row.selectCode == 0) {
                row.selectCode = code;
                name = found->name;
            } else {
                ++others;
            }
        }
        // No listed kind: the row names the reader by its first type code, and selectCode stays 0.
        if (row.selectCode == 0)
            name = L"種別 " + std::to_wstring(c.reader->typeCodes.front());
        row.text = std::to_wstring(i + 1) + L". " + name;
        if (others > 0)
            row.text += L" ほか" + std::to_wstring(others) + L"機種";
        std::wstring number;
        // The first evidence item with a number supplies it. Without one, the count of successful
        // probes is shown; with neither, the row goes straight to the setting.
        for (const tp::Evidence &e : c.evidence)
            if (!e.number.empty() && number.empty())
                number = Widen(e.number);
        if (!number.empty())
            row.text += L"　番号 " + number;
        else if (c.probesOk > 0)
            row.text += L"　問い合わせに応答（OK " + std::to_wstring(c.probesOk) + L"件）";
        // The setting the candidate was heard with, marked when it differs from the kind's own
        // setting.
        row.text += L"（" + SettingText(c.heardWith) + (c.portMatches ? L"" : L"、この機種の設定とは異なる") + L"）";
        rows.push_back(row);
    }
    return rows;
}

std::wstring DiagFoundText(const std::wstring &port, size_t rows)
{
    std::wstring text = port + L" で次の機種が見つかりました（上ほど確からしい順）。\r\n"
                               L"選んで「この機種を選択」を押すと、最初のページの対応機器に設定します。";
    // This line is added only when there is more than one row.
    if (rows > 1)
        text += L"\r\n同じ行の機種は送る内容が同じで、区別できません。";
    return text;
}

std::wstring DiagNothingHeardText(const std::wstring &port)
{
    return port + L" からは、どの設定でも何も受信できませんでした。\r\n次の順に確かめてください。\r\n"
                  L"・ポート：機器をつないだCOMポートを選んでいるか（デバイス マネージャーで確認）\r\n"
                  L"・ケーブル：しっかり差し込まれているか、機器に合ったケーブルか\r\n"
                  L"・アダプターの電源：入っているか、スイッチの設定は正しいか\r\n"
                  L"・ナンバー・ディスプレイのご契約：電話回線で契約しているか";
}

std::wstring DiagPortFailedText(const std::wstring &port, bool inUse)
{
    if (inUse)
        return port + L" はほかのプログラムが使用中です  \r\n"
                      L"回線を開いているプログラムを閉じてから診断してください  ";
    return port + L" を開けませんでした  \r\nポートの指定を確かめてください  ";
}

std::wstring CaptureFileName(int year, int month, int day, int hour, int minute, int second)
{
    // Left-pads with zeros to the width and never cuts: month 3 gives "03", and a five-digit year
    // stays whole.
    const auto pad = [](int value, size_t width) {
        std::wstring digits = std::to_wstring(value);
        return std::wstring(digits.size() < width ? width - digits.size() : 0, L'0') + digits;
    };
    return L"telport-capture-" + pad(year, 4) + pad(month, 2) + pad(day, 2) + L"-" + pad(hour, 2) + pad(minute, 2) +
           pad(second, 2) + L".txt";
}

std::wstring DiagSavedText(const std::wstring &path)
{
    return L"診断の記録を保存しました  \r\n" + path + L"  \r\n\r\nこのファイルをサポート窓口にお送りください  ";
}

std::wstring DiagSaveFailedText(const std::wstring &path)
{
    return L"診断の記録を保存できませんでした  \r\n" + path + L"  ";
}

} // namespace lintest
