#include "program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "address_screen.h"
#include "command_line.h"
#include "screen_svg.h"
#include "text_console.h"
#include "usage.h"
#include "version.h"

namespace quorl {
namespace {

// All of `text` to standard output (through the platform's own writer where
// it has one); when it cannot all be written (a full disk, a closed stdout,
// a reader gone with SIGPIPE ignored), one line on standard error and a
// failing status.
int writeOut(const PlatformHooks& platform, std::string_view text) {
    const bool written =
        platform.writeOutput != nullptr
            ? platform.writeOutput(text)
            : std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "quorl-switches: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// --print: the sheet or the picture to standard output; the display is not
// touched.
int print(const CommandLine& command, const PlatformHooks& platform) {
    if (command.action == CommandLine::Action::PrintSvg) {
        return writeOut(platform, screenToSvg(screenForAddress(command.addresses.front())));
    }
    return writeOut(platform, switchSheet(command.addresses, platform.outputGlyphs()));
}

std::string versionText(const PlatformHooks& platform) {
    std::string text = std::string("quorl-switches ") + kVersion + "\n";
    if (platform.terminalWait != nullptr) {
        text += std::string("built for ") + kTarget + ", waiting on the terminal with " + platform.terminalWait() +
                "()\n";
    }
    return text;
}

// --check: the report goes to standard output once the display is given
// back; the status says whether every check was as expected.
int check(const PlatformHooks& platform) {
    if (platform.runCheck == nullptr) {
        std::fprintf(stderr, "quorl-switches: --check is not built into this program\n");
        return 1;
    }
    CheckReport report;
    if (const int status = platform.runCheck(report); status != 0) return status;
    if (writeOut(platform, report.text()) != 0) return 1;
    return report.allAsExpected() ? 0 : 1;
}

std::terminate_handler gDefaultTerminate = nullptr;
void (*gRestoreDisplay)() noexcept = nullptr;

[[noreturn]] void restoreThenTerminate() noexcept {
    if (gRestoreDisplay != nullptr) gRestoreDisplay();
    if (gDefaultTerminate != nullptr) gDefaultTerminate();
    std::abort();
}

}  // namespace

int runViewerOn(ConsoleDevice& device, std::optional<Viewer::StartAt> start, void (*restoreNow)() noexcept) {
    gRestoreDisplay = restoreNow;
    gDefaultTerminate = std::set_terminate(restoreThenTerminate);
    TextConsole console(device);
    Viewer viewer(console);
    const Viewer::Ending ending = viewer.run(start);
    device.release();
    return ending == Viewer::Ending::Exited ? 0 : 1;
}

int runProgram(int argc, char** argv, const PlatformHooks& platform) {
    using Action = CommandLine::Action;
    const CommandLine command = parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (command.action) {
        case Action::Help:
            return writeOut(platform, usageText(platform.outputGlyphs()));
        case Action::Version:
            return writeOut(platform, versionText(platform));
        case Action::Check:
            return check(platform);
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
