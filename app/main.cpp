// quorl-switches: joins the real terminal to the switch viewer.
#include <cstdio>
#include <cstring>
#include <string>

#include "posix_terminal.h"
#include "terminal_profile.h"
#include "text_console.h"
#include "version.h"
#include "viewer.h"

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
        std::fprintf(stderr, "quorl-switches: %s\n",
                     environment.term && !environment.term->empty()
                         ? "TERM=dumb cannot show a full screen; run it in a terminal emulator"
                         : "TERM is not set; run it in a terminal emulator");
        return 1;
    }
    const quorl::TerminalProfile profile = quorl::profileFor(environment);

    std::string error;
    auto terminal = quorl::PosixTerminal::open(profile, error);
    if (!terminal) {
        std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
        return 1;
    }
    quorl::TextConsole console(*terminal, profile);
    quorl::Viewer viewer(console);
    const quorl::Viewer::Ending ending = viewer.run();
    terminal->release();
    return ending == quorl::Viewer::Ending::Exited ? 0 : 1;
}
