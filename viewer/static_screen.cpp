// Everything on the screen that does not depend on the address: the maker
// and title lines, the framed switch panel with its eight switch bodies,
// numbers and ON marker, and the two-row key legend. Drawn once; the bodies
// as drawn show every knob up, the picture of address 0.
#include <string>

#include "screen_layout.h"
#include "viewer.h"

namespace quorl {
namespace {

// Code page 437 glyphs.
constexpr char kArrowUp = 24;
constexpr char kArrowDown = 25;
constexpr char kArrowRight = 26;
constexpr char kArrowLeft = 27;
// From here on the codes are above 127 and so written as char escapes: one byte of the code page
// for each glyph, not UTF-8.
constexpr char kVertical = '\xBA';
constexpr char kTopRight = '\xBB';
constexpr char kBottomRight = '\xBC';
constexpr char kBottomLeft = '\xC8';
constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kUpperHalf = '\xDF';

std::string glyph(char code) { return std::string(1, code); }

// One column serves both rows, and the two texts of a group are equally wide, so their backgrounds
// line up. The texts must agree with the start-up state: 32 as initJumpSize sets it, and Hex
// because the readout starts in decimal.
struct LegendGroup {
    int column;
    const char* topRow;
    const char* bottomRow;
};

// The groups right of the arrow keys.
constexpr LegendGroup kLegendGroups[] = {
    {layout::kLegendJumpColumn, " PgUp  JUMP +32 ", " PgDn  JUMP -32 "},
    {layout::kLegendInsDelColumn, " INS  >JUMP ", " DEL  <JUMP "},
    {layout::kLegendF1Column, " F1  Toggle  ", "       Hex   "},
    {layout::kLegendEscColumn, " ESC  Exit", "          "},
};

}  // namespace

// Relies on startUp having set the colours and cleared the screen; the two heading lines are
// written in those colours. Later steps draw over earlier ones, so their order matters.
void Viewer::drawStaticScreen() {
    console_.moveCursor(layout::kMakerRow, layout::kMakerColumn);
    console_.writeText("Kestrovian Instruments, Ltd.");
    console_.moveCursor(layout::kTitleRow, layout::kTitleColumn);
    console_.writeText("Quorl Node Address Switch Settings");

    using namespace layout;
    // 61 - 20 - 1 = 40 blanks, which fill columns 21 to 60 and leave both side borders intact.
    interiorBlank = std::string(kPanelRight - kPanelLeft - 1, ' ');
    if (colour()) console_.setColors(0, 4);

    // The frame, clockwise from the top-left corner.
    console_.moveCursor(kPanelTop, kPanelLeft);
    console_.writeText(glyph(kTopLeft));
    for (int column = kPanelLeft + 1; column <= kPanelRight - 1; ++column) {
        console_.moveCursor(kPanelTop, column);
        console_.writeText(glyph(kHorizontal));
    }
    // Needs no move: the last horizontal glyph went to column 60, which leaves the cursor on the
    // right border's column, 61.
    console_.writeText(glyph(kTopRight));
    for (int row = kPanelTop + 1; row <= kPanelBottom - 1; ++row) {
        console_.moveCursor(row, kPanelRight);
        console_.writeText(glyph(kVertical));
    }
    console_.moveCursor(kPanelBottom, kPanelRight);
    console_.writeText(glyph(kBottomRight));
    // Drawn from right to left while writing moves the cursor rightwards, so each glyph needs a
    // move of its own.
    for (int column = kPanelRight - 1; column >= kPanelLeft + 1; --column) {
        console_.moveCursor(kPanelBottom, column);
        console_.writeText(glyph(kHorizontal));
    }
    console_.moveCursor(kPanelBottom, kPanelLeft);
    console_.writeText(glyph(kBottomLeft));
    for (int row = kPanelBottom - 1; row >= kPanelTop + 1; --row) {
        console_.moveCursor(row, kPanelLeft);
        console_.writeText(glyph(kVertical));
    }

    // Gives the interior, rows 9 to 14, the panel's background. This has to come before the
    // numbers, the marker and the bodies, which the blanks would wipe out.
    for (int row = kPanelTop + 1; row <= kPanelBottom - 1; ++row) {
        console_.moveCursor(row, kPanelLeft + 1);
        console_.writeText(interiorBlank);
    }

    if (colour()) console_.setColors(7, 4);
    for (int n = 1; n <= kSwitches; ++n) {
        // Row 14, directly below the bodies, starting at columns 22, 27 and so on up to 57.
        console_.moveCursor(kPanelBottom - 1, bodyColumn(n));
        console_.writeNumber(n);
    }
    console_.moveCursor(kOnMarkerTop, kOnMarkerColumn);
    console_.writeText(glyph(kArrowUp));
    console_.moveCursor(kOnMarkerTop + 1, kOnMarkerColumn);
    console_.writeText("O");
    console_.moveCursor(kOnMarkerTop + 2, kOnMarkerColumn);
    console_.writeText("N");

    if (colour()) console_.setColors(7, 0);
    // Each row is three bare characters with no terminating null, so it must be written glyph by
    // glyph and never passed as a string. The second row holds the raised knob, the third its
    // empty lower half.
    const char bodyRows[4][3] = {
        {kTopLeft, kHorizontal, kTopRight},
        {kVertical, kUpperHalf, kVertical},
        {kVertical, ' ', kVertical},
        {kBottomLeft, kHorizontal, kBottomRight},
    };
    for (int n = 1; n <= kSwitches; ++n) {
        for (int r = 0; r < 4; ++r) {
            // The box starts one row above the upper knob: r = 0 to 3 gives rows 10 to 13, with
            // the knob halves on 11 and 12. Switch 4 takes columns 37 to 39.
            console_.moveCursor(kUpperKnobRow - 1 + r, bodyColumn(n));
            for (const char code : bodyRows[r]) console_.writeText(glyph(code));
        }
    }
}

void Viewer::drawKeyLegend() {
    if (colour()) console_.setColors(14, 0);
    // The arrow keys' group: each arrow a glyph of its own, never a movement.
    const auto arrowGroup = [this](int row, char first, char second, const char* text) {
        console_.moveCursor(row, layout::kLegendArrowsColumn);
        console_.writeText(" ");
        console_.writeText(glyph(first));
        console_.writeText(" ");
        console_.writeText(glyph(second));
        console_.writeText(text);
    };
    // Up and Right share a row because the key table binds both to stepUp; Down and Left below are
    // both bound to stepDown.
    arrowGroup(layout::kLegendTopRow, kArrowUp, kArrowRight, "  SCAN +1 ");
    arrowGroup(layout::kLegendBottomRow, kArrowDown, kArrowLeft, "  SCAN -1 ");
    for (const LegendGroup& group : kLegendGroups) {
        console_.moveCursor(layout::kLegendTopRow, group.column);
        console_.writeText(group.topRow);
        console_.moveCursor(layout::kLegendBottomRow, group.column);
        // The Esc group's ten blanks end at column 79, so the last cell of an 80-column bottom row
        // is not written.
        console_.writeText(group.bottomRow);
    }
}

}  // namespace quorl
