// The version dialog's texts over any numbers the system and the libraries report.
// Input: the numbers, read in order (missing bytes are zeros), then the service-pack
// text (up to 127 UTF-16 units, as the system's version record holds).
//
// Properties: each text carries its numbers so that they read back; thousands
// separators stand every three digits and nothing else changes; the percentage and
// the progress bar are the rounded quotient; the kinds count is corrected only by the
// BelleBox and gateway kinds a library of that version lists.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "texts.h"
#include "version_info.h"

namespace {

std::wstring Wide(const char *text)
{
    return std::wstring(text, text + std::strlen(text));
}

std::wstring Digits(double rounded)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(rounded));
    return Wide(buffer);
}

double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

void CheckThousands(double value, wchar_t separator)
{
    if (!std::isfinite(value) || separator == L'-' || (separator >= L'0' && separator <= L'9'))
        return;
    const std::wstring text = lintest::FormatThousands(value, separator);
    const double rounded = RoundHalfAway(value);
    std::wstring plain;
    size_t i = 0;
    if (rounded < 0) {
        FUZZ_CHECK(!text.empty() && text[0] == L'-');
        i = 1;
    }
    const std::wstring digits = Digits(rounded);
    // Separators every three digits counted from the right.
    for (size_t k = 0; i < text.size(); ++i, ++k) {
        const size_t fromRight = text.size() - i;
        if (k > 0 && fromRight % 4 == 0) {
            FUZZ_CHECK(text[i] == separator);
            continue;
        }
        plain += text[i];
    }
    if (plain != digits)
        std::fprintf(stderr, "value %.17g gave \"%ls\"\n", value, text.c_str());
    FUZZ_CHECK(plain == digits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    lintest::FileVersion file;
    file.ms = in.Take<uint32_t>();
    file.ls = in.Take<uint32_t>();
    const uint32_t library = in.Take<uint32_t>();
    const int32_t count = in.Take<int32_t>();
    const uint8_t flags = in.Take<uint8_t>();
    const uint64_t available = in.Take<uint64_t>() >> (flags & 0x3F);
    const uint64_t total = in.Take<uint64_t>() >> (flags & 0x3F);
    const double anyValue = in.Take<double>();
    const wchar_t separator = static_cast<wchar_t>(in.Take<uint16_t>());
    lintest::OsVersion os;
    os.platform = static_cast<lintest::OsPlatform>(in.Take<uint8_t>() % 3);
    os.major = in.Take<uint8_t>() % 12;
    os.minor = in.Take<uint8_t>();
    os.build = in.Take<uint32_t>();
    os.workstation = flags & 0x40;
    os.suiteMask = in.Take<uint16_t>();
    const uint32_t productType = in.Take<uint8_t>();
    while (in.Left() >= 2 && os.servicePack.size() < 127)
        os.servicePack += static_cast<wchar_t>(in.Take<uint16_t>());

    // Title: the tool's name, then "Version a.b" or "Version a.b.c".
    const std::wstring title = lintest::VersionTitle(&file);
    FUZZ_CHECK(title.rfind(lintest::kToolCaption, 0) == 0);
    const unsigned a = file.ms >> 16, b = file.ms & 0xFFFF, c = file.ls >> 16;
    std::wstring version = L"  Version " + std::to_wstring(a) + L"." + std::to_wstring(b);
    if (c != 0)
        version += L"." + std::to_wstring(c);
    FUZZ_CHECK(title == std::wstring(lintest::kToolCaption) + version);
    FUZZ_CHECK(lintest::VersionTitle(nullptr) == lintest::kToolCaption);

    FUZZ_CHECK(lintest::LibraryVersionText(&library) ==
               L":  " + std::to_wstring(library >> 24) + L"." + std::to_wstring((library >> 16) & 0xFF) + L"." +
                   std::to_wstring((library >> 8) & 0xFF) + L"." + std::to_wstring(library & 0xFF));
    FUZZ_CHECK(lintest::LibraryVersionText(nullptr) == L":  ");
    FUZZ_CHECK(lintest::AdapterCountText(count) == L":  " + std::to_wstring(count));

    // A kinds list of up to 40 codes around the IP devices': the count never grows,
    // never goes below zero, drops only by the BelleBox and gateway kinds listed, and
    // stays whole with both settings on.
    const bool belle = flags & 1, gateways = flags & 2;
    std::vector<int32_t> codes;
    for (uint32_t i = 0, n = static_cast<uint32_t>(count) % 41; i < n; ++i)
        codes.push_back(200 + static_cast<int32_t>(((library >> (i % 32)) ^ (i * 7u)) % 100u));
    int optional = 0;
    for (const int32_t c : codes)
        optional += c == 241 || (c >= 256 && c <= 259);
    const int corrected = lintest::CorrectedIpAdapterCount(library, codes, belle, gateways);
    FUZZ_CHECK(corrected <= static_cast<int>(codes.size()) && corrected >= static_cast<int>(codes.size()) - optional);
    FUZZ_CHECK(corrected >= 0);
    FUZZ_CHECK(lintest::CorrectedIpAdapterCount(library, codes, true, true) == static_cast<int>(codes.size()));

    // The system line: the name, then the numbers in brackets.
    const std::wstring edition = lintest::EditionName(os.major, os.minor, productType);
    FUZZ_CHECK(edition.empty() || (os.major == 6 || os.major == 10));
    const std::wstring name = lintest::OsName(os, edition);
    const std::wstring line = lintest::OsVersionText(os, edition);
    FUZZ_CHECK(line.rfind(name, 0) == 0);
    FUZZ_CHECK(!line.empty() && line.back() == L']');
    if (lintest::NeedsEditionName(os))
        FUZZ_CHECK(edition.empty() || name.find(edition) != std::wstring::npos);

    // Memory line, bar and percentage.
    const wchar_t sep = separator == 0 ? L',' : separator;
    const std::wstring memory = lintest::MemoryText(available, total, sep);
    FUZZ_CHECK(memory.size() > 4 && memory.compare(memory.size() - 5, 5, L" (KB)") == 0);
    const lintest::MemoryBar bar = lintest::MemoryBarRange(available, total);
    FUZZ_CHECK(bar.max == static_cast<int64_t>(RoundHalfAway(total / 1024.0)));
    FUZZ_CHECK(bar.position == static_cast<int64_t>(RoundHalfAway(available / 1024.0)));
    const std::wstring percent = lintest::MemoryPercentText(available, total);
    FUZZ_CHECK(percent.size() >= 7 && percent[0] == L'[' && percent.compare(percent.size() - 3, 3, L" %]") == 0);
    if (total == 0)
        FUZZ_CHECK(percent == L"[0.0 %]");
    else if (available <= total)
        FUZZ_CHECK(std::wcstod(percent.c_str() + 1, nullptr) <= 100.0);

    CheckThousands(available / 1024.0, sep);
    CheckThousands(anyValue, sep);
    return 0;
}
