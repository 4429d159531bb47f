/*
 * Turns the bytes of the simulator's Shift-JIS INI script into a SimConfig, parses single script
 * steps, fills device-kind records from a fixed table, and puts line settings into step texts.
 * ParseSimConfig reads the [Simulator] keys with their defaults, then reads Step1, Step2, … from
 * [Script] through ParseScriptStep, which uses ParseMessage for the message field. IpKindCount and
 * FillIpKindRecords share the kKinds table, so the count a caller gets first is the most records
 * worth asking for. ExpandSettings walks whole Shift-JIS characters so that a trail byte is never
 * matched as a brace.
 */
#include "sim_config.h"

#include <cstdio>
#include <cstring>

#include "ini_file.h"
#include "sjis.h"

namespace ipline_sim {

namespace {

// One row of the kinds table: the type code that goes into TKindRecord.TypeCode and the name
// copied into TKindRecord.Name.
struct IpKind {
    int32_t code;
    const char *name; // Shift-JIS in the binary (compiled with -fexec-charset=CP932)
};

// Names say what kind of device each code stands for in this simulator; none is a
// real product.
const IpKind kKinds[] = {
    {211, "模擬 光回線ルーター"},
    {221, "模擬 IP電話アダプター 1"},   {222, "模擬 IP電話アダプター 2"},
    {223, "模擬 IP電話アダプター 3"},   {224, "模擬 IP電話アダプター 4"},
    {225, "模擬 IP電話アダプター 5"},   {226, "模擬 アナログ変換アダプター"},
    {227, "模擬 INS64変換アダプター"},  {228, "模擬 IP電話アダプター 8"},
    {229, "模擬 IP電話アダプター 9"},   {230, "模擬 IP電話アダプター 10"},
    {241, "模擬 小型構内交換機"},
    {250, "模擬 IP構内交換機 1"},       {251, "模擬 IP構内交換機 2"},
    {252, "模擬 IP構内交換機 3"},       {253, "模擬 IP構内交換機 4"},
    {254, "模擬 IP構内交換機 5"},       {255, "模擬 IP構内交換機 6"},
    {256, "模擬 ゲートウェイ装置 1"},   {257, "模擬 ゲートウェイ装置 2"},
    {258, "模擬 ゲートウェイ装置 3"},   {259, "模擬 ゲートウェイ装置 4"},
    {260, "模擬 IP構内交換機 7"},       {261, "模擬 IP構内交換機 8"},
    {270, "模擬 設定不要アダプター 1"}, {271, "模擬 設定不要アダプター 2"},
    {299, "模擬 汎用IP回線機器"},
};

// Maps the message field to a window message number: Caller, Error or Info in any letter case,
// else any integer ParseIniInteger accepts, cast to unsigned so a negative number wraps. On false,
// message is left unchanged.
bool ParseMessage(std::string_view text, uint32_t &message)
{
    // Trimmed once here, so both the name comparison and the integer parse see the field without
    // surrounding blanks.
    text = sjis_ini::TrimBlanks(text);
    const std::string upper = sjis_ini::SjisUpper(text);
    if (upper == "CALLER")
        message = WM_CALLERNUMBER;
    else if (upper == "ERROR")
        message = WM_LINEERROR;
    else if (upper == "INFO")
        message = WM_LINEINFO;
    else if (auto n = sjis_ini::ParseIniInteger(text))
        message = static_cast<uint32_t>(*n);
    else
        return false;
    return true;
}

} // namespace

// Splits off exactly three comma-ended fields, and everything after the third comma, commas
// included, is the text. For "0,info,5,a, b" the fields are 0, info and 5, and the text is "a, b".
// The result is built in a local and copied to step only on success, so a failed parse leaves step
// untouched.
bool ParseScriptStep(std::string_view value, ScriptStep &step)
{
    std::string_view fields[3];
    for (auto &field : fields) {
        const std::size_t comma = sjis_ini::SjisFind(value, ',');
        // Fewer than three commas fails, so "1,Caller,12" is rejected, while "5,1729,-1," is
        // accepted with an empty text.
        if (comma == std::string_view::npos)
            return false;
        field = value.substr(0, comma);
        value.remove_prefix(comma + 1);
    }
    const auto delay = sjis_ini::ParseIniInteger(fields[0]);
    const auto code = sjis_ini::ParseIniInteger(fields[2]);
    ScriptStep s;
    // A negative delay is refused because it becomes an unsigned wait time; the code may be any
    // integer, negative included.
    if (!delay || *delay < 0 || !code || !ParseMessage(fields[1], s.message))
        return false;
    s.delayMs = static_cast<uint32_t>(*delay);
    s.code = *code;
    s.text = std::string(sjis_ini::TrimBlanks(value));
    step = s;
    return true;
}

SimConfig ParseSimConfig(std::string_view bytes)
{
    const sjis_ini::IniFile ini = sjis_ini::IniFile::Parse(bytes);
    SimConfig config;
    config.version = static_cast<uint32_t>(
        ini.ReadInteger("Simulator", "Version", static_cast<int32_t>(kDefaultVersion)));
    config.openResult = ini.ReadInteger("Simulator", "OpenResult", 0);
    config.closeResult = ini.ReadInteger("Simulator", "CloseResult", 1);
    config.repeat = ini.ReadBool("Simulator", "Repeat", false);
    config.requireSettings = ini.ReadBool("Simulator", "RequireSettings", false);
    config.missingSettingsResult = ini.ReadInteger("Simulator", "MissingSettingsResult", 2);
    // Keys are taken in order from Step1 with no gaps: the first absent key ends the loop, so a
    // Step6 after a missing Step5 is never read. A present step that fails to parse is dropped
    // without ending the loop.
    for (int i = 1;; ++i) {
        const auto value = ini.Value("Script", "Step" + std::to_string(i));
        if (!value)
            break;
        ScriptStep step;
        if (ParseScriptStep(*value, step))
            config.script.push_back(step);
    }
    return config;
}

std::size_t IpKindCount() { return sizeof kKinds / sizeof kKinds[0]; }

// Writes min(count, IpKindCount()) records. Each record is zeroed first, so the reserved fields
// and the tail of the name are zero whatever the buffer held. The name copy keeps room for the
// terminator. Slots past the table size are left as the caller had them.
void FillIpKindRecords(TKindRecord *buffer, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < IpKindCount(); ++i) {
        TKindRecord &r = buffer[i];
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.Name, kKinds[i].name, sizeof r.Name - 1);
        r.TypeCode = kKinds[i].code;
    }
}

// Scans left to right. At a '{' it tries the four placeholders, and on a match it appends that
// setting and skips past the name. Anything else, such as "{Password}" or an unclosed "{Host", is
// copied unchanged. Appended values are not rescanned, so a setting that holds "{User}" stays
// literal.
std::string ExpandSettings(std::string_view text, const ipline::IpLineSettings &s)
{
    const std::pair<const char *, const std::string *> fields[] = {
        {"{Host}", &s.Host}, {"{User}", &s.User}, {"{Telno}", &s.Telno}, {"{From}", &s.From}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '{') {
            for (const auto &f : fields) {
                const std::string_view name(f.first);
                if (text.substr(i, name.size()) == name) {
                    out += *f.second;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            // Whole characters, so a trail byte is never taken for '{'.
            const std::size_t len = sjis_ini::SjisCharLength(text, i);
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

} // namespace ipline_sim
