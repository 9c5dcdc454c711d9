// What the program does with its command line, the same on every platform:
// --help, --version, a bad word, --print to standard output, or the viewer
// on the platform's display. A main supplies the two things that differ.
#pragma once

#include <optional>
#include <string_view>

#include "check_report.h"
#include "console_device.h"
#include "switch_sheet.h"
#include "viewer.h"

namespace quorl {

struct PlatformHooks {
    // The glyphs standard output can take: the PC's own, or ASCII stand-ins.
    SheetGlyphs (*outputGlyphs)();
    // Takes the display over, runs the viewer (from `start` if given) and
    // gives the display back; the exit status.
    int (*runViewer)(std::optional<Viewer::StartAt> start);
    // Writes text (UTF-8) to standard output in a way of the platform's own;
    // false when it cannot. Empty: the C library's standard output.
    bool (*writeOutput)(std::string_view text) = nullptr;
    // --check: takes the display over, runs the checks into `report` and
    // gives the display back; 0 when the report is filled, otherwise the
    // exit status, with the reason said on standard error. Empty where the
    // platform has no check.
    int (*runCheck)(CheckReport& report) = nullptr;
    // How the build waits for the terminal ("poll", "select"), for
    // --version; empty where there is no such choice.
    const char* (*terminalWait)() noexcept = nullptr;
};

// `argc` and `argv` as main receives them; the exit status.
int runProgram(int argc, char** argv, const PlatformHooks& platform);

// The viewer (from `start` if given) on a display already taken over, which
// is given back at the end; the exit status. An uncaught exception first
// calls `restoreNow`, so that the message about it lands on the user's own
// screen, then ends as it would have.
int runViewerOn(ConsoleDevice& device, std::optional<Viewer::StartAt> start, void (*restoreNow)() noexcept);

}  // namespace quorl
