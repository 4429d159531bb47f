// The caller text of an incoming INVITE, as the host receives it in WM_CALLERNUMBER:
// the caller's number in digits, or one reason letter ("P" withheld, "C" public
// telephone, "O" not available / out of area). Never empty, at most 20 bytes.
//
// Where the identity is taken from, first that decides wins:
//   1. Privacy: any value but "none" (id, header, user, critical)      -> "P"
//   2. P-Asserted-Identity (a tel: entry before a sip: one)
//   3. Remote-Party-ID (first entry; ;privacy=full or ;privacy=uri     -> "P")
//   4. From
// An identity decides when it carries a marker or a number; otherwise the next one
// is looked at, and when none decides the text is "O".
//
// Markers (letters compared without case; blanks, "-", "_", "/" ignored; Japanese
// words in UTF-8 as the gateways send them):
//   ;cpc=payphone, ;isup-oli=27/29/70 in the URI or the header  -> "C" (even with digits)
//   host "anonymous.invalid"                                     -> "P" (even with digits)
//   user part or, when the user part holds no number, display name:
//     "Coin line/payphone", "payphone", "coinline", 公衆電話     -> "C"
//     "anonymous", "withheld", "restricted", "private", 非通知    -> "P"
//     "unavailable", "unknown", "Interaction with other service",
//     "out of area", 表示圏外, 通知不可能                          -> "O"
// A number is a user part (tel: number) of "+", digits and the visual separators
// "-", ".", "(", ")", blanks only, up to its first ";". Only the digits are kept; a
// leading "+81" (Japan) becomes "0", any other leading "+" the international prefix
// "010". More than 20 digits are cut to the first 20.
#ifndef IPLINE_CALLER_ID_H
#define IPLINE_CALLER_ID_H

#include <string>

#include "sip_message.h"

namespace ipline {

std::string CallerText(const SipMessage &invite);

} // namespace ipline

#endif
