// A lower bound on the bytes of any output that takes a terminal, as the
// model shows it, from one screen, cursor and pen to another.
//
// The bound is the sum of what any output must pay, counted so that no byte
// counts twice. After its last erase of the whole screen (or with none) a
// cell that does not already look as wanted must be written last by a
// character, a REP (one per row and look, from its character), or for a
// blank by an erase (ECH or EL, one per row and colour); each look a glyph
// or blank needs must be put on the pen once by an SGR from some other pen
// held; and each run of such cells in a row must be reached by the cursor
// from somewhere: the start, or another run, by the shortest way the cursor
// can go there, moving and writing. What the program sends is a valid
// output, so the ratio is at least 1, and it is an upper bound on the ratio
// to the true minimum.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

#include "support/screen_model.h"

namespace quorl::bench {

// A pen: the colours SGR sets, as the model names them; an empty
// foreground is any.
struct Pen {
    std::string foreground;
    std::string background;
    bool operator<(const Pen& o) const { return std::tie(foreground, background) < std::tie(o.foreground, o.background); }
};

struct Position {
    int row;
    int column;
};

struct Capabilities {
    bool erase;       // ED, EL
    bool characters;  // ECH
    bool repeat;      // REP
};

// `cursor` is empty where nothing is known of it; `columnCertain` false
// where only its row is.
std::size_t lowerBound(const test::ScreenModel& before, const test::ScreenModel& after, Capabilities can,
                       std::optional<Position> cursor, bool columnCertain, const Pen& pen);

}  // namespace quorl::bench
