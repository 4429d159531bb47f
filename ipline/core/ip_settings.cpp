/*
 * Reads the device settings from INI bytes, tells which required key a device code lacks, and
 * lists the folders in which the settings file is looked for.
 */
#include "ip_settings.h"

#include "ini_file.h"
#include "sjis.h"

namespace ipline {

namespace {

std::wstring WithBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

} // namespace

IpLineSettings ParseIpSettings(std::string_view bytes)
{
    const sjis_ini::IniFile ini = sjis_ini::IniFile::Parse(bytes);
    IpLineSettings s;
    // Set whenever bytes were parsed; a default IpLineSettings stands for a missing file.
    s.found = true;
    s.Host = ini.ReadString("IPPBX", "Host", "");
    s.User = ini.ReadString("IPPBX", "User", "");
    s.Password = ini.ReadString("IPPBX", "Password", "");
    s.Telno = ini.ReadString("IPPBX", "Telno", "");
    s.From = ini.ReadString("SIP", "From", "");
    return s;
}

const char *MissingIpSetting(int32_t typeCode, const IpLineSettings &s)
{
    struct Need {
        const char *key;
        // The members refer to the fields of s, so needs lives only inside this call.
        const std::string &value;
        bool needed;
    };
    const bool handset = typeCode >= 221 && typeCode <= 228;
    // The array order decides which key is named first: code 241 with empty User and Password
    // gives "User".
    const Need needs[] = {
        {"Host", s.Host, true},
        {"From", s.From, typeCode == 211},
        {"Telno", s.Telno, typeCode == 211},
        {"User", s.User, handset || typeCode == 241},
        {"Password", s.Password, typeCode == 241},
    };
    for (const Need &n : needs)
        if (n.needed && n.value.empty())
            return n.key;
    return nullptr;
}

std::vector<std::wstring> IpSettingsCandidates(const std::wstring &commonAppData, const std::wstring &userAppData,
                                               const std::wstring &libraryFolder)
{
    std::vector<std::wstring> places;
    // Folders that are blank after trimming are skipped; the trimmed text is used.
    for (const std::wstring *data : {&commonAppData, &userAppData})
        if (!sjis_ini::TrimBlanks(*data).empty())
            places.push_back(WithBackslash(sjis_ini::TrimBlanks(*data)) + L"Kovato\\Lintest\\");
    // The library folder is used untrimmed and without the Kovato\Lintest subfolder.
    if (!libraryFolder.empty())
        places.push_back(WithBackslash(libraryFolder));
    return places;
}

} // namespace ipline
