// The report --check writes once the display is given back: what was found
// without asking, one line for each check ("as expected" or what came
// instead), and the tally last. Plain text, what a user pastes into a bug
// report; free of any platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check_list.h"

namespace quorl {

// A fact gathered without asking, as "name: value".
struct CheckFact {
    std::string name;
    std::string value;
};

struct CheckReport {
    std::vector<CheckFact> facts;
    std::vector<CheckResult> results;

    [[nodiscard]] bool allAsExpected() const;
    // The facts, a blank line, the checks, and "N of M as expected".
    [[nodiscard]] std::string text() const;
};

// Bytes as a report shows them, in quotes: printable ASCII as it is, the
// backslash and the quote escaped, every other byte as \xNN, so that no
// byte reaches a terminal as a command and the line stays one line.
std::string escapedBytes(std::string_view bytes);

}  // namespace quorl
