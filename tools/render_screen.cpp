// render-screen: runs the real viewer on an in-memory terminal, types the
// keys given, and writes the screen it ends on as SVG.
//
//   render-screen OUT.svg [KEYS]
//
// KEYS are the bytes a terminal would send, e.g. $'\e[A\eOP'. The escapes
// \e, \xHH and \\ are decoded too, so that build scripts can pass keys
// without raw control bytes: '\e[A\eOP' means the same.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "screen_svg.h"
#include "support/terminal_run.h"

namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::string> decodeKeys(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        if (text[i] == 'e') {
            bytes += '\x1b';
        } else if (text[i] == '\\') {
            bytes += '\\';
        } else if (text[i] == 'x' && i + 2 < text.size() && hexDigit(text[i + 1]) && hexDigit(text[i + 2])) {
            bytes += static_cast<char>(*hexDigit(text[i + 1]) * 16 + *hexDigit(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: render-screen OUT.svg [KEYS]\n");
        return 2;
    }
    const std::optional<std::string> keys = decodeKeys(argc == 3 ? argv[2] : "");
    if (!keys) {
        std::fprintf(stderr, "render-screen: unknown escape in keys (use \\e, \\xHH or \\\\)\n");
        return 2;
    }

    const std::string svg = quorl::screenToSvg(quorl::screenAfter(*keys));
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (out) out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "render-screen: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
