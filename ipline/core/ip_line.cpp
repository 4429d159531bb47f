/*
 * Holds the library's fixed tables and checks. FillIpKinds copies the kind list into host records.
 * NoticeText maps notification codes to texts. CheckLineSettings validates the settings values
 * before an open. ParseLineTuning reads the optional technical settings.
 */
#include "ip_line.h"

#include <cstring>

#include "ini_file.h"

namespace ipline {

namespace {

struct Kind {
    int32_t code;
    const char *name;
};

// Our own names, saying how the PC is connected; 226 and 227 as the tool knows them.
const Kind kKinds[] = {
    {221, "ホームゲートウェイ（子機登録）"},
    {222, "IP-PBX（内線登録）"},
    {226, "アイコム VE-AG1"},
    {227, "アイコム VE-IG1"},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseDottedIpv4(std::string_view text, uint32_t &ip)
{
    uint32_t value = 0;
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Plain decimal 0 to 255: no sign, no leading zero, no blanks.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        uint32_t n = 0;
        for (char c : part) {
            if (!IsDigit(c))
                return false;
            n = n * 10 + static_cast<uint32_t>(c - '0');
        }
        if (n > 255)
            return false;
        // The first part ends up in the top byte, as a << 24 | b << 16 | c << 8 | d.
        value = (value << 8) | n;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts != 4)
        return false;
    ip = value;
    return true;
}

// Characters a SIP URI user part may hold unescaped (RFC 3261 25.1).
bool IsUserChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c))
        return true;
    // strchr finds the terminator when c is '\0', hence the extra test.
    return c != '\0' && std::strchr("-_.!~*'()&=+$,?/", c) != nullptr;
}

} // namespace

std::size_t IpKindCount() { return sizeof kKinds / sizeof kKinds[0]; }

void FillIpKinds(TKindRecord *buffer, std::size_t count)
{
    // Fills at most the smaller of count and the number of kinds; records past the kinds are left
    // untouched.
    for (std::size_t i = 0; i < count && i < IpKindCount(); ++i) {
        TKindRecord &r = buffer[i];
        std::memset(&r, 0, sizeof r);
        // The record was zeroed and at most Name size - 1 bytes are copied, so Name always ends in
        // a NUL.
        std::strncpy(r.Name, kKinds[i].name, sizeof r.Name - 1);
        r.TypeCode = kKinds[i].code;
    }
}

// The range also covers codes that are not in kKinds.
bool IsHandsetRegistration(int32_t typeCode) { return typeCode >= 221 && typeCode <= 228; }

std::string NoticeText(int32_t code, std::string_view user, int status)
{
    switch (code) {
    case kInfoRegistered:
        return "内線番号 " + std::string(user) + " で子機登録しました。着信を待っています。";
    case kErrorNoAnswer:
        return "ゲートウェイ（IP-PBX）が応答しません。IPアドレスとLANの接続を確認してください。";
    case kErrorRefused:
        return "子機登録が拒否されました。内線番号またはパスワードが正しくありません。";
    case kErrorLost:
        return "子機登録が切れました。ゲートウェイ（IP-PBX）との接続を確認してください。";
    case kErrorRejected:
        // A positive status shows the gateway's code; otherwise the text names an unsupported
        // authentication method.
        if (status > 0)
            return "ゲートウェイ（IP-PBX）が子機登録を受け付けませんでした（応答 " + std::to_string(status) + "）。";
        return "ゲートウェイ（IP-PBX）が子機登録を受け付けませんでした（対応していない認証方式）。";
    default:
        return std::string();
    }
}

int32_t CheckLineSettings(bool fileFound, std::string_view host, std::string_view user, std::string_view password,
                          uint32_t &hostIp)
{
    if (!fileFound)
        return kOpenNoSettingsFile;
    if (!ParseDottedIpv4(host, hostIp) || hostIp == 0 || hostIp == 0xFFFFFFFFu)
        return kOpenBadHost;
    if (user.empty() || user.size() > 64)
        return kOpenBadUser;
    for (char c : user)
        if (!IsUserChar(c))
            return kOpenBadUser;
    // An empty password passes; bytes from 0x80 up are allowed, so Shift-JIS text is not refused.
    if (password.size() > 128)
        return kOpenBadPassword;
    for (char c : password) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return kOpenBadPassword;
    }
    return TP_OPEN_OK;
}

// A value out of range keeps its default; for example Port=70000 leaves 5060 and Expires=30 leaves
// 3600.
LineTuning ParseLineTuning(std::string_view bytes)
{
    LineTuning t;
    const sjis_ini::IniFile ini = sjis_ini::IniFile::Parse(bytes);
    const int32_t port = ini.ReadInteger("SIP", "Port", 5060);
    if (port >= 1 && port <= 65535)
        t.registrarPort = static_cast<uint16_t>(port);
    const int32_t local = ini.ReadInteger("SIP", "LocalPort", 0);
    if (local >= 0 && local <= 65535)
        t.localPort = static_cast<uint16_t>(local);
    const int32_t expires = ini.ReadInteger("SIP", "Expires", 3600);
    if (expires >= 60 && expires <= 86400)
        t.expires = static_cast<uint32_t>(expires);
    return t;
}

} // namespace ipline
