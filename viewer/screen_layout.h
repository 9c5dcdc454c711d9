// Where things stand on the screen, for every piece of code that draws the
// switch panel or reads it back: the title row, the panel's frame and its
// interior, and the eight switch bodies, each three columns wide and five
// apart. Rows and columns are 1-based, row first.
#pragma once

namespace quorl::layout {

inline constexpr int kTitleRow = 4;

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

inline constexpr int bodyColumn(int switchNumber) { return kFirstBodyColumn + kBodySpacing * (switchNumber - 1); }

}  // namespace quorl::layout
