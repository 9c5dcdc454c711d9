// One run of the built program with arguments, to its end, on a fresh
// pseudo-terminal as its controlling terminal and stdin, with stdout and
// stderr into pipes: what it wrote to each, what reached the terminal, the
// terminal's modes before and after, and how it ended.
#pragma once

#include <string>
#include <termios.h>
#include <vector>

namespace quorl::test {

struct ProgramRun {
    bool ended = false;  // false: killed at the deadline
    int exitStatus = -1;  // -1 unless it exited
    std::string standardOutput;
    std::string standardError;
    std::string terminalOutput;
    termios modesBefore{};
    termios modesAfter{};
};

// `environment` is the program's whole environment.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

}  // namespace quorl::test
