// The program's command line, read into what to do: run (at an address or
// at 0), print a sheet of switch settings or a picture of the screen, check
// the terminal, or say what is wrong with a word. Free of any platform, so that every main
// reads its arguments the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// One node address of the command line.
struct AddressArgument {
    int value = 0;             // 0..255
    bool hexadecimal = false;  // written as 0xC8 or C8h

    bool operator==(const AddressArgument&) const = default;
};

struct CommandLine {
    enum class Action {
        Run,       // the interactive program; at addresses.front() if there is one
        Print,     // the switch sheet of every address, to standard output
        PrintSvg,  // the screen for addresses.front(), as SVG
        Check,     // the check of the terminal, its report to standard output
        Help,
        Version,
        Error,     // nothing to do but report `error`
    };

    Action action = Action::Run;
    std::vector<AddressArgument> addresses;  // ranges written out, in the order given
    std::string error;                       // one line, without its newline
};

// The most addresses one --print takes: every address once.
inline constexpr std::size_t kMaxPrintedAddresses = 256;

// The exit status for a command line that cannot be followed.
inline constexpr int kUsageStatus = 2;

// `arguments` without the program's name.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

}  // namespace quorl
