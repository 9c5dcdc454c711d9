// The switch settings of a list of node addresses as plain text, to keep on
// paper: the program's title, then for each address its decimal and
// hexadecimal forms, the switch panel as the program draws it and a line
// saying ON or OFF under each switch. No escape sequences; the glyphs are
// the program's own in UTF-8, or their ASCII stand-ins.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

namespace quorl {

enum class SheetGlyphs { Unicode, Ascii };

std::string switchSheet(const std::vector<AddressArgument>& addresses, SheetGlyphs glyphs);

}  // namespace quorl
