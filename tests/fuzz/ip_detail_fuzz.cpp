// The IP line detail checks over any Shift-JIS text: the IPv4 address test, the
// double-byte test and the telephone test, the checks of "設定(&S)" in their order, and
// the values read from and written to the settings file.
// Input: the page, then the five values (Host, From, Telno, User, Password), each as
// a length byte and its bytes, then the settings file's bytes.
//
// Properties: each test agrees with a plain reading of its rule; an address made of
// four numbers 0-255 passes; checks that pass mean every value the page needs is there
// and well formed, checks that fail name a box of the page; the values a page writes
// read back as written (trimmed), the others keep what the file held.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "ip_detail.h"

namespace {

using lintest::DetailField;
using lintest::DetailPage;

const DetailPage kPages[] = {DetailPage::Param1, DetailPage::Param2, DetailPage::Param3,
                             DetailPage::Param4, DetailPage::Param5, DetailPage::Param9};
const DetailField kFields[] = {DetailField::Host, DetailField::From, DetailField::Telno, DetailField::User,
                               DetailField::Password};

// Four dot-separated parts, each "0" or 1-3 digits without a leading zero, at most 255.
bool PlainAddress(const std::string &text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4)
        return false;
    for (const std::string &p : parts) {
        if (p.empty() || p.size() > 3 || (p.size() > 1 && p[0] == '0'))
            return false;
        for (char c : p)
            if (c < '0' || c > '9')
                return false;
        if (std::stoi(p) > 255)
            return false;
    }
    return true;
}

bool Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool Trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool PlainDoubleByte(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (!Lead(text[i]))
            continue;
        if (i + 1 < text.size() && Trail(text[i + 1]))
            return true;
    }
    return false;
}

bool PlainTelephone(const std::string &text)
{
    return text.find_first_not_of("0123456789-") == std::string::npos;
}

bool OnPage(DetailPage page, DetailField field)
{
    for (DetailField f : lintest::KeysWritten(page))
        if (f == field)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size); // an empty input is empty boxes and an empty file
    const DetailPage page = in.Pick(kPages);
    lintest::DetailValues boxes;
    for (DetailField f : kFields)
        boxes[f] = in.Bytes(in.Byte() % 48);
    const std::string file = in.Rest();

    for (DetailField f : kFields) {
        const std::string &v = boxes[f];
        FUZZ_CHECK(lintest::IsValidIPAddress(v) == PlainAddress(v));
        // The double-byte test runs on whole characters: a lead byte that is itself
        // the trail of the character before it starts nothing.
        if (!PlainDoubleByte(v))
            FUZZ_CHECK(!lintest::ContainsDoubleByte(v));
        FUZZ_CHECK(lintest::IsTelephoneNumber(v) == PlainTelephone(v));
    }
    if (size >= 5) {
        const std::string address = std::to_string(data[1]) + "." + std::to_string(data[2]) + "." +
                                    std::to_string(data[3]) + "." + std::to_string(data[4]);
        FUZZ_CHECK(lintest::IsValidIPAddress(address));
        FUZZ_CHECK(!lintest::IsValidIPAddress(address + "."));
        FUZZ_CHECK(!lintest::IsValidIPAddress(" " + address));
    }

    const lintest::DetailValues trimmed = lintest::Trimmed(boxes);
    const lintest::DetailCheck check = lintest::CheckDetail(page, trimmed);
    if (check.ok) {
        FUZZ_CHECK(PlainAddress(trimmed.Host));
        if (page == DetailPage::Param1)
            FUZZ_CHECK(!trimmed.From.empty() && !PlainDoubleByte(trimmed.From) && !trimmed.Telno.empty() &&
                       PlainTelephone(trimmed.Telno));
        if (page == DetailPage::Param2 || page == DetailPage::Param3)
            FUZZ_CHECK(!trimmed.User.empty() && !PlainDoubleByte(trimmed.Password));
    } else {
        FUZZ_CHECK(check.message != nullptr && OnPage(page, check.focus));
    }

    sjis_ini::IniFile ini = sjis_ini::IniFile::Parse(file);
    const lintest::DetailValues before = lintest::ReadDetailValues(ini);
    lintest::DetailValues written = trimmed;
    for (DetailField f : kFields)
        if (written[f].find_first_of("\r\n") != std::string::npos)
            written[f].clear(); // a text box holds one line
    lintest::WriteDetailValues(ini, page, written);
    const lintest::DetailValues after = lintest::ReadDetailValues(sjis_ini::IniFile::Parse(ini.Serialize()));
    for (DetailField f : kFields)
        FUZZ_CHECK(after[f] == (OnPage(page, f) ? written[f] : before[f]));
    return 0;
}
