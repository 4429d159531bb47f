/*
 * Keeps one table row per settings key and drives every read and write through it. FindSettingRow
 * looks a key up, and ReadSetting and WriteSetting use the row's type to pick the INI call and the
 * matching member pointer into LintestSettings. Reading then applies the Adapter and Port rules.
 * The list versions repeat the single-key calls in the order given.
 */
#include "settings.h"

#include <stdexcept>

#include "sjis.h"

namespace lintest {

using sjis_ini::SjisCharCount;

namespace {
using S = LintestSettings;
// Each row fills only the member pointer its type names, and the others stay null and are not used
// for that row. Boolean rows take their default from defaultNumber, where 0 means false, and
// Adapter's -1 marks a missing value for NormalizeAdapter.
constexpr SettingRow kRows[] = {
    {SettingKey::UseType, "COMMON", "UseType", SettingType::Integer, 0, nullptr, &S::UseType, nullptr, nullptr},
    {SettingKey::Adapter, "COMMON", "Adapter", SettingType::Integer, -1, nullptr, &S::Adapter, nullptr, nullptr},
    {SettingKey::Port, "COMMON", "Port", SettingType::String, 0, "", nullptr, &S::Port, nullptr},
    {SettingKey::DLL, "VERSION", "DLL", SettingType::String, 0, "", nullptr, &S::DLL, nullptr},
    {SettingKey::ipDLL, "VERSION", "ipDLL", SettingType::String, 0, "", nullptr, &S::ipDLL, nullptr},
    {SettingKey::NewFunc, "ADAPTER", "NewFunc", SettingType::Boolean, 0, nullptr, nullptr, nullptr, &S::NewFunc},
    {SettingKey::CTISet, "ADAPTER", "CTISet", SettingType::Boolean, 0, nullptr, nullptr, nullptr, &S::CTISet},
    {SettingKey::UseBelleBox, "ADAPTER", "UseBelleBox", SettingType::Boolean, 0, nullptr, nullptr, nullptr,
     &S::UseBelleBox},
    {SettingKey::UseOGW, "ADAPTER", "UseOGW", SettingType::Boolean, 0, nullptr, nullptr, nullptr, &S::UseOGW},
};
} // namespace

const SettingRow *SettingRows(std::size_t &count)
{
    count = sizeof kRows / sizeof kRows[0];
    return kRows;
}

const SettingRow &FindSettingRow(SettingKey id)
{
    for (const SettingRow &row : kRows)
        if (row.id == id)
            return row;
    // Reached only for a key without a row. Each of the nine SettingKey values has one here, so a
    // new key needs a row as well.
    throw std::logic_error("setting without a row");
}

int32_t NormalizeAdapter(int32_t value) { return value == -1 ? 0 : value; }

std::string NormalizePort(const std::string &value)
{
    // Counts with SjisCharCount rather than plain bytes: "USB" (3 characters) stays, while an
    // empty, one-character or two-character value becomes "COM1".
    return SjisCharCount(value) < 3 ? std::string("COM1") : value;
}

void ReadSetting(const IniFile &ini, SettingKey id, LintestSettings &settings)
{
    const SettingRow &row = FindSettingRow(id);
    switch (row.type) {
    case SettingType::Integer:
        settings.*row.number = ini.ReadInteger(row.section, row.key, row.defaultNumber);
        break;
    case SettingType::String:
        settings.*row.text = ini.ReadString(row.section, row.key, row.defaultText);
        break;
    case SettingType::Boolean:
        settings.*row.flag = ini.ReadBool(row.section, row.key, row.defaultNumber != 0);
        break;
    }
    // The rules run after the raw read, so a missing Adapter (read as -1) ends as 0. WriteSetting
    // has no such step, so the values written back are the normalized ones held in memory.
    if (id == SettingKey::Adapter)
        settings.Adapter = NormalizeAdapter(settings.Adapter);
    if (id == SettingKey::Port)
        settings.Port = NormalizePort(settings.Port);
}

void WriteSetting(IniFile &ini, SettingKey id, const LintestSettings &settings)
{
    const SettingRow &row = FindSettingRow(id);
    switch (row.type) {
    case SettingType::Integer:
        ini.WriteInteger(row.section, row.key, settings.*row.number);
        break;
    case SettingType::String:
        ini.WriteString(row.section, row.key, settings.*row.text);
        break;
    case SettingType::Boolean:
        ini.WriteBool(row.section, row.key, settings.*row.flag);
        break;
    }
}

void ReadSettings(const IniFile &ini, std::initializer_list<SettingKey> ids, LintestSettings &settings)
{
    for (SettingKey id : ids)
        ReadSetting(ini, id, settings);
}

void WriteSettings(IniFile &ini, std::initializer_list<SettingKey> ids, const LintestSettings &settings)
{
    for (SettingKey id : ids)
        WriteSetting(ini, id, settings);
}

} // namespace lintest
