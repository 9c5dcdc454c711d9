// quorl-switches.exe: joins the command line, the Windows console and the
// switch viewer, or the viewer and standard output for --print.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "switch_sheet.h"
#include "program.h"
#include "text_console.h"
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
    return quorl::runProgram(argc, argv, {outputGlyphs, runViewer});
}
