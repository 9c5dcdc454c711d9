// quorl-switches: joins the command line, the real terminal and the switch
// viewer, or the viewer and standard output for --print.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "posix_terminal.h"
#include "program.h"
#include "switch_press.h"
#include "switch_sheet.h"
#include "terminal_device.h"
#include "terminal_profile.h"
#include "terminal_restore.h"
#include "text_console.h"
#include "viewer.h"

namespace {

std::terminate_handler gDefaultTerminate = nullptr;

// An uncaught exception ends in abort(), whose handler gives the terminal
// back too; this goes first so that the default handler's message about
// the exception lands on the user's screen, not on the alternate one.
[[noreturn]] void restoreThenTerminate() noexcept {
    quorl::restoreTerminal(quorl::kRestoreAtOnce);
    if (gDefaultTerminate != nullptr) gDefaultTerminate();
    std::abort();
}

// The glyphs of the screen in a UTF-8 locale, their ASCII stand-ins in any
// other: judged as for the screen.
quorl::SheetGlyphs localeGlyphs() {
    return quorl::Environment::current().utf8Locale ? quorl::SheetGlyphs::Unicode : quorl::SheetGlyphs::Ascii;
}

int runViewer(std::optional<quorl::Viewer::StartAt> start) {
    quorl::Environment environment = quorl::Environment::current();
    environment.terminalDevice = quorl::PosixTerminal::deviceName();
    if (quorl::isUnusableTerminal(environment)) {
        const char* why = !environment.term          ? "TERM is not set"
                          : environment.term->empty() ? "TERM is empty"
                                                      : "TERM=dumb cannot show a full screen";
        std::fprintf(stderr, "quorl-switches: %s; run it in a terminal emulator\n", why);
        return 1;
    }
    const quorl::TerminalProfile profile = quorl::profileFor(environment);

    std::string error;
    auto terminal = quorl::PosixTerminal::open(profile, error);
    if (!terminal) {
        std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
        return 1;
    }
    gDefaultTerminate = std::set_terminate(restoreThenTerminate);
    quorl::TerminalDevice device(*terminal, profile);
    quorl::TextConsole console(device);
    quorl::Viewer viewer(console);
    quorl::flipSwitchesOnPress(console, viewer);
    const quorl::Viewer::Ending ending = viewer.run(start);
    terminal->release();
    return ending == quorl::Viewer::Ending::Exited ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return quorl::runProgram(argc, argv, {localeGlyphs, runViewer});
}
