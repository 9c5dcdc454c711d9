// What the glyph-width question costs, on pseudo-terminals that answer it
// as chosen: from the start to the first frame and to the whole screen
// (the box glyphs drawn), with the question off, asked of a terminal not
// known to answer soon, asked of one known to answer soon (VTE_VERSION
// set) that answers at once, in 2, 20, 25 or 50 ms, or never, and of one
// known to answer at once (XTERM_VERSION) that does or never does; then a paste
// of "ESC [ 2 ;" and 8 MiB of digits while no answer has come: how long
// until Esc has ended the program, and its peak memory. Each start-up
// figure is the median of --rounds runs. Any build of the program may be
// measured, so that one start can be set beside another's.
//
// Usage: answer_bench [BINARY] [--rounds N]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

#include "pty_session.h"

namespace {

using namespace std::chrono_literals;
using quorl::pty::AnswerPiece;
using quorl::pty::Clock;
using quorl::pty::PtySession;
using quorl::pty::SpawnOptions;

SpawnOptions optionsFor(const std::string& binary, std::vector<std::string> extra, std::vector<AnswerPiece> answer) {
    SpawnOptions options;
    options.argv = {binary};
    options.environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    options.environment.insert(options.environment.end(), extra.begin(), extra.end());
    options.cursorReport = std::move(answer);
    return options;
}

struct Startup {
    double firstFrameMs = 0;   // from the fork to the last byte of the first frame (the readout in it)
    double wholeScreenMs = 0;  // and of the frame that completes the screen (a body's lower corner in it)
};

Startup startup(const SpawnOptions& options) {
    PtySession session(options);
    const auto has = [](std::string_view part) {
        return [part](std::string_view bytes) { return bytes.find(part) != std::string_view::npos; };
    };
    const auto ms = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - session.started()).count();
    };
    constexpr std::string_view kReadout = "Node Address";
    constexpr std::string_view kLowerRightCorner = "\u255d";
    const auto first = session.collectUntil(has(kReadout), 1ms, Clock::now() + 5s);
    Startup times{ms(first.lastByte), ms(first.lastByte)};
    if (!has(kLowerRightCorner)(first.bytes)) {
        times.wholeScreenMs = ms(session.collectUntil(has(kLowerRightCorner), 1ms, Clock::now() + 5s).lastByte);
    }
    session.send("\x1b");
    session.waitForEnd();
    return times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = QUORL_BINARY;
    int rounds = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            binary = argument;
        }
    }
    const std::vector<AnswerPiece> atOnce = quorl::pty::narrowAnswer();
    const auto narrowIn = [](std::chrono::milliseconds after) { return std::vector<AnswerPiece>{{after, "\x1b[2;2R"}}; };
    const struct {
        const char* label;
        std::vector<std::string> environment;
        std::vector<AnswerPiece> answer;
    } startups[] = {
        {"question off (QUORL_SWITCHES_GLYPHS=unicode)", {"QUORL_SWITCHES_GLYPHS=unicode"}, atOnce},
        {"no marker, answered at once", {}, atOnce},
        {"no marker, never answered", {}, {}},
        {"VTE_VERSION, answered at once", {"VTE_VERSION=7006"}, atOnce},
        {"VTE_VERSION, answered in 2 ms", {"VTE_VERSION=7006"}, narrowIn(2ms)},
        {"VTE_VERSION, answered in 20 ms", {"VTE_VERSION=7006"}, narrowIn(20ms)},
        {"VTE_VERSION, answered in 25 ms", {"VTE_VERSION=7006"}, narrowIn(25ms)},
        {"VTE_VERSION, answered in 50 ms (tilix)", {"VTE_VERSION=7006"}, narrowIn(50ms)},
        {"VTE_VERSION, never answered", {"VTE_VERSION=7006"}, {}},
        {"XTERM_VERSION, answered in 2 ms", {"XTERM_VERSION=XTerm(379)"}, narrowIn(2ms)},
        {"XTERM_VERSION, never answered", {"XTERM_VERSION=XTerm(379)"}, {}},
    };
    std::printf("%-48s %14s %14s\n", "start-up, median ms", "first frame", "whole screen");
    for (const auto& row : startups) {
        std::vector<double> first;
        std::vector<double> whole;
        for (int round = 0; round < rounds; ++round) {
            const Startup times = startup(optionsFor(binary, row.environment, row.answer));
            first.push_back(times.firstFrameMs);
            whole.push_back(times.wholeScreenMs);
        }
        std::printf("%-48s %14.2f %14.2f\n", row.label, median(first), median(whole));
        std::fflush(stdout);
    }

    PtySession session(optionsFor(binary, {}, {}));
    session.collect(2s, 30ms);
    const auto pasted = Clock::now();
    // In pieces, so that a program slow to read it is waited for piece by piece.
    session.send("\x1b[2;");
    const std::string digits(64 << 10, '7');
    for (int piece = 0; piece < 128; ++piece) session.send(digits);
    const long peakKib = session.counters().peakRssKib;
    session.send("\x1b");
    const auto end = session.waitForEnd(60s);
    const double seconds = std::chrono::duration<double>((end ? end->at : Clock::now()) - pasted).count();
    std::printf("paste of ESC [ 2 ; and 8 MiB of digits, then Esc: %s after %.2f s from the paste, peak RSS %ld KiB\n",
                end ? quorl::pty::describeStatus(end->status).c_str() : "still running", seconds, peakKib);
    return 0;
}
