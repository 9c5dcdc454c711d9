// One run of the real viewer on an in-memory terminal: start-up (at the
// address given, if any), the keys given (each string arrives as one burst,
// a moment after the previous one, so each burst costs one frame), and the
// key loop to the end of the input, with the console's log kept.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "support/terminal_run.h"

namespace quorl::test {

enum class Display { Colour, Monochrome };

inline TerminalProfile testProfile(Display display) {
    TerminalProfile profile;
    profile.colorMode = display == Display::Colour ? ColorMode::Ansi16 : ColorMode::Monochrome;
    profile.monochromeAdapter = display == Display::Monochrome;
    return profile;
}

// The real viewer wired to an in-memory terminal, not yet started.
struct ViewerSession : TerminalRun {
    explicit ViewerSession(Display display = Display::Colour) : TerminalRun(testProfile(display)) {}
    explicit ViewerSession(const TerminalProfile& profile) : TerminalRun(profile) {}
};

struct ViewerRun : ViewerSession {
    explicit ViewerRun(std::initializer_list<std::string> bursts, Display display = Display::Colour,
                       std::optional<Viewer::StartAt> start = std::nullopt)
        : ViewerSession(display) {
        play(bursts, start);
    }
    // On a terminal of `profile`.
    ViewerRun(const TerminalProfile& profile, std::initializer_list<std::string> bursts) : ViewerSession(profile) {
        play(bursts, std::nullopt);
    }

    // Cells of the events from `first` on that wrote something, as
    // (row, column) pairs in the order written.
    [[nodiscard]] std::vector<std::pair<int, int>> cellsWrittenFrom(std::size_t first) const {
        std::vector<std::pair<int, int>> cells;
        const auto& log = console.log();
        for (std::size_t i = first; i < log.size(); ++i) {
            if (log[i].kind != ConsoleEvent::Kind::Write) continue;
            for (std::size_t k = 0; k < log[i].text.size(); ++k) {
                cells.emplace_back(log[i].row, log[i].column + static_cast<int>(k));
            }
        }
        return cells;
    }

    [[nodiscard]] std::size_t count(ConsoleEvent::Kind kind) const {
        std::size_t n = 0;
        for (const auto& event : console.log()) n += event.kind == kind ? 1 : 0;
        return n;
    }

    [[nodiscard]] std::string text(int row, int column, int length) const {
        std::string out;
        for (int i = 0; i < length; ++i) out += static_cast<char>(console.screen().at(row, column + i).glyph);
        return out;
    }

private:
    void play(std::initializer_list<std::string> bursts, std::optional<Viewer::StartAt> start) {
        addBursts(bursts);
        console.keepLog(true);
        run(start);
    }
};

}  // namespace quorl::test
