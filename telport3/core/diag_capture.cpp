/*
 * Writes and reads a line-based text record of serial-port traffic: a fixed header (magic and
 * version, tool, kind, port settings, start time, "chunks:"), chunk lines giving time, direction,
 * hex bytes and the same bytes as escaped text, then an "end:" line with totals. CaptureWriter
 * builds the text in pieces: Header, then Chunk for each chunk in order (which also adds up the
 * totals), then End; WriteCapture runs that sequence for a whole Capture. ReadCapture parses such
 * text back and checks every line against the format and the totals. On the first problem it stops
 * and fills a CaptureError with a 1-based line number and a message, which DescribeCaptureError
 * formats.
 */
#include "diag_capture.h"

#include <cstdio>
#include <cstring>

namespace tp {

namespace {

// The first word of the first line; the reader also uses it to tell a file of another format
// version from a file of another kind.
const char kMagic[] = "telport-capture";
// The writer emits upper-case digits; HexValue reads either case.
const char kHex[] = "0123456789ABCDEF";

// Longest time the reader takes: 999999999.999 s (over 31 years).
constexpr uint64_t kMaxSeconds = 999999999;

// The frame letter for a DCB parity code; ParsePort maps the letter back by its position in the
// same "NOEMS" order.
char ParityLetter(uint8_t parity)
{
    static const char letters[] = "NOEMS"; // DCB: NOPARITY 0, ODD 1, EVEN 2, MARK 3, SPACE 4
    return parity < 5 ? letters[parity] : '?';
}

// DCB stop-bit codes 0, 1 and 2 as text; ParsePort reads "1", "1.5" and "2" back to the same
// codes.
const char *StopText(uint8_t stopBits)
{
    switch (stopBits) {
    case 0: return "1";
    case 1: return "1.5";
    case 2: return "2";
    }
    return "?";
}

// Seconds right-aligned in 10 columns, then three decimals: 12345 ms gives "12.345" after 8
// blanks, 14 characters in all.
std::string TimeText(uint64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10llu.%03u", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned>(ms % 1000));
    return text;
}

// Bytes below 0x20 and DEL only; bytes from 0x80 up are not control characters here.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A header word: something, with neither blanks nor control characters.
bool IsWord(const std::string &text)
{
    // An empty name is no word, so the writer puts "-" in its place and the line keeps its count
    // of words.
    if (text.empty())
        return false;
    for (char c : text)
        if (c == ' ' || IsControl(c))
            return false;
    return true;
}

// Header values are one line each, without control characters: those become blanks.
std::string OneLine(const std::string &text)
{
    std::string out;
    // Each control character becomes one blank, so the value keeps its length.
    for (char c : text)
        out += IsControl(c) ? ' ' : c;
    return out;
}

// One chunk line: the time field, " rx" or " tx", " XX" for each byte, then the same bytes escaped
// in quotes. A byte 'A' adds " 41" and the text "A", so the reader can check one against the
// other.
std::string ChunkLine(const std::string &time, CaptureDirection direction, const char *bytes, size_t n)
{
    std::string line = time;
    line += direction == CaptureDirection::Received ? " rx" : " tx";
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        line += ' ';
        line += kHex[c >> 4];
        line += kHex[c & 15];
    }
    line += " \"";
    line += EscapeCaptureText(std::string(bytes, n));
    line += "\"\n";
    return line;
}

// ---- reading ----

class Fault {
public:
    // Holds the caller's CaptureError. Each call records a line number (0 for none) and a message
    // and returns false, so one statement both reports a problem and ends the read.
    Fault(CaptureError &error) : error_(error) {}
    bool operator()(size_t line, const std::string &message)
    {
        error_.line = line;
        error_.message = message;
        return false;
    }

private:
    CaptureError &error_;
};

std::string Quoted(const std::string &text)
{
    // A line quoted in a message: at most 40 characters, escaped.
    std::string shown = EscapeCaptureText(text.substr(0, 40));
    // The "..." tells the reader of the message that the quoted line was cut.
    if (text.size() > 40)
        shown += "...";
    return "'" + shown + "'";
}

// Splits on blanks only, and runs of blanks give no empty words: "a  b " gives {"a", "b"}.
std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool ParseUnsigned(const std::string &text, uint64_t max, uint64_t &out)
{
    // At most 12 digits, 999999999999 at most, so the value cannot overflow 64 bits before the max
    // check; a sign or any other character fails.
    if (text.empty() || text.size() > 12)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max)
        return false;
    out = value;
    return true;
}

// "12.345" -> 12345 ms; exactly three decimals.
bool ParseTime(const std::string &text, uint64_t &ms)
{
    const size_t dot = text.find('.');
    // Exactly three digits after the first dot: "12.34" and "12.3456" fail, and a second dot fails
    // in ParseUnsigned.
    if (dot == std::string::npos || text.size() - dot - 1 != 3)
        return false;
    uint64_t seconds = 0, millis = 0;
    if (!ParseUnsigned(text.substr(0, dot), kMaxSeconds, seconds) ||
        !ParseUnsigned(text.substr(dot + 1), 999, millis))
        return false;
    // "12.345" gives 12 * 1000 + 345 = 12345 ms.
    ms = seconds * 1000 + millis;
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "9600 7E1 fParity=1 fOutxCtsFlow=1 fDtrControl=0 fRtsControl=2" after the port name.
bool ParsePort(const std::vector<std::string> &words, CaptureHeader &h, std::string &why)
{
    // Seven words: name, speed, frame and four flags. Header always writes seven, because a name
    // that is not a word becomes "-".
    if (words.size() != 7) {
        why = "the port line needs a name, a speed, a frame such as 8N1 and the four DCB flags";
        return false;
    }
    h.portName = words[0];
    uint64_t baud = 0;
    // A speed from 1 to 4000000; zero is refused.
    if (!ParseUnsigned(words[1], 4000000, baud) || baud == 0) {
        why = "bad port speed " + Quoted(words[1]);
        return false;
    }
    h.port.baudRate = static_cast<uint32_t>(baud);
    const std::string &frame = words[2];
    const char *parities = "NOEMS";
    const char *p = frame.size() >= 3 ? std::strchr(parities, frame[1]) : nullptr;
    // std::strchr also finds the string's terminating NUL, so a NUL in the parity place is refused
    // by its own test.
    if (frame.size() < 3 || frame[0] < '5' || frame[0] > '8' || !p || frame[1] == 0) {
        why = "bad frame " + Quoted(frame) + " (data bits, parity N/O/E/M/S, stop bits: 8N1)";
        return false;
    }
    h.port.byteSize = static_cast<uint8_t>(frame[0] - '0');
    // Parity is the letter's index in "NOEMS": "7E1" gives byteSize 7, parity 2 and stopBits 0.
    h.port.parity = static_cast<uint8_t>(p - parities);
    // Everything after the data bits and the parity letter: "8N1.5" leaves "1.5", which is code 1.
    const std::string stop = frame.substr(2);
    if (stop == "1") h.port.stopBits = 0;
    else if (stop == "1.5") h.port.stopBits = 1;
    else if (stop == "2") h.port.stopBits = 2;
    else {
        why = "bad stop bits in " + Quoted(frame);
        return false;
    }
    const char *names[] = {"fParity=", "fOutxCtsFlow=", "fDtrControl=", "fRtsControl="};
    const uint64_t limits[] = {1, 1, 2, 3};
    uint64_t values[4] = {};
    // Each flag word must start with its own name, in this fixed order, followed by a number
    // within its limit: fParity and fOutxCtsFlow 0 to 1, fDtrControl 0 to 2, fRtsControl 0 to 3.
    for (size_t i = 0; i < 4; ++i) {
        const std::string &w = words[3 + i];
        const size_t n = std::strlen(names[i]);
        if (w.compare(0, n, names[i]) != 0 || !ParseUnsigned(w.substr(n), limits[i], values[i])) {
            why = "expected " + std::string(names[i]) + "<0 to " + std::to_string(limits[i]) +
                  "> but found " + Quoted(w);
            return false;
        }
    }
    h.port.parityCheck = values[0] != 0;
    h.port.ctsOutputFlow = values[1] != 0;
    h.port.dtrControl = static_cast<uint8_t>(values[2]);
    h.port.rtsControl = static_cast<uint8_t>(values[3]);
    return true;
}

// The text between quotes, unescaped; false with the reason for a bad escape.
bool Unescape(const std::string &text, std::string &out, std::string &why)
{
    // This reverses EscapeCaptureText. A bare '"' is refused because the writer always escapes it.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            why = "an unescaped '\"' inside the text";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) {
            why = "the text ends inside an escape";
            return false;
        }
        switch (text[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            // \x takes exactly two hex digits of either case; "\x4" at the end of the text fails,
            // and i then skips past both digits.
            const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "bad \\x escape in the text";
                return false;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            why = std::string("unknown escape \\") + text[i] + " in the text";
            return false;
        }
    }
    return true;
}

} // namespace

std::string EscapeCaptureText(const std::string &bytes)
{
    std::string out;
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r': out += "\\r"; continue;
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string CaptureWriter::Header(const CaptureHeader &h) const
{
    char port[160];
    std::snprintf(port, sizeof port, "%u %u%c%s fParity=%d fOutxCtsFlow=%d fDtrControl=%u fRtsControl=%u",
                  static_cast<unsigned>(h.port.baudRate), static_cast<unsigned>(h.port.byteSize),
                  ParityLetter(h.port.parity), StopText(h.port.stopBits), h.port.parityCheck ? 1 : 0,
                  h.port.ctsOutputFlow ? 1 : 0, static_cast<unsigned>(h.port.dtrControl),
                  static_cast<unsigned>(h.port.rtsControl));
    // A port name or family that is not a single word becomes "-", so the port line keeps the 7
    // words ParsePort needs and the kind line keeps 2.
    std::string name = IsWord(h.portName) ? h.portName : std::string("-");
    std::string family = IsWord(h.family) ? h.family : std::string("-");
    std::string text = std::string(kMagic) + " " + std::to_string(kCaptureFormatVersion) + "\n";
    // The reader refuses any line with a control character, so free text is flattened first.
    text += "tool: " + OneLine(h.tool) + "\n";
    text += "kind: " + std::to_string(h.typeCode) + " " + family + "\n";
    text += "port: " + name + " " + port + "\n";
    text += "started: " + OneLine(h.started) + "\n";
    text += "chunks:\n";
    return text;
}

std::string CaptureWriter::Chunk(const CaptureChunk &chunk)
{
    // These totals feed End, so Chunk must be called once for every chunk before End.
    ++chunks_;
    (chunk.direction == CaptureDirection::Received ? received_ : sent_) += chunk.bytes.size();
    // Times are clamped to the largest one ParseTime accepts, 999999999.999 s.
    const uint64_t ms = chunk.timeMs > kMaxSeconds * 1000 + 999 ? kMaxSeconds * 1000 + 999 : chunk.timeMs;
    std::string text;
    size_t at = 0;
    // Splits the bytes into lines of at most kCaptureBytesPerLine. Later lines start with 10
    // blanks and "+   ", the same 14 columns as the time field, and the reader takes the "+" word
    // as a continuation; 2 * kCaptureBytesPerLine + 1 bytes give three lines.
    do {
        const size_t n = chunk.bytes.size() - at < kCaptureBytesPerLine ? chunk.bytes.size() - at
                                                                        : kCaptureBytesPerLine;
        text += ChunkLine(at == 0 ? TimeText(ms) : std::string(10, ' ') + "+   ", chunk.direction,
                          chunk.bytes.data() + at, n);
        at += n;
    } while (at < chunk.bytes.size());
    return text;
}

std::string CaptureWriter::End() const { return EndLine(chunks_, received_, sent_); }

// Shared with ReadCapture, which compares the file's end line with this text exactly.
std::string CaptureWriter::EndLine(size_t chunks, uint64_t received, uint64_t sent)
{
    return "end: " + std::to_string(chunks) + " chunks, " + std::to_string(received) + " bytes received, " +
           std::to_string(sent) + " bytes sent\n";
}

std::string WriteCapture(const Capture &capture)
{
    // A fresh writer, so the totals count only this capture's chunks.
    CaptureWriter writer;
    std::string text = writer.Header(capture.header);
    for (const CaptureChunk &chunk : capture.chunks)
        text += writer.Chunk(chunk);
    return text + writer.End();
}

bool ReadCapture(const std::string &text, Capture &out, CaptureError &error)
{
    Fault fault(error);
    // Reset first, so after a failure out holds only what was parsed before the problem.
    out = Capture{};
    // Split into lines; a final line without its line end is a cut-off file.
    std::vector<std::string> lines;
    size_t start = 0;
    bool lastEnded = true;
    while (start < text.size()) {
        // LF ends a line and a CR just before it is dropped, so files with CR LF and with LF both
        // read.
        size_t end = text.find('\n', start);
        lastEnded = end != std::string::npos;
        if (!lastEnded)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kCaptureMaxLine)
            return fault(lines.size() + 1, "line longer than " + std::to_string(kCaptureMaxLine) + " characters");
        // A tab or a lone CR inside a line counts too, because escaping keeps every control
        // character out of the writer's output.
        for (char c : line)
            if (IsControl(c)) {
                char what[64];
                std::snprintf(what, sizeof what, "a control character (0x%02X) in the line (not a capture file?)",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                return fault(lines.size() + 1, what);
            }
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty())
        return fault(0, "the file is empty");

    // Header: fixed lines in a fixed order.
    const std::string magic = std::string(kMagic) + " " + std::to_string(kCaptureFormatVersion);
    if (lines[0] != magic) {
        // sizeof kMagic - 1 is the length without the NUL; a first line that starts with the magic
        // but has another version gets its own message.
        if (lines[0].compare(0, sizeof kMagic - 1, kMagic) == 0)
            return fault(1, "capture format " + Quoted(lines[0]) + " is not the one this tool reads (" + magic + ")");
        return fault(1, "not a capture file: it should begin with '" + magic + "'");
    }
    const char *keys[] = {"tool: ", "kind: ", "port: ", "started: ", "chunks:"};
    for (size_t k = 0; k < 5; ++k) {
        const size_t n = k + 1;
        if (n >= lines.size())
            return fault(n + 1, std::string("the file ends before its '") + keys[k] + "' line (cut off?)");
        const std::string &line = lines[n];
        const size_t keyLength = std::strlen(keys[k]);
        if (line.compare(0, keyLength, keys[k]) != 0)
            return fault(n + 1, std::string("expected the '") + keys[k] + "' line but found " + Quoted(line));
        const std::string value = line.substr(keyLength);
        CaptureHeader &h = out.header;
        std::string why;
        switch (k) {
        case 0:
            h.tool = value;
            break;
        case 1: {
            const std::vector<std::string> w = Words(value);
            uint64_t code = 0;
            // A type code of up to 99999, then exactly one family word.
            if (w.size() != 2 || !ParseUnsigned(w[0], 99999, code))
                return fault(n + 1, "the kind line needs a type code and a family name: " + Quoted(line));
            h.typeCode = static_cast<int32_t>(code);
            h.family = w[1];
            break;
        }
        case 2:
            if (!ParsePort(Words(value), h, why))
                return fault(n + 1, why);
            break;
        case 3:
            h.started = value;
            break;
        case 4:
            // The key is "chunks:" with no blank after it, so any text after it, even a single
            // blank, is refused.
            if (!value.empty())
                return fault(n + 1, "nothing may follow 'chunks:'");
            break;
        }
    }

    // Chunks up to the end line.
    uint64_t received = 0, sent = 0;
    size_t lineCount = 0; // chunk lines, for the continuation rule
    for (size_t i = 6; i < lines.size(); ++i) {
        const size_t number = i + 1;
        const std::string &line = lines[i];
        if (line.compare(0, 5, "end: ") == 0) {
            if (i + 1 != lines.size())
                return fault(number + 1, "text after the end line");
            if (!lastEnded)
                return fault(number, "the end line has no line end (cut off?)");
            unsigned long long c = 0, r = 0, s = 0;
            // sscanf ignores anything after the last count, so the exact comparison with EndLine
            // below also refuses extra text or differently written numbers such as "01".
            if (std::sscanf(line.c_str(), "end: %llu chunks, %llu bytes received, %llu bytes sent", &c, &r, &s) != 3)
                return fault(number, "bad end line " + Quoted(line));
            // Each total must match what the chunk lines added up to, so a dropped or edited line
            // shows here.
            if (c != out.chunks.size() || r != received || s != sent)
                return fault(number, "the end line counts " + std::to_string(c) + " chunks, " + std::to_string(r) +
                                         " bytes received, " + std::to_string(s) + " bytes sent, but the file holds " +
                                         std::to_string(out.chunks.size()) + ", " + std::to_string(received) + ", " +
                                         std::to_string(sent) + " (lines lost or changed?)");
            if (line + "\n" != CaptureWriter::EndLine(out.chunks.size(), received, sent))
                return fault(number, "bad end line " + Quoted(line));
            return true;
        }
        // "<time> <rx|tx> <hex>... "<text>"", or "+" in place of the time.
        const size_t quote = line.find('"');
        // The time, direction and hex words hold no '"', so the first quote opens the text. The
        // line must end with a second quote after it, which gives at least two characters from the
        // first quote on.
        if (quote == std::string::npos || line.size() < quote + 2 || line.back() != '"')
            return fault(number, "a chunk line ends with its text in double quotes: " + Quoted(line));
        const std::vector<std::string> w = Words(line.substr(0, quote));
        if (w.size() < 2)
            return fault(number, "a chunk line needs a time, rx or tx, and bytes: " + Quoted(line));
        CaptureDirection direction;
        if (w[1] == "rx")
            direction = CaptureDirection::Received;
        else if (w[1] == "tx")
            direction = CaptureDirection::Sent;
        else
            return fault(number, "direction must be rx or tx, not " + Quoted(w[1]));
        std::string bytes;
        for (size_t b = 2; b < w.size(); ++b) {
            const int hi = HexValue(w[b][0]);
            // Each hex word is exactly two digits.
            const int lo = w[b].size() == 2 ? HexValue(w[b][1]) : -1;
            if (hi < 0 || lo < 0)
                return fault(number, "bad hex byte " + Quoted(w[b]));
            bytes += static_cast<char>(hi * 16 + lo);
        }
        std::string shown, why;
        if (!Unescape(line.substr(quote + 1, line.size() - quote - 2), shown, why))
            return fault(number, why);
        // The hex bytes are the data; the quoted text must decode to the same bytes, or the line
        // was edited.
        if (shown != bytes)
            return fault(number, "the text in quotes does not match the hex bytes (line changed?)");
        if (bytes.empty() || bytes.size() > kCaptureBytesPerLine)
            return fault(number, "a chunk line holds 1 to " + std::to_string(kCaptureBytesPerLine) + " bytes, not " +
                                     std::to_string(bytes.size()));
        // "+" extends the previous chunk only if a chunk line came before, in the same direction,
        // and every line so far was full. With 16 per line, a 10-byte chunk cannot be continued.
        if (w[0] == "+") {
            if (lineCount == 0 || out.chunks.back().direction != direction ||
                out.chunks.back().bytes.size() % kCaptureBytesPerLine != 0)
                return fault(number, "a continuation line '+' follows a full line of the same direction");
            out.chunks.back().bytes += bytes;
        } else {
            uint64_t ms = 0;
            if (!ParseTime(w[0], ms))
                return fault(number, "bad time " + Quoted(w[0]) + " (seconds with three decimals: 12.345)");
            // Times may repeat but never decrease; continuation lines carry no time of their own.
            if (!out.chunks.empty() && ms < out.chunks.back().timeMs)
                return fault(number, "time goes backwards (" + w[0] + " after " +
                                         TimeText(out.chunks.back().timeMs).substr(
                                             TimeText(out.chunks.back().timeMs).find_first_not_of(' ')) + ")");
            out.chunks.push_back(CaptureChunk{ms, direction, bytes});
        }
        (direction == CaptureDirection::Received ? received : sent) += bytes.size();
        ++lineCount;
    }
    // If the last line had its line end, the missing end line would be the next line; otherwise
    // the cut-off last line is reported.
    return fault(lines.size() + (lastEnded ? 1 : 0),
                 "the file ends without its 'end:' line (cut off, or the capture did not finish)");
}

std::string DescribeCaptureError(const CaptureError &error)
{
    if (error.line == 0)
        return error.message;
    return "line " + std::to_string(error.line) + ": " + error.message;
}

std::string ReceivedBytes(const Capture &capture)
{
    // Only received chunks, in file order, joined into one byte string; times and sent data are
    // dropped.
    std::string bytes;
    for (const CaptureChunk &chunk : capture.chunks)
        if (chunk.direction == CaptureDirection::Received)
            bytes += chunk.bytes;
    return bytes;
}

} // namespace tp
