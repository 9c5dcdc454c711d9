// quorl-switches: joins the command line, the real terminal and the switch
// viewer (or the check of the terminal), or the viewer and standard output
// for --print.
#include <optional>

#include "posix_check.h"
#include "program.h"
#include "switch_sheet.h"
#include "terminal_device.h"
#include "terminal_restore.h"
#include "terminal_takeover.h"
#include "terminal_wait.h"
#include "viewer.h"

namespace {

// The glyphs of the screen in a UTF-8 locale, their ASCII stand-ins in any
// other: judged as for the screen.
quorl::SheetGlyphs localeGlyphs() {
    return quorl::Environment::current().utf8Locale ? quorl::SheetGlyphs::Unicode : quorl::SheetGlyphs::Ascii;
}

int runViewer(std::optional<quorl::Viewer::StartAt> start) {
    std::optional<quorl::TakenTerminal> taken = quorl::takeTerminal();
    if (!taken) return 1;
    quorl::TerminalDevice device(*taken->terminal, taken->profile);
    // An uncaught exception ends in abort(), whose handler gives the
    // terminal back too; this goes first so that the default handler's
    // message about the exception lands on the user's screen.
    return quorl::runViewerOn(device, start, []() noexcept { quorl::restoreTerminal(quorl::kRestoreAtOnce); });
}

}  // namespace

int main(int argc, char** argv) {
    return quorl::runProgram(argc, argv,
                             {.outputGlyphs = localeGlyphs,
                              .runViewer = runViewer,
                              .runCheck = quorl::runPosixCheck,
                              .terminalWait = quorl::descriptorWaitName});
}
