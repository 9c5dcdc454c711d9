/*
 * Fills one TakenTerminal in the order its parts depend on each other: the environment, then the
 * profile made from it, then the terminal opened with that profile. A value that is returned
 * therefore holds an open terminal.
 */
#include "terminal_takeover.h"

#include <cstdio>
#include <string>

namespace quorl {

std::optional<TakenTerminal> takeTerminal() {
    TakenTerminal taken;
    taken.environment = Environment::current();
    taken.environment.terminalDevice = PosixTerminal::deviceName();
    const Environment& environment = taken.environment;
    if (isUnusableTerminal(environment)) {
        // The test for an unset TERM must stay first, because the next one dereferences it.
        const char* why = !environment.term          ? "TERM is not set"
                          : environment.term->empty() ? "TERM is empty"
                                                      : "TERM=dumb cannot show a full screen";
        std::fprintf(stderr, "quorl-switches: %s; run it in a terminal emulator\n", why);
        return std::nullopt;
    }
    taken.profile = profileFor(environment);
    std::string error;
    taken.terminal = PosixTerminal::open(taken.profile, error);
    if (!taken.terminal) {
        std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
        return std::nullopt;
    }
    return taken;
}

}  // namespace quorl
