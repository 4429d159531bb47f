// Framing and caller-number extraction for the serial families. Pure functions over
// the receive buffer: it is read as zero-terminated text (every search stops at the
// first zero byte, and positions beyond the text read as zero). No allocation, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

#include "serial_rules.h"

namespace tp {

// What a parser leaves behind: the caller number (digits, or one of the letters
// O, P, C, S, $), and for the ND adapters the date and time of the call.
struct CallerFields {
    char Number[21];  // at most 20 characters, zero-terminated
    char DateText[5]; // "MMDD"
    char TimeText[5]; // "hhmm"
};

// True when the text in buffer[0..size) holds a whole record for this ending.
bool IsRecordComplete(RecordEnd end, const char *buffer, size_t size);

// Length of the first whole record in the text, its ending included; 0 when the text
// holds none. What follows belongs to the next record.
//   "RING : 0312345678" CR "RING : 04"   (ending CR)        ->  18
//   STX "0123 1045" number(20) ETX STX STX "01"  (ETX STX)  ->  32
//   CR LF "ANALOG:P" CR LF CR LF "ANA"   (two CR LF)        ->  12
size_t RecordLength(RecordEnd end, const char *buffer, size_t size);

// ND adapters: STX, then "MMDD", one byte, "hhmm", and a 20-byte number field.
//   STX "0123 1045" "0312345678          " ETX STX  ->  0312345678, 0123, 1045
// Fills Number, DateText and TimeText (all three empty without an STX).
void ParseStxRecord(const char *buffer, size_t size, CallerFields &out);

// NDA adapter: the number ends 13 bytes before "/C"; digits and half-width katakana
// are collected walking backwards, "-" is skipped, anything else stops the walk.
//   CR LF "03-1234-5678 01/23 10:45/C" CR LF  ->  0312345678
//   CR LF "ﾋﾂｳﾁ 01/23 10:45/C" CR LF            ->  P
// A run longer than 20 characters keeps the 20 nearest to "/C". Fills Number only.
void ParseSlashCRecord(const char *buffer, size_t size, CallerFields &out);

// FSK adapters: the last "CID:" before "FSKEND" that has a ":" after it decides.
//   "CID:0312345678:OK" CR LF "FSKEND"  ->  0312345678
//   "CID:0312345678:e..."               ->  nothing
// A field longer than 20 bytes keeps its first 20. Fills Number only.
void ParseFskRecord(const char *buffer, size_t size, CallerFields &out);

// Terminal adapters: digits from the 8th byte of the keyword on (up to 20 bytes);
// one of O, S, C, P is taken and ends the number; anything else ends it.
//   "RING : 0312345678" CR          ->  0312345678   (keyword "RING")
//   CR LF "ANALOG:P" CR LF          ->  P            (keyword "ANALOG")
// With emptyMark, a keyword line that yields nothing becomes "$". Without the
// keyword the result is empty either way. Fills Number only.
void ParseKeywordLine(const char *buffer, size_t size, const char *keyword, bool emptyMark,
                      CallerFields &out);

// Runs the parser a family's rules name.
void ParseRecord(RecordParser parser, const char *buffer, size_t size, CallerFields &out);

} // namespace tp
