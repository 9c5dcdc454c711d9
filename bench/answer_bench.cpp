// What the glyph-width question costs, on pseudo-terminals that answer it
// as chosen: the time from start to the end of the first screen with the
// question off, asked of a terminal not known to answer soon (the first
// frame goes out with it), and asked of one known to answer soon (the first
// frame waits for the answer) that answers at once, in 2 ms, in 25 ms or
// never; then a paste of "ESC [ 2 ;" and 8 MiB of digits while no answer
// has come: how long until Esc has ended the program, and its peak memory.
// Each start-up figure is the median of --rounds runs.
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

// From the fork to the last byte of the first screen, a frame large enough
// to end in the close of synchronized output.
double startupMs(const SpawnOptions& options) {
    PtySession session(options);
    const auto answer = session.collectUntil(
        [](std::string_view bytes) { return bytes.find("\x1b[?2026l") != std::string_view::npos; }, 1ms,
        Clock::now() + 5s);
    const double ms = std::chrono::duration<double, std::milli>(answer.lastByte - session.started()).count();
    session.send("\x1b");
    session.waitForEnd();
    return ms;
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
    const struct {
        const char* label;
        std::vector<std::string> environment;
        std::vector<AnswerPiece> answer;
    } startups[] = {
        {"question off (QUORL_SWITCHES_GLYPHS=unicode)", {"QUORL_SWITCHES_GLYPHS=unicode"}, atOnce},
        {"asked with the first frame, answered at once", {}, atOnce},
        {"asked with the first frame, never answered", {}, {}},
        {"first frame waits (VTE_VERSION), answered at once", {"VTE_VERSION=7006"}, atOnce},
        {"first frame waits (VTE_VERSION), answered in 2 ms", {"VTE_VERSION=7006"}, {{2ms, "\x1b[2;2R"}}},
        {"first frame waits (VTE_VERSION), answered in 25 ms", {"VTE_VERSION=7006"}, {{25ms, "\x1b[2;2R"}}},
        {"first frame waits (VTE_VERSION), never answered", {"VTE_VERSION=7006"}, {}},
    };
    std::printf("%-56s %10s\n", "start-up to the end of the first screen", "median ms");
    for (const auto& startup : startups) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            times.push_back(startupMs(optionsFor(binary, startup.environment, startup.answer)));
        }
        std::printf("%-56s %10.2f\n", startup.label, median(times));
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
