/*
 * Turns communication error flags into a numbered line error, and looks up the text for a code:
 * the serial codes 1..10 and the fixed codes 311..313, 320 and 321.
 */
#include "line_errors.h"

namespace tp {

namespace {

constexpr uint32_t kFlagOrder[10] = {kCeBreak, kCeFrame, kCeRxParity, kCeRxOver, kCeOverrun,
                                     kCeTxFull, kCeIoe, kCeMode, kCePto, kCeDns};

// Zero-padded 50-byte slots, as the host may rely on the storage behind Text.
constexpr char kSerialTexts[10][50] = {
    "中断信号を受信しました。",
    "フレームエラーが発生しました。",
    "パリティエラーが発生しました。",
    "受信バッファオーバーフローが発生しました。",
    "データ損失がおこりました。",
    "送信バッファがいっぱいです。",
    "I/Oエラーが発生しました。",
    "モードがサポートされていません。",
    "タイムアウトが発生しました。",
    "パラレルデバイスが選択されていません。",
};

constexpr char kUsbTexts[3][50] = {
    "ITUSB.DLLのロードに失敗しました。",
    "ITUSB.DLL内の関数アドレスの取得に失敗しました。",
    "何らかのエラーが発生しました。",
};

constexpr char kReopenText[50] = "履歴の読み出し後に回線を開き直せませんでした。";
constexpr char kDeviceGoneText[50] = "機器との接続が切れました。";

} // namespace

int32_t LineErrorCodeForFlags(uint32_t flags)
{
    // Priority follows kFlagOrder, not bit value: flags 0x0009 (rx overflow and frame) give 2, for
    // frame. Bits outside the table, such as 0x0020, give 0.
    for (int i = 0; i < 10; ++i)
        if (flags & kFlagOrder[i])
            return i + 1;
    return 0;
}

const char *LineErrorText(int32_t code)
{
    if (code >= 1 && code <= 10)
        return kSerialTexts[code - 1];
    if (code >= 311 && code <= 313)
        return kUsbTexts[code - 311];
    if (code == 320)
        return kReopenText;
    if (code == 321)
        return kDeviceGoneText;
    return nullptr;
}

} // namespace tp
