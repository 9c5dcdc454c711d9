// The bytes the program sends, kept in one place for the tests that hold it
// to them exactly and the benchmarks that report what the real binary sends:
// per key on a freshly started program (after the setup keys, each a burst
// of its own), and per terminal for the start-up (the set-up sequences and
// the first frame) and the exit (the last frame and the restore sequence).
// A change that costs or saves a byte changes a figure here.
#pragma once

#include <cstddef>

namespace quorl::test {

struct KeyByteBudget {
    const char* label;
    const char* setup;  // bytes typed before, "" for none
    const char* key;    // as an xterm sends it
    std::size_t xterm;  // TERM=xterm, 16 colours
    std::size_t xterm256color;
};

inline constexpr KeyByteBudget kKeyByteBudgets[] = {
    {"Up", "", "\x1b[A", 37, 53},
    {"PgUp", "", "\x1b[5~", 35, 52},
    {"F1", "", "\x1bOP", 38, 43},
    {"Ins", "", "\x1b[2~", 30, 35},
    {"x", "", "x", 1, 1},  // an unhandled key: its bell
    {"Ins after Ins", "\x1b[2~", "\x1b[2~", 20, 25},
    {"Del after Home", "\x1b[H", "\x1b[3~", 20, 25},
    {"Down after Up", "\x1b[A", "\x1b[B", 24, 38},
    {"F1 after F1", "\x1bOP", "\x1bOP", 39, 44},
    {"Home at 0", "\x1b[H", "\x1b[H", 0, 0},
};

struct FrameByteBudget {
    const char* term;
    bool inTmux;  // TMUX set
    std::size_t startup;
    std::size_t exit;
};

// In a UTF-8 locale, no COLORTERM, NO_COLOR, ESCDELAY, STY or XTERM_VERSION:
// the xterm rows are a terminal that borrows the name, and so gets no REP.
// None of them knows synchronized output, so no frame is bracketed by it.
inline constexpr FrameByteBudget kFrameByteBudgets[] = {
    {"xterm", false, 1316, 43},
    {"xterm-256color", false, 1464, 43},
    {"tmux-256color", true, 1458, 43},
    {"screen", false, 3079, 2081},  // as GNU screen: no erase, the screen cleared at the exit
    {"linux", false, 1275, 35},
};

}  // namespace quorl::test
