// escape.h - byte strings in command lines: backslash escapes and hex.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devsim {

using Bytes = std::vector<std::uint8_t>;

// Decodes text with escapes: \r \n \t \0 \\ \| \s (space) \e (ESC) and
// \xHH; every other byte stands for itself.  Returns nullopt for a bad or
// unfinished escape.
std::optional<Bytes> decode_escaped(const std::string& text);

// The reverse: printable ASCII stays, '\' and '|' are escaped, every other
// byte becomes \r, \n, \t or \xHH.  decode_escaped(encode_escaped(b)) == b.
std::string encode_escaped(const Bytes& bytes);

// Hex digits, two per byte; blanks between pairs are allowed.
std::optional<Bytes> decode_hex(const std::string& text);
std::string encode_hex(const Bytes& bytes);

// Splits on unescaped '|' (the escape stays in the pieces for
// decode_escaped to handle).
std::vector<std::string> split_pieces(const std::string& text);

}  // namespace devsim
