// Writes the operation guide's device tables (pages 4 to 6) from the lists the tool
// shows: the analog/INS64 list is the tool's own composition (AnalogDeviceItems) of
// Telport3's kinds table with the shipped IP-line library's version, the optical list
// its composition (OpticalDeviceItems) of the shipped IP-line library's kinds with the
// settings a new installation has. So the guide names exactly the devices the tool
// lists, in the tool's order within each maker.
//
// What the kinds tables do not say lives here: the maker at the start of each name,
// which serial kinds come through a USB-serial adapter, which page each device goes
// on, and the description of each optical device. A listed device this file cannot
// place, or a line here about a device nobody lists, fails the generator.
//
// Usage: guide_devices_gen OUTPUT_DIR
// Writes devices-nd.html, devices-ta.html, devices-ip.html (UTF-8 fragments for
// guide.html.in) and devices.txt (page and name of each listed device, and "-" with
// each kind of the table that the tool does not list, for the guide's check).
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../../ipline/core/ip_line.h"
#include "../../../telport3/core/kinds.h"
#include "main_rules.h"
#include "settings.h"

namespace {

std::string Utf8(const std::string &shiftJis)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::vector<char> in(shiftJis.begin(), shiftJis.end());
    std::vector<char> out(shiftJis.size() * 3 + 4);
    char *inp = in.data();
    char *outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return std::string();
    return std::string(out.data(), outp);
}

std::string Html(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Every name begins with its maker and a blank.
const char *const kMakers[] = {"NTT-ME", "NTT", "I-O DATA", "日興電機製作所", "エフシステムズ",
                               "IT住宅研究所", "ALEXON", "NEC", "アイコム"};

// Serial kinds whose device is attached by USB and seen as a COM port.
const std::set<int32_t> kUsbSerialKinds = {7, 6};

enum class Page { NumberDisplay = 4, TerminalAdapter = 5 };

// Analog-list devices that the tool moves to the optical list: the page their line
// belongs to.
const std::map<int32_t, Page> kMovedDevicePages = {
    {lintest::kCodeVeAg1, Page::NumberDisplay},
    {lintest::kCodeVeIg1, Page::TerminalAdapter},
};

// The optical devices of the shipped IP-line library (HTML).
const std::map<int32_t, const char *> kOpticalDescriptions = {
    {221, "ひかり電話対応ルーター（ホームゲートウェイ）に、このパソコンを子機（内線）として登録して使います。"
          "機器の IPアドレスと、登録したときの内線番号・パスワードを設定します（10ページ）。"},
    {222, "IP-PBX に、このパソコンを内線（IP電話機）として登録して使います。"
          "設定する内容はホームゲートウェイと同じです。"},
    {lintest::kCodeVeAg1, "アナログ回線の機器ですが、LAN経由で使うため光回線対応機器として扱います。"
                          "このパソコンを機器の内線として登録して使います。"
                          "<span class=\"nw\">「アナログ/INS64回線」</span>の一覧にも表示されます。"},
    {lintest::kCodeVeIg1, "INS64回線の機器ですが、LAN経由で使うため光回線対応機器として扱います。"
                          "このパソコンを機器の内線として登録して使います。"
                          "<span class=\"nw\">「アナログ/INS64回線」</span>の一覧にも表示されます。"},
};

bool Fail(const std::string &why)
{
    std::fprintf(stderr, "guide_devices_gen: %s\n", why.c_str());
    return false;
}

struct Row {
    std::string maker, connection, remark;
    std::vector<std::string> names;
};

struct Listed {
    int page;
    std::string name;
};

bool MakerOf(const std::string &name, std::string &maker)
{
    for (const char *m : kMakers)
        if (name.rfind(std::string(m) + " ", 0) == 0) {
            maker = m;
            return true;
        }
    return Fail("no maker known for \"" + name + "\"");
}

// The analog list, grouped by maker and connection in the order each first appears.
bool AnalogRows(std::vector<Row> (&pages)[2], std::vector<Listed> &listed, std::set<int32_t> &placed)
{
    std::vector<TKindRecord> records(tp::KindCount(0));
    tp::FillKindRecords(0, records.data(), records.size());
    std::vector<lintest::KindInfo> kinds;
    for (const TKindRecord &r : records)
        kinds.push_back({std::string(r.Name, strnlen(r.Name, sizeof r.Name)), r.TypeCode, r.USBFlag});

    for (const lintest::DeviceItem &item : lintest::AnalogDeviceItems(kinds, ipline::kIpLineVersion)) {
        const std::string name = Utf8(item.Text);
        Row row;
        if (!MakerOf(name, row.maker))
            return false;
        Page page;
        const tp::Family family = tp::FamilyOf(item.Code);
        if (family == tp::Family::None) {
            const auto moved = kMovedDevicePages.find(item.Code);
            if (moved == kMovedDevicePages.end() || !lintest::VeSwitchNotice(ipline::kIpLineVersion, item.Code))
                return Fail("\"" + name + "\" is of no family and the tool does not move it to the optical list");
            placed.insert(item.Code);
            page = moved->second;
            row.connection = "LAN";
            row.remark = "（詳細設定が必要なため、光回線対応機器として扱います）";
        } else {
            page = (family == tp::Family::ND || family == tp::Family::NDA || family == tp::Family::FSK ||
                    family == tp::Family::ALEXON)
                       ? Page::NumberDisplay
                       : Page::TerminalAdapter;
            const bool usb = family == tp::Family::USB || family == tp::Family::ITMUX;
            if (kUsbSerialKinds.count(item.Code)) {
                placed.insert(item.Code);
                row.connection = "COMポート（USBシリアル）";
            } else {
                row.connection = usb ? "USB" : "COMポート";
            }
        }
        std::vector<Row> &rows = pages[page == Page::NumberDisplay ? 0 : 1];
        Row *into = nullptr;
        for (Row &r : rows)
            if (r.maker == row.maker && r.connection == row.connection && r.remark == row.remark)
                into = &r;
        if (!into) {
            rows.push_back(row);
            into = &rows.back();
        }
        into->names.push_back(name);
    }
    for (int p = 0; p < 2; ++p)
        for (const Row &r : pages[p])
            for (const std::string &name : r.names)
                listed.push_back({p == 0 ? 4 : 5, name});
    // The names of the table that the tool does not list (extended mode only).
    for (size_t i = kinds.size(); i < tp::kKindRowCount; ++i)
        listed.push_back({0, Utf8(tp::KindRows()[i].name)});
    return true;
}

std::string AnalogTable(const std::vector<Row> &rows)
{
    std::string out = "<table class=\"devices\">\n"
                      "    <tr><th>メーカー</th><th>機器名（「対応機器」欄の表示）</th>"
                      "<th style=\"width:18%\">接続</th></tr>\n";
    for (const Row &r : rows) {
        out += "    <tr><td>" + Html(r.maker) + "</td><td>";
        // A few names one to a line; a long list runs on, broken only between names.
        const bool runOn = r.names.size() > 3;
        for (size_t i = 0; i < r.names.size(); ++i) {
            const bool last = i + 1 == r.names.size();
            out += "<span class=\"nw\">" + Html(r.names[i]) + (runOn && !last ? "、" : "") + "</span>";
            if (!last && !runOn)
                out += "<br>";
        }
        out += Html(r.remark) + "</td><td>" + Html(r.connection) + "</td></tr>\n";
    }
    out += "  </table>\n";
    return out;
}

bool OpticalTable(std::string &out, std::vector<Listed> &listed, std::set<int32_t> &described)
{
    std::vector<TKindRecord> records(ipline::IpKindCount());
    ipline::FillIpKinds(records.data(), records.size());
    std::vector<lintest::KindInfo> kinds;
    for (const TKindRecord &r : records)
        kinds.push_back({std::string(r.Name, strnlen(r.Name, sizeof r.Name)), r.TypeCode, r.USBFlag});
    const lintest::LintestSettings fresh; // a new installation's settings
    out = "<table>\n"
          "    <tr><th style=\"width:38%\">機器名（「対応機器」欄の表示）</th><th>説明</th></tr>\n";
    for (const lintest::DeviceItem &item : lintest::OpticalDeviceItems(kinds, fresh.UseBelleBox, fresh.UseOGW)) {
        const std::string name = Utf8(item.Text);
        const auto text = kOpticalDescriptions.find(item.Code);
        if (text == kOpticalDescriptions.end())
            return Fail("no description for the optical device \"" + name + "\"");
        described.insert(item.Code);
        out += "    <tr><td><span class=\"nw\">" + Html(name) + "</span></td><td>" + text->second +
               "</td></tr>\n";
        listed.push_back({6, name});
    }
    out += "  </table>\n";
    return true;
}

bool Write(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out.good() || Fail("cannot write " + path);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: guide_devices_gen OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<Row> pages[2];
    std::vector<Listed> listed;
    std::set<int32_t> placed, described;
    std::string optical;
    if (!AnalogRows(pages, listed, placed) || !OpticalTable(optical, listed, described))
        return 1;
    // Nothing here about devices that no list shows.
    for (int32_t code : kUsbSerialKinds)
        if (!placed.count(code))
            return Fail("USB-serial kind " + std::to_string(code) + " is not listed"), 1;
    for (const auto &moved : kMovedDevicePages)
        if (!placed.count(moved.first))
            return Fail("moved device " + std::to_string(moved.first) + " is not listed"), 1;
    for (const auto &text : kOpticalDescriptions)
        if (!described.count(text.first))
            return Fail("optical device " + std::to_string(text.first) + " is not listed"), 1;

    // The kinds nobody lists go last.
    std::stable_partition(listed.begin(), listed.end(), [](const Listed &l) { return l.page != 0; });
    const std::string header = "<!-- Generated by guide_devices_gen from the kinds tables: do not edit. -->\n  ";
    std::string list = "# page<TAB>name: the devices the tool lists, in the guide's order; page - for the\n"
                       "# kinds of the table that the tool does not list. Generated by guide_devices_gen.\n";
    for (const Listed &l : listed)
        list += (l.page ? std::to_string(l.page) : std::string("-")) + "\t" + l.name + "\n";
    const bool ok = Write(dir + "/devices-nd.html", header + AnalogTable(pages[0])) &&
                    Write(dir + "/devices-ta.html", header + AnalogTable(pages[1])) &&
                    Write(dir + "/devices-ip.html", header + optical) && Write(dir + "/devices.txt", list);
    return ok ? 0 : 1;
}
