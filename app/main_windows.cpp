// quorl-switches.exe: joins the command line, the Windows console and the
// switch viewer, or the viewer and standard output for --print.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address_screen.h"
#include "command_line.h"
#include "screen_svg.h"
#include "switch_sheet.h"
#include "text_console.h"
#include "usage.h"
#include "version.h"
#include "viewer.h"
#include "windows_console_device.h"

namespace {

std::terminate_handler gDefaultTerminate = nullptr;

// An uncaught exception: the console first, so that the message about it
// lands on the user's own screen buffer.
[[noreturn]] void restoreThenTerminate() noexcept {
    quorl::WindowsConsoleDevice::restoreNow();
    if (gDefaultTerminate != nullptr) gDefaultTerminate();
    std::abort();
}

bool noColorRequested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

// The PC's glyphs where standard output takes UTF-8 (a console set to code
// page 65001, or a file or pipe on a system whose code page is UTF-8),
// their ASCII stand-ins anywhere else.
quorl::SheetGlyphs outputGlyphs() {
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    const UINT codePage = console ? GetConsoleOutputCP() : GetACP();
    return codePage == CP_UTF8 ? quorl::SheetGlyphs::Unicode : quorl::SheetGlyphs::Ascii;
}

// --print: the sheet or the picture to standard output; the console's
// screen is not touched.
int print(const quorl::CommandLine& command) {
    std::string text;
    if (command.action == quorl::CommandLine::Action::PrintSvg) {
        text = quorl::screenToSvg(quorl::screenForAddress(command.addresses.front()));
    } else {
        text = quorl::switchSheet(command.addresses, outputGlyphs());
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "quorl-switches: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

int runViewer(std::optional<quorl::Viewer::StartAt> start) {
    std::string error;
    auto device = quorl::WindowsConsoleDevice::open({.monochrome = noColorRequested()}, error);
    if (!device) {
        std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
        return 1;
    }
    gDefaultTerminate = std::set_terminate(restoreThenTerminate);
    quorl::TextConsole console(*device);
    quorl::Viewer viewer(console);
    const quorl::Viewer::Ending ending = viewer.run(start);
    device->release();
    return ending == quorl::Viewer::Ending::Exited ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using Action = quorl::CommandLine::Action;
    const quorl::CommandLine command = quorl::parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (command.action) {
        case Action::Help:
            std::fputs(quorl::usageText(outputGlyphs()).c_str(), stdout);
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
