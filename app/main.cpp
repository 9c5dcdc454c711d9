// quorl-switches: joins the command line, the real terminal and the switch
// viewer, or the viewer and standard output for --print.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address_screen.h"
#include "command_line.h"
#include "posix_terminal.h"
#include "screen_svg.h"
#include "switch_sheet.h"
#include "usage.h"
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

// The glyphs of the screen in a UTF-8 locale, their ASCII stand-ins in any
// other: judged as for the screen.
quorl::SheetGlyphs localeGlyphs() {
    return quorl::Environment::current().utf8Locale ? quorl::SheetGlyphs::Unicode : quorl::SheetGlyphs::Ascii;
}

// --print: the sheet or the picture to standard output; the terminal is
// not touched.
int print(const quorl::CommandLine& command) {
    std::string text;
    if (command.action == quorl::CommandLine::Action::PrintSvg) {
        text = quorl::screenToSvg(quorl::screenForAddress(command.addresses.front()));
    } else {
        text = quorl::switchSheet(command.addresses, localeGlyphs());
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "quorl-switches: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int runViewer(std::optional<quorl::Viewer::StartAt> start) {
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
    const quorl::Viewer::Ending ending = viewer.run(start);
    terminal->release();
    return ending == quorl::Viewer::Ending::Exited ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using Action = quorl::CommandLine::Action;
    const quorl::CommandLine command = quorl::parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (command.action) {
        case Action::Help:
            std::fputs(quorl::usageText(localeGlyphs()).c_str(), stdout);
            return 0;
        case Action::Version:
            std::printf("quorl-switches %s\n", quorl::kVersion);
            return 0;
        case Action::Error:
            std::fprintf(stderr, "%s\n", command.error.c_str());
            return quorl::kUsageStatus;
        case Action::Print:
        case Action::PrintSvg:
            return print(command);
        case Action::Run:
            break;
    }
    if (command.addresses.empty()) return runViewer(std::nullopt);
    return runViewer(quorl::Viewer::StartAt{command.addresses.front().value, command.addresses.front().hexadecimal});
}
