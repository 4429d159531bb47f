// Writes kit/telport3_texts.c, the texts a host shows for each result and line error.
//
// The Japanese texts of the line errors and of the USB dial boxes are taken from the
// library's own tables (LineErrorText, UsbDialFailureText), so the kit cannot say
// anything else than the library sends and shows. The English texts, and both texts of
// the results (the library has none of its own), live here. Every line error the
// library has must have its English text here, and nothing more: otherwise the
// generator fails.
//
// Usage: kit_texts_gen OUTPUT.c
// Compiled with -fexec-charset=CP932: the literals below become Shift-JIS, as the
// library's are.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../telport3/core/line_errors.h"
#include "../../telport3/core/usb_dial.h"
#include "telport3_types.h"

namespace {

struct Pair {
    int32_t code;
    std::string japanese; // Shift-JIS
    std::string english;
};

// One text for every setting the port refuses (2 to 6).
#define PORT_SETTINGS_REFUSED \
    "通信ポートの設定に失敗しました。機器の接続とポートのドライバーを確認してください。", \
        "The COM port refused its settings. Check the device's connection and the port's driver."

// Results of OpenCommLine[Ex]: every code the library returns.
const Pair kOpenResults[] = {
    {TP_OPEN_OK, "回線をオープンしました。", "The line is open."},
    {TP_OPEN_PORT_FAILED,
     "通信ポートがオープンできません。ポート番号を確認し、このポートを使っている他のプログラムを終了してください。",
     "The COM port cannot be opened. Check the port number and close any other program using this port."},
    {TP_OPEN_QUEUE_FAILED, PORT_SETTINGS_REFUSED},
    {TP_OPEN_TIMEOUTS_FAILED, PORT_SETTINGS_REFUSED},
    {TP_OPEN_GETSTATE_FAILED, PORT_SETTINGS_REFUSED},
    {TP_OPEN_SETSTATE_FAILED, PORT_SETTINGS_REFUSED},
    {TP_OPEN_EVENTMASK_FAILED, PORT_SETTINGS_REFUSED},
    {TP_OPEN_DTR_FAILED, "機器の制御信号を設定できませんでした。ケーブルと機器の電源を確認してください。",
     "The device's control line could not be raised. Check the cable and the device's power."},
    {TP_OPEN_UNSUPPORTED, "この機器には対応していません。", "This device is not supported."},
    {TP_OPEN_BAD_LINE, "回線番号が正しくありません。", "The line number is not valid."},
    {TP_OPEN_LINE_BUSY, "この回線はすでにオープンしています。", "This line is open already."},
    {TP_OPEN_NO_WINDOW, "着信を知らせるウィンドウがありません。", "There is no window to tell the calls to."},
    {TP_OPEN_USB_DRIVER_MISSING,
     "「%s」用のUSBドライバーが正しくセットアップされていないようです。ドライバーをセットアップしてください。",
     "The USB driver for \"%s\" does not seem to be set up. Please install it."},
};

const Pair kCloseResults[] = {
    {TP_CLOSE_DONE, "回線をクローズしました。", "The line is closed."},
};

// English beside the library's Japanese line error texts.
const std::map<int32_t, std::string> kLineErrorsEnglish = {
    {TP_LINEERROR_BREAK, "A break signal was received."},
    {TP_LINEERROR_FRAME, "A framing error occurred."},
    {TP_LINEERROR_RXPARITY, "A parity error occurred."},
    {TP_LINEERROR_RXOVER, "The receive buffer overflowed."},
    {TP_LINEERROR_OVERRUN, "Data was lost."},
    {TP_LINEERROR_TXFULL, "The transmit buffer is full."},
    {TP_LINEERROR_IOE, "An I/O error occurred."},
    {TP_LINEERROR_MODE, "The mode is not supported."},
    {TP_LINEERROR_PTO, "A time-out occurred."},
    {TP_LINEERROR_DNS, "No parallel device is selected."},
    {TP_LINEERROR_USB_LOAD, "ITUSB.DLL could not be loaded."},
    {TP_LINEERROR_USB_ENTRY, "A function address in ITUSB.DLL could not be obtained."},
    {TP_LINEERROR_USB_OTHER, "An error occurred."},
    {TP_LINEERROR_REOPEN, "The line could not be opened again after reading the call history."},
    {TP_LINEERROR_DEVICE_GONE, "The connection to the device was lost."},
};

// The highest code searched for line errors in the library's table.
const int32_t kLineErrorCodeLimit = 1000;

// English beside the library's dial box texts.
const std::map<int32_t, std::string> kDialBoxesEnglish = {
    {1, "Dialling failed."},
    {2, "Dialling failed.\nPress the dial button with the handset on the hook."},
};

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A C string literal of text in ASCII only: every byte of a Shift-JIS character as
// \xNN; a literal is split where an ASCII hex digit follows such an escape.
std::string Literal(const std::string &text)
{
    std::string out = "\"";
    bool afterEscape = false;
    char buffer[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t width = IsLeadByte(c) && i + 1 < text.size() ? 2 : 1;
            for (size_t k = 0; k < width; ++k) {
                std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[i + k]));
                out += buffer;
            }
            i += width - 1;
            afterEscape = true;
            continue;
        }
        if (afterEscape && IsHexDigit(static_cast<char>(c)))
            out += "\" \"";
        afterEscape = false;
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string Comment(const std::string &english)
{
    std::string out;
    for (char c : english)
        out += c == '\n' ? ' ' : c;
    return out;
}

void WriteTable(std::string &out, const char *name, const char *what, const std::vector<Pair> &pairs)
{
    out += "/* ";
    out += what;
    out += " */\nconst Telport3Text ";
    out += name;
    out += "[] = {\n";
    for (const Pair &p : pairs) {
        out += "    /* " + std::to_string(p.code) + ": " + Comment(p.english) + " */\n";
        out += "    {" + std::to_string(p.code) + ",\n     " + Literal(p.japanese) + ",\n     " + Literal(p.english) +
               "},\n";
    }
    out += "    {0, 0, 0}};\n\n";
}

bool Fail(const std::string &why)
{
    std::fprintf(stderr, "kit_texts_gen: %s\n", why.c_str());
    return false;
}

bool Generate(std::string &out)
{
    std::vector<Pair> lineErrors;
    for (int32_t code = 0; code <= kLineErrorCodeLimit; ++code) {
        const char *japanese = tp::LineErrorText(code);
        if (!japanese)
            continue;
        const auto english = kLineErrorsEnglish.find(code);
        if (english == kLineErrorsEnglish.end())
            return Fail("line error " + std::to_string(code) + " has no English text");
        lineErrors.push_back({code, japanese, english->second});
    }
    if (lineErrors.size() != kLineErrorsEnglish.size())
        return Fail("an English line error text has no line error in the library");

    const std::vector<Pair> dialBoxes = {
        {1, tp::UsbDialFailureText(tp::UsbDialFailure::Start), kDialBoxesEnglish.at(1)},
        {2, tp::UsbDialFailureText(tp::UsbDialFailure::NotReady), kDialBoxesEnglish.at(2)},
    };

    out = "/*\n"
          " * telport3_texts.c - the texts of telport3_texts.h. Generated by kit_texts_gen\n"
          " * (kit/generate/texts_gen.cpp) from the library's own Japanese texts and the English\n"
          " * beside them: do not edit, build the target kit_texts_update instead.\n"
          " * Japanese: Shift-JIS bytes (code page 932) as escapes; English: ASCII.\n"
          " */\n"
          "#include \"telport3_texts.h\"\n\n";
    WriteTable(out, "Telport3OpenResultTexts", "OpenCommLine / OpenCommLineEx results",
               std::vector<Pair>(std::begin(kOpenResults), std::end(kOpenResults)));
    WriteTable(out, "Telport3CloseResultTexts", "CloseCommLine / CloseCommLineEx result",
               std::vector<Pair>(std::begin(kCloseResults), std::end(kCloseResults)));
    WriteTable(out, "Telport3LineErrorTexts", "WM_LINEERROR codes: the Japanese is the Text the library sends",
               lineErrors);
    WriteTable(out, "Telport3DialBoxTexts", "The USB dial's message boxes: the Japanese is what the library shows",
               dialBoxes);
    out += "const Telport3Text *Telport3FindText(const Telport3Text *table, int32_t code)\n"
           "{\n"
           "    for (; table && table->Japanese; ++table)\n"
           "        if (table->Code == code)\n"
           "            return table;\n"
           "    return 0;\n"
           "}\n";
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit_texts_gen OUTPUT.c\n");
        return 2;
    }
    std::string text;
    if (!Generate(text))
        return 1;
    FILE *f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        std::fprintf(stderr, "kit_texts_gen: cannot write %s\n", argv[1]);
        if (f)
            std::fclose(f);
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
