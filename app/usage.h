// What --help prints: the forms of the command line, the keys, and an
// example of --print drawn by the sheet itself, in the glyphs given.
#pragma once

#include <string>

#include "switch_sheet.h"

namespace quorl {

std::string usageText(SheetGlyphs glyphs);

}  // namespace quorl
