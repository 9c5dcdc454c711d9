// The fewest bytes that take a terminal, as the model shows it, from one
// screen, cursor and pen to another: a shortest path over the cursor's
// position and the pen, cell by cell through the cells that must change.
//
// The steps and their costs: a cursor movement (CUP, with the row left out
// on row 1, CUU, CUD, CUF, CUB, CHA, CR, line feeds, backspaces, the
// shortest of them), an SGR (the colours that change, or CSI m for the
// default ones), a character written (its UTF-8 bytes), an unchanged cell
// written again to move right, a character repeated with REP, a run of
// blanks in the pen's background erased with ECH or EL (over cells that
// are such blanks already or still to be painted, which are then painted
// over it), and, first of all, the whole screen erased with ED (the pen's
// foreground kept, or set with it to the first glyph's). Rows are
// painted left to right, in whichever order of rows is shortest (every
// order for a frame of up to six rows, the screen's order and its
// rotations for up to eight, the screen's order for more). Within that the
// path is exact: no output of these steps that paints each row from left to
// right in those orders is shorter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "support/screen_model.h"

namespace quorl::bench {

struct MinimumCapabilities {
    bool erase;       // ED, EL in the current background
    bool characters;  // ECH
    bool repeat;      // REP
};

struct CursorAt {
    int row;
    int column;
    bool columnCertain;
};

// `cursor` is empty where nothing is known of it. The pen is the model's
// colours before the frame.
std::size_t exactMinimum(const test::ScreenModel& before, const test::ScreenModel& after, MinimumCapabilities can,
                         std::optional<CursorAt> cursor, const std::string& foreground,
                         const std::string& background);

}  // namespace quorl::bench
