// quorl-switches.exe: joins the command line, the Windows console and the
// switch viewer, or the viewer and standard output for --print.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console_modes.h"
#include "glyph_width.h"
#include "program.h"
#include "switch_sheet.h"
#include "viewer.h"
#include "windows_check.h"
#include "windows_console_device.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool outputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Windows Terminal draws the PC's glyphs itself, one cell each.
bool inWindowsTerminal() { return isSet("WT_SESSION"); }

// A console takes every glyph as UTF-16, and gets the PC's glyphs unless it
// draws them two cells wide, which it is asked as it counts them (the code
// page's rule only where it cannot be); a file or pipe gets the PC's glyphs
// as UTF-8 on a system whose code page is UTF-8, their ASCII stand-ins
// anywhere else.
quorl::SheetGlyphs outputGlyphs() {
    if (outputIsConsole()) {
        const bool fit = quorl::measureBoxGlyph(GetStdHandle(STD_OUTPUT_HANDLE))
                             .value_or(quorl::pcGlyphsFit(GetConsoleOutputCP(), inWindowsTerminal()));
        return fit ? quorl::SheetGlyphs::Unicode : quorl::SheetGlyphs::Ascii;
    }
    return GetACP() == CP_UTF8 ? quorl::SheetGlyphs::Unicode : quorl::SheetGlyphs::Ascii;
}

// To a console as UTF-16, whatever its code page; to a file or pipe as the
// bytes they are.
bool writeOutput(std::string_view text) {
    if (!outputIsConsole()) {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    }
    std::fflush(stdout);
    if (text.empty()) return true;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!WriteConsoleW(output, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

int runViewer(std::optional<quorl::Viewer::StartAt> start) {
    std::string error;
    quorl::WindowsConsoleDevice::Options options;
    options.monochrome = isSet("NO_COLOR");
    options.path.forced = quorl::requestedPath(std::getenv("QUORL_CONSOLE_OUTPUT"));
    options.path.wine = quorl::runningUnderWine();
    options.windowsTerminal = inWindowsTerminal();
    // As on a terminal: "off" leaves clicks to the console, whose Quick
    // Edit (where the user has it on) selects text with them.
    const char* mouse = std::getenv("QUORL_SWITCHES_MOUSE");
    options.mouse = mouse == nullptr || std::string_view(mouse) != "off";
    auto device = quorl::WindowsConsoleDevice::open(options, error);
    if (!device) {
        std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
        return 1;
    }
    return quorl::runViewerOn(*device, start, quorl::WindowsConsoleDevice::restoreNow);
}

}  // namespace

int main(int argc, char** argv) {
    return quorl::runProgram(argc, argv, {outputGlyphs, runViewer, writeOutput, quorl::runWindowsCheck,
                                              quorl::consoleWaitName});
}
