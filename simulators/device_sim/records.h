// records.h - caller records as each serial device family sends them.
//
// Each builder puts the caller's number where the host's parser for that
// family looks for it and wraps it in plausible filler and the family's
// framing.  A "number" is decimal digits (a '-' may separate groups), or
// one reason letter: "P" withheld, "O" out of area, "C" public telephone,
// "S" passed through; "" means a ring without any number.
#pragma once

#include <optional>
#include <string>

#include "escape.h"

namespace devsim {

enum class Family {
    kNd,       // types 1, 2, 4, 7: STX ... ETX STX
    kNdEtx,    // types 9, 1010:    STX ... ETX
    kNda,      // type 3:           text ending "/C"
    kFsk,      // types 5, 6, 8:    "CID:<number>:..." then "FSKEND"
    kAlexon,   // types 10, 14, 15, 19, 22-29, 60: "RING : <number>" CR
    kIns,      // types 13, 16-18, 20, 21, 70, 71: CR LF "ANALOG:<number>" CR LF
    kAterm,    // types 30, 31, 33, ..., 47: as INS
    kMn128,    // type 50:          CR LF "RING : <number>" CR LF
};

// Family of a device type code; nullopt for codes served by no serial family.
std::optional<Family> family_of_type(int type_code);

// Family by name ("nd", "nd-etx", "nda", "fsk", "alexon", "ins", "aterm",
// "mn128") or by a type code written in decimal.
std::optional<Family> parse_family(const std::string& name);

const char* family_name(Family family);

// Date and time stamped into the records that carry one ("MMDD", "hhmm").
struct Stamp {
    std::string month_day = "0101";
    std::string hour_minute = "0000";
};

// Stamp of the local time now.
Stamp stamp_now();

// Parses "MMDDhhmm"; nullopt if it is not eight digits.
std::optional<Stamp> parse_stamp(const std::string& text);

// The record a device of `family` sends for one incoming call.
Bytes build_record(Family family, const std::string& number, const Stamp& stamp);

// The reason letter's text in the NDA adapter's half-width katakana
// (code page 932), or "" for any other number.
std::string nda_reason_text(const std::string& number);

}  // namespace devsim
