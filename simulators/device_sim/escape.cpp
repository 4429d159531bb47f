/*
 * Converts between raw byte vectors and their two text forms: a backslash-escaped form in which
 * '|' separates pieces, and plain hex. split_pieces cuts a line at each unescaped '|' and leaves
 * every escape pair whole, so decode_escaped can then turn each piece into bytes. encode_escaped
 * and encode_hex write text that the matching decoder reads back. The decoders reject malformed
 * input as a whole with nullopt instead of returning part of the bytes.
 */
#include "escape.h"

namespace devsim {

namespace {

// Value of one hex digit in either case, or -1 for anything else, which every caller treats as a
// parse failure.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Upper-case digits, so encoded output always uses 'A'-'F' even though the decoders accept both
// cases.
const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::optional<Bytes> decode_escaped(const std::string& text) {
    Bytes out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        // A backslash as the last character is an unfinished escape, so "abc\" is rejected as a
        // whole.
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case '0': out.push_back(0); break;
            case 's': out.push_back(' '); break;
            case 'e': out.push_back(0x1B); break;
            case '\\': out.push_back('\\'); break;
            case '|': out.push_back('|'); break;
            case 'x': {
                // Needs two characters after the 'x': for a text ending "\x4", i + 2 equals the
                // size and the escape is rejected.
                if (i + 2 >= text.size()) return std::nullopt;
                int hi = hex_value(text[i + 1]);
                int lo = hex_value(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
                // Skips the two digits; the loop's own ++i then moves past the second one.
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

std::string encode_escaped(const Bytes& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        switch (b) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '|': out += "\\|"; break;
            default:
                // Bytes 0x20..0x7E pass through; 0x7F becomes "\x7F", and NUL becomes "\x00", not
                // "\0".
                if (b >= 0x20 && b < 0x7F) {
                    out += static_cast<char>(b);
                } else {
                    out += "\\x";
                    out += kHexDigits[b >> 4];
                    out += kHexDigits[b & 15];
                }
        }
    }
    return out;
}

std::optional<Bytes> decode_hex(const std::string& text) {
    Bytes out;
    int pending = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // A pending first digit means the blank falls inside a pair, so "4 1" fails while "41
            // 42" gives two bytes.
            if (pending >= 0) return std::nullopt;  // a blank inside a pair
            continue;
        }
        int v = hex_value(c);
        if (v < 0) return std::nullopt;
        if (pending < 0) {
            pending = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(pending * 16 + v));
            pending = -1;
        }
    }
    // An odd number of digits leaves half a byte, which is rejected.
    if (pending >= 0) return std::nullopt;
    return out;
}

std::string encode_hex(const Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

std::vector<std::string> split_pieces(const std::string& text) {
    // Starts with one empty piece, so an empty text yields one empty piece and "a||b" yields
    // three: "a", "", "b".
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Keeps the backslash and the character after it together, so "\|" does not split; a lone
        // trailing backslash falls to the last branch and is kept for decode_escaped to reject.
        if (text[i] == '\\' && i + 1 < text.size()) {
            pieces.back() += text[i];
            pieces.back() += text[++i];
        } else if (text[i] == '|') {
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

}  // namespace devsim
