#include "glyph_width_probe.h"

namespace quorl {

std::string GlyphWidthProbe::request() { return "\x1b[2H\u2550\x1b[6n"; }

// A glyph one cell wide leaves the cursor in column 2. The row is not
// looked at: a terminal of one row answers row 1.
bool GlyphWidthProbe::wide(const CursorReport& answer) { return answer.column >= 3; }

}  // namespace quorl
