#include "glyph_width_probe.h"

namespace quorl {

// The two blanks after the question take the glyph off both its cells
// again: mlterm's erase of the whole screen in colour leaves the right
// half of a wide glyph as it was, in its own background, until a resize.
// The answer gives the column the glyph left, before the blanks move it.
// CSI c comes last: its reply, after every other, says all are in.
std::string GlyphWidthProbe::request() { return "\x1b[2H\u2550\x1b[6n\r  \x1b[c"; }

// A glyph one cell wide leaves the cursor in column 2.
bool GlyphWidthProbe::wide(const CursorReport& answer) { return answer.column >= 3; }

}  // namespace quorl
