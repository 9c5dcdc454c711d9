/*
 * Joins fixed help text to a sheet that switchSheet draws for address 200 at the moment of the
 * call, so the example matches what the sheet code produces in the same glyphs.
 */
#include "usage.h"

#include "switch_sheet.h"

namespace quorl {

// Just the example follows the code. The ranges, limits, exit status and keys are fixed words, to
// be edited by hand when the behaviour they describe changes.
std::string usageText(SheetGlyphs glyphs) {
    // The adjacent literals join into one before the + applies, so the sheet follows directly
    // after the newline of the command.
    return "Usage: quorl-switches [ADDRESS]\n"
           "       quorl-switches --print ADDRESS...\n"
           "       quorl-switches --print --svg ADDRESS\n"
           "       quorl-switches --check > report.txt\n"
           "       quorl-switches --help | --version\n"
           "Shows the node-address switch settings of a Quorl network adapter.\n"
           "\n"
           "  ADDRESS       start at this node address, 0 to 255: decimal (200) or\n"
           "                hexadecimal (0xC8 or C8h, which starts the readout in hex)\n"
           "  --print       write the settings of each ADDRESS to standard output as\n"
           "                plain text; FIRST-LAST (1-16) stands for every address\n"
           "                from FIRST to LAST; at most 256 addresses\n"
           "  --print --svg write the program's screen for ADDRESS as an SVG picture\n"
           "  --check       check this terminal: press each key and click where asked,\n"
           "                answer y or n; a report for a bug report to standard output\n"
           "                (exit status 0 when all is as expected, else 1)\n"
           "\n"
           "Keys: arrows step by 1, PgUp/PgDn jump, Ins/Del change the jump, Home resets,\n"
           "F1 or + toggles decimal/hexadecimal, Esc exits.\n"
           "\n"
           "Example:\n"
           "$ quorl-switches --print 200\n" +
           switchSheet({{200, false}}, glyphs);
}

}  // namespace quorl
