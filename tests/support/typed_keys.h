// Keys as an xterm sends them, for the tests that type them into the
// viewer (the key decoder's own tests hold every encoding), and a key
// typed many times over.
#pragma once

#include <cstddef>
#include <string>

namespace quorl::test {

inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kHome = "\x1b[H";
inline const std::string kPgUp = "\x1b[5~";
inline const std::string kIns = "\x1b[2~";
inline const std::string kDel = "\x1b[3~";
inline const std::string kF1 = "\x1bOP";

inline std::string repeated(const std::string& key, std::size_t times) {
    std::string keys;
    keys.reserve(key.size() * times);
    for (std::size_t i = 0; i < times; ++i) keys += key;
    return keys;
}

}  // namespace quorl::test
