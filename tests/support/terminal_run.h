// The real viewer run on an in-memory terminal of a given profile: keys go
// in as the bytes a terminal sends, through the key decoder, and the frames
// come out through the presenter, every byte kept, exactly as on a real
// terminal; what the console drew is logged as it happens. For the
// pictures in docs/, their test, the other tests and the benchmarks.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "headless_run.h"
#include "memory_terminal.h"
#include "screen_buffer.h"
#include "support/console_log.h"
#include "terminal_device.h"
#include "terminal_profile.h"

namespace quorl {

enum class Display { Colour, Monochrome };

// A terminal of the 16 ANSI colours, or one without colour on a monochrome
// adapter.
TerminalProfile testProfile(Display display);

// The terminal, its device, the console and viewer on it, and the log of
// what the console drew. Either made with its keys, which it plays at once
// with the log kept, or made bare: script the terminal's input, keep the
// log if wanted, then run() (the run ends when the script does, as on a
// hang-up).
struct TerminalRun {
    explicit TerminalRun(const TerminalProfile& profile = TerminalProfile{});
    // Start-up (at `start`, if given), then each burst as one frame's keys,
    // to the end of the bursts.
    explicit TerminalRun(std::initializer_list<std::string> bursts, Display display = Display::Colour,
                         std::optional<Viewer::StartAt> start = std::nullopt);
    TerminalRun(const TerminalProfile& profile, std::initializer_list<std::string> bursts);
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Each burst arrives `apart` after the one before (the first after the
    // start), so that each costs a frame of its own; an empty one is none.
    void addBursts(const std::vector<std::string>& bursts,
                   std::chrono::milliseconds apart = std::chrono::milliseconds(1));
    Viewer::Ending run(std::optional<Viewer::StartAt> start = std::nullopt) { return session.run(start); }
    // From now on what the console draws goes into `log` (from the start
    // for a run made with its keys).
    void keepLog() { console.observe(&log); }

    MemoryTerminal terminal;
    TerminalDevice device;
    HeadlessRun session;
    TextConsole& console = session.console;
    Viewer& viewer = session.viewer;
    const Viewer::Ending& ending = session.ending;
    ConsoleLog log;
};

// The `length` glyphs of `screen` from (row, column) on, as text.
std::string textAt(const ScreenBuffer& screen, int row, int column, int length);

// The screen the viewer ends on after start-up and `keys`, all typed at
// once: until Esc or, more usually, until the keys run out.
ScreenBuffer screenAfter(const std::string& keys, const TerminalProfile& profile = TerminalProfile{});

}  // namespace quorl
