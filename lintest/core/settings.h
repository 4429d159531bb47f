// The tool's settings file "Lintest.ini", described by a table of rows (section,
// key, type, default) and read and written by one generic reader and writer.
#ifndef LINTEST_SETTINGS_H
#define LINTEST_SETTINGS_H

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ini_file.h"

namespace lintest {

using sjis_ini::IniFile;

// The settings in memory carry the key names of the file.
struct LintestSettings {
    int32_t UseType = 0;   // 0 analog/INS64 line, 1 optical (IP) line, 2 not used
    int32_t Adapter = 0;   // device type code of the chosen device
    std::string Port;      // "COM1".."COM9" or "USB" (Shift-JIS bytes as in the file)
    std::string DLL;       // Telport3 version in decimal as last seen
    std::string ipDLL;     // Telport3ip version in decimal as last seen
    bool NewFunc = false;  // open lines with OpenCommLineEx (with a recent enough library)
    bool CTISet = false;   // last argument of OpenCommLineEx
    bool UseBelleBox = false;
    bool UseOGW = false;
};

enum class SettingType { Integer, String, Boolean };

enum class SettingKey { UseType, Adapter, Port, DLL, ipDLL, NewFunc, CTISet, UseBelleBox, UseOGW };

struct SettingRow {
    SettingKey id;
    const char *section;
    const char *key;
    SettingType type;
    int32_t defaultNumber;      // Integer and Boolean rows
    const char *defaultText;    // String rows
    int32_t LintestSettings::*number;
    std::string LintestSettings::*text;
    bool LintestSettings::*flag;
};

// Every key of "Lintest.ini", in the order of the file's description.
const SettingRow *SettingRows(std::size_t &count);
const SettingRow &FindSettingRow(SettingKey id);

// The generic reader and writer of one row; reading applies the row's default to a
// missing or unparsable value, then the replacement rules of Adapter and Port.
void ReadSetting(const IniFile &ini, SettingKey id, LintestSettings &settings);
void WriteSetting(IniFile &ini, SettingKey id, const LintestSettings &settings);

void ReadSettings(const IniFile &ini, std::initializer_list<SettingKey> ids, LintestSettings &settings);
void WriteSettings(IniFile &ini, std::initializer_list<SettingKey> ids, const LintestSettings &settings);

// What the program reads at start-up (the line type only).
constexpr std::initializer_list<SettingKey> kStartupKeys = {SettingKey::UseType};
// What the main window reads when its start-up work runs, and writes back at its end
// (in this order).
constexpr std::initializer_list<SettingKey> kMainWindowKeys = {
    SettingKey::DLL,     SettingKey::ipDLL,  SettingKey::Adapter,     SettingKey::Port,
    SettingKey::NewFunc, SettingKey::CTISet, SettingKey::UseBelleBox, SettingKey::UseOGW};

// Adapter: missing reads -1, which stands for 0. Port: an empty value or one shorter
// than 3 characters stands for "COM1".
int32_t NormalizeAdapter(int32_t value);
std::string NormalizePort(const std::string &value);

} // namespace lintest

#endif
