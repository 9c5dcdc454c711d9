// Where things stand on the screen, for every piece of code that draws it
// or reads it back: the maker and title lines, the panel's frame and its
// interior, the eight switch bodies (each three columns wide and five
// apart) with the ON marker, the readout, and the two-row key legend. Rows
// and columns are 1-based, row first.
#pragma once

namespace quorl::layout {

inline constexpr int kMakerRow = 2;
inline constexpr int kMakerColumn = 26;
inline constexpr int kTitleRow = 4;
inline constexpr int kTitleColumn = 23;

inline constexpr int kPanelTop = 8;
inline constexpr int kPanelBottom = 15;
inline constexpr int kPanelLeft = 20;
inline constexpr int kPanelRight = 61;

// Switch 1's body starts here; switch n's is (n - 1) spacings further right.
inline constexpr int kFirstBodyColumn = 22;
inline constexpr int kBodySpacing = 5;
inline constexpr int kSwitches = 8;

// The knob rows of every body: the upper and the lower half.
inline constexpr int kUpperKnobRow = 11;
inline constexpr int kLowerKnobRow = 12;

// The ON marker, an up arrow over "O" over "N", left of switch 1 and level
// with the upper knobs at its foot.
inline constexpr int kOnMarkerTop = 9;
inline constexpr int kOnMarkerColumn = 21;

inline constexpr int bodyColumn(int switchNumber) { return kFirstBodyColumn + kBodySpacing * (switchNumber - 1); }

// The readout, " Node Address (Decimal) = 255": the mode word follows
// " Node Address (", the value follows the mode word's seven columns and ") = ".
inline constexpr int kReadoutRow = 20;
inline constexpr int kReadoutColumn = 24;
inline constexpr int kReadoutModeColumn = kReadoutColumn + 15;
inline constexpr int kReadoutValueColumn = kReadoutModeColumn + 7 + 4;

// The key legend: the arrow keys' group at the left, then the groups of
// PgUp and PgDn, Ins and Del, F1, and Esc.
inline constexpr int kLegendTopRow = 24;
inline constexpr int kLegendBottomRow = 25;
inline constexpr int kLegendArrowsColumn = 1;
inline constexpr int kLegendJumpColumn = 18;
inline constexpr int kLegendInsDelColumn = 37;
inline constexpr int kLegendF1Column = 52;
inline constexpr int kLegendEscColumn = 70;
// The jump size's two digits, on both rows: " PgUp  JUMP +32 ".
inline constexpr int kJumpDigitsColumn = kLegendJumpColumn + 13;
// The mode F1 switches to, on the bottom row: "       Hex   ".
inline constexpr int kLegendModeColumn = kLegendF1Column + 5;

}  // namespace quorl::layout
