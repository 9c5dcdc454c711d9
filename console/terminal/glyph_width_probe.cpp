#include "glyph_width_probe.h"

#include <algorithm>

namespace quorl {
namespace {

// The answer is CSI 2 ; column R. Its row, 2, keeps it apart from every key:
// F3 with modifiers is CSI 1 ; m R.
constexpr std::string_view kAnswerStart = "\x1b[2;";

}  // namespace

std::string GlyphWidthProbe::request() { return "\x1b[2H\u2550\x1b[6n"; }

std::string GlyphWidthProbe::filter(std::string_view bytes) {
    std::string input = held_;
    input += bytes;
    held_.clear();
    if (answered_) return input;
    for (std::size_t at = input.find(kAnswerStart); at != std::string::npos; at = input.find(kAnswerStart, at + 1)) {
        std::size_t end = at + kAnswerStart.size();
        int column = 0;
        while (end < input.size() && input[end] >= '0' && input[end] <= '9') {
            column = std::min(column * 10 + (input[end] - '0'), 10000);
            ++end;
        }
        if (end == input.size()) {
            held_ = input.substr(at);
            input.erase(at);
            return input;
        }
        if (input[end] == 'R' && end > at + kAnswerStart.size()) {
            answered_ = true;
            // A glyph one cell wide leaves the cursor in column 2.
            wide_ = column >= 3;
            input.erase(at, end + 1 - at);
            return input;
        }
    }
    // The answer's first bytes at the very end; a lone ESC is never held,
    // so the Esc key is not delayed.
    for (const std::string_view start : {std::string_view("\x1b[2"), std::string_view("\x1b[")}) {
        if (input.ends_with(start)) {
            held_ = start;
            input.erase(input.size() - start.size());
            break;
        }
    }
    return input;
}

}  // namespace quorl
