#include "glyph_width_probe.h"

namespace quorl {

std::string GlyphWidthProbe::request() { return "\x1b[2H\u2550\x1b[6n\x1b[c"; }

// A glyph one cell wide leaves the cursor in column 2.
bool GlyphWidthProbe::wide(const CursorReport& answer) { return answer.column >= 3; }

}  // namespace quorl
