// A byte that may not reach a line of text as it is (a control character,
// a byte outside ASCII), written as \xNN in lower-case hexadecimal.
#pragma once

#include <string>

namespace quorl {

inline void appendHexEscape(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

}  // namespace quorl
