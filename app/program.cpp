#include "program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "address_screen.h"
#include "command_line.h"
#include "screen_svg.h"
#include "usage.h"
#include "version.h"

namespace quorl {
namespace {

bool writeOutput(const PlatformHooks& platform, std::string_view text) {
    if (platform.writeOutput != nullptr) return platform.writeOutput(text);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// --print: the sheet or the picture to standard output; the display is not
// touched.
int print(const CommandLine& command, const PlatformHooks& platform) {
    std::string text;
    if (command.action == CommandLine::Action::PrintSvg) {
        text = screenToSvg(screenForAddress(command.addresses.front()));
    } else {
        text = switchSheet(command.addresses, platform.outputGlyphs());
    }
    if (!writeOutput(platform, text)) {
        std::fprintf(stderr, "quorl-switches: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int runProgram(int argc, char** argv, const PlatformHooks& platform) {
    using Action = CommandLine::Action;
    const CommandLine command = parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (command.action) {
        case Action::Help:
            writeOutput(platform, usageText(platform.outputGlyphs()));
            return 0;
        case Action::Version:
            std::printf("quorl-switches %s\n", kVersion);
            return 0;
        case Action::Error:
            std::fprintf(stderr, "%s\n", command.error.c_str());
            return kUsageStatus;
        case Action::Print:
        case Action::PrintSvg:
            return print(command, platform);
        case Action::Run:
            break;
    }
    if (command.addresses.empty()) return platform.runViewer(std::nullopt);
    const AddressArgument& start = command.addresses.front();
    return platform.runViewer(Viewer::StartAt{start.value, start.hexadecimal});
}

}  // namespace quorl
