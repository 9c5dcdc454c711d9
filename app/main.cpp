// quorl-switches: joins the real terminal to the switch viewer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "posix_terminal.h"
#include "terminal_device.h"
#include "terminal_profile.h"
#include "text_console.h"
#include "version.h"
#include "viewer.h"

namespace {

std::terminate_handler gDefaultTerminate = nullptr;

// An uncaught exception ends in abort(), whose handler gives the terminal
// back too; this goes first so that the default handler's message about
// the exception lands on the user's screen, not on the alternate one.
[[noreturn]] void restoreThenTerminate() noexcept {
    quorl::PosixTerminal::restoreNow();
    if (gDefaultTerminate != nullptr) gDefaultTerminate();
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("quorl-switches %s\n", quorl::kVersion);
            return 0;
        }
        if (std::strcmp(argv[1], "--help") == 0) {
            std::printf("Usage: quorl-switches\n"
                        "Shows the node-address switch settings of a Quorl network adapter.\n"
                        "Keys: arrows step by 1, PgUp/PgDn jump, Ins/Del change the jump, Home resets,\n"
                        "F1 or + toggles decimal/hexadecimal, Esc exits.\n");
            return 0;
        }
        std::fprintf(stderr, "quorl-switches: takes no arguments (try --help)\n");
        return 2;
    }

    const quorl::Environment environment = quorl::Environment::current();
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
    const quorl::Viewer::Ending ending = viewer.run();
    terminal->release();
    return ending == quorl::Viewer::Ending::Exited ? 0 : 1;
}
