/*
 * Builds the bytes each device family sends for one incoming call, and maps between families,
 * their names and device type codes through the single kFamilies table. family_of_type,
 * parse_family and family_name all search that table in order. build_record cuts the Stamp into
 * month, day, hour and minute by position, so it expects the four-digit forms that stamp_now and
 * parse_stamp produce.
 */
#include "records.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace devsim {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;

struct FamilyRow {
    Family family;
    const char* name;
    std::initializer_list<int> types;
};

// Row order is search order for all three lookups.
const FamilyRow kFamilies[] = {
    {Family::kNd, "nd", {1, 2, 4, 7}},
    {Family::kNdEtx, "nd-etx", {9, 1010}},
    {Family::kNda, "nda", {3}},
    {Family::kFsk, "fsk", {5, 6, 8}},
    {Family::kAlexon, "alexon", {10, 14, 15, 19, 22, 23, 24, 25, 26, 27, 28, 29, 60}},
    {Family::kIns, "ins", {13, 16, 17, 18, 20, 21, 70, 71}},
    {Family::kAterm, "aterm", {30, 31, 33, 35, 37, 39, 41, 43, 45, 47}},
    {Family::kMn128, "mn128", {50}},
};

void append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// ND number field: 20 bytes, blank-padded (longer numbers are cut).
std::string nd_number_field(const std::string& number) {
    // substr keeps at most 20 characters and resize pads with blanks: "0312345678" becomes those
    // ten digits and ten spaces, and an empty number becomes twenty spaces.
    std::string field = number.substr(0, 20);
    field.resize(20, ' ');
    return field;
}

}  // namespace

std::optional<Family> family_of_type(int type_code) {
    for (const FamilyRow& row : kFamilies)
        for (int t : row.types)
            if (t == type_code) return row.family;
    return std::nullopt;
}

std::optional<Family> parse_family(const std::string& name) {
    for (const FamilyRow& row : kFamilies)
        if (name == row.name) return row.family;
    // Names are matched first, so a family name is never read as a number; only 1 to 6 digits are
    // parsed, which keeps atoi well within int range. For example, "1010" gives nd-etx.
    if (name.empty() || name.size() > 6) return std::nullopt;
    for (char c : name)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return family_of_type(std::atoi(name.c_str()));
}

const char* family_name(Family family) {
    for (const FamilyRow& row : kFamilies)
        if (row.family == family) return row.name;
    // Not reached for any declared Family, since each one has a row.
    return "?";
}

Stamp stamp_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a caller-owned tm, so concurrent callers share no static buffer.
    localtime_r(&now, &local);
    char md[32], hm[32];
    // tm_mon counts from 0, hence the +1; 23 January at 10:45 gives "0123" and "1045".
    std::snprintf(md, sizeof md, "%02d%02d", local.tm_mon + 1, local.tm_mday);
    std::snprintf(hm, sizeof hm, "%02d%02d", local.tm_hour, local.tm_min);
    return Stamp{md, hm};
}

std::optional<Stamp> parse_stamp(const std::string& text) {
    // Only the length and the digits are checked; "01231045" splits into "0123" and "1045".
    if (text.size() != 8) return std::nullopt;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return Stamp{text.substr(0, 4), text.substr(4, 4)};
}

std::string nda_reason_text(const std::string& number) {
    // Half-width katakana: U+FF61..U+FF9F are the bytes 0xA1..0xDF.
    if (number == "P") return "\xCB\xC2\xB3\xC1";                          // ﾋﾂｳﾁ
    if (number == "O") return "\xCB\xAE\xB3\xBC\xDE\xB9\xDD\xB6\xDE\xB2";  // ﾋｮｳｼﾞｹﾝｶﾞｲ
    if (number == "C") return "\xBA\xB3\xBC\xAD\xB3\xC3\xDE\xDD\xDC";      // ｺｳｼｭｳﾃﾞﾝﾜ
    // Any other number, including the letter "S", gets "", and build_record then prints the number
    // itself.
    return "";
}

Bytes build_record(Family family, const std::string& number, const Stamp& stamp) {
    Bytes out;
    // Cut by position: month_day "0123" gives mm "01" and dd "23".
    const std::string mm = stamp.month_day.substr(0, 2), dd = stamp.month_day.substr(2, 2);
    const std::string hh = stamp.hour_minute.substr(0, 2), mi = stamp.hour_minute.substr(2, 2);
    switch (family) {
        case Family::kNd:
        case Family::kNdEtx:
            // STX "0123 1045" number(20) ETX [STX]: date, blank, time, number.
            out.push_back(kStx);
            // There is no blank before the number. With stamp 0123/1045 and number 0312 this gives
            // "0123 10450312" followed by 16 padding blanks.
            append(out, stamp.month_day + " " + stamp.hour_minute + nd_number_field(number));
            out.push_back(kEtx);
            // Only kNd adds the trailing STX; kNdEtx ends at ETX.
            if (family == Family::kNd) out.push_back(kStx);
            break;
        case Family::kNda: {
            // CR LF number " 01/23 10:45/C" CR LF: the number ends 13 bytes
            // before the '/' of "/C".
            std::string reason = nda_reason_text(number);
            // With number 0312 and stamp 0123/1045 this sends CR LF "0312 01/23 10:45/C" CR LF; a
            // reason letter is replaced by its text.
            append(out, "\r\n" + (reason.empty() ? number : reason) + " " + mm + "/" + dd + " " + hh + ":" + mi +
                            "/C\r\n");
            break;
        }
        case Family::kFsk:
            // DATE runs month, day, hour and minute together, as in "DATE:01231045"; an empty
            // number gives "CID::OK".
            append(out, "\r\nFSK\r\nDATE:" + stamp.month_day + stamp.hour_minute + "\r\nCID:" + number +
                            ":OK\r\nFSKEND\r\n");
            break;
        case Family::kAlexon:
            // The whole line is "RING" CR when the device saw no number.
            append(out, number.empty() ? std::string("RING\r") : "RING : " + number + "\r");
            break;
        case Family::kIns:
        case Family::kAterm:
            // INS and Aterm send identical bytes, and neither uses the stamp.
            append(out, "\r\nANALOG:" + number + "\r\n");
            break;
        case Family::kMn128:
            // Like the Alexon and INS cases, this one ignores the stamp.
            append(out, "\r\nRING : " + number + "\r\n");
            break;
    }
    return out;
}

}  // namespace devsim
