/*
 * Plays scripted key bursts into an in-memory terminal and runs the viewer on it. The constructors
 * given bursts start the log, queue the input and then run; the bare one leaves those steps to its
 * caller.
 */
#include "support/terminal_run.h"

namespace quorl {

TerminalProfile testProfile(Display display) {
    TerminalProfile profile;
    profile.colorMode = display == Display::Colour ? ColorMode::Ansi16 : ColorMode::Monochrome;
    profile.monochromeAdapter = display == Display::Monochrome;
    return profile;
}

TerminalRun::TerminalRun(const TerminalProfile& profile) : device(terminal, profile), session(device) {}

TerminalRun::TerminalRun(std::initializer_list<std::string> bursts, Display display,
                         std::optional<Viewer::StartAt> start)
    : TerminalRun(testProfile(display)) {
    // Comes before run, since only what is drawn after this point is logged.
    keepLog();
    addBursts(bursts);
    run(start);
}

TerminalRun::TerminalRun(const TerminalProfile& profile, std::initializer_list<std::string> bursts)
    : TerminalRun(profile) {
    keepLog();
    addBursts(bursts);
    run();
}

void TerminalRun::addBursts(const std::vector<std::string>& bursts, std::chrono::milliseconds apart) {
    for (const std::string& burst : bursts) {
        if (!burst.empty()) terminal.addInput(burst, apart);
    }
}

// Glyphs are copied as raw single bytes, not turned into UTF-8.
std::string textAt(const ScreenBuffer& screen, int row, int column, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += static_cast<char>(screen.at(row, column + i).glyph);
    return out;
}

ScreenBuffer screenAfter(const std::string& keys, const TerminalProfile& profile) {
    TerminalRun run(profile);
    if (!keys.empty()) run.terminal.addInput(keys);
    run.run();
    // Returned by value, because the console goes away with `run` here.
    return run.console.screen();
}

}  // namespace quorl
