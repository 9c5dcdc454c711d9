// In-process benchmarks of the console: keys through the viewer, the text
// console and the presenter into an in-memory terminal, and the presenter
// alone painting a whole frame and the diff that one key makes. Counters
// give the bytes each operation sends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "presenter.h"
#include "screen_buffer.h"
#include "terminal_profile.h"
#include "support/terminal_run.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// Keys as an xterm sends them.
constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kPgUp = "\x1b[5~";
constexpr const char* kPgDn = "\x1b[6~";
constexpr const char* kIns = "\x1b[2~";
constexpr const char* kDel = "\x1b[3~";
constexpr const char* kF1 = "\x1bOP";

constexpr TerminalSize kScreenSize{kScreenRows, kScreenColumns};
constexpr int kKeysPerRun = 1000;

// What quorl-switches decides for TERM=xterm-256color in a UTF-8 locale,
// with the colour mode given.
TerminalProfile xtermProfile(ColorMode mode) {
    Environment environment;
    environment.term = "xterm-256color";
    TerminalProfile profile = profileFor(environment);
    profile.colorMode = mode;
    profile.monochromeAdapter = mode == ColorMode::Monochrome;
    return profile;
}

struct KeyMix {
    std::string name;
    std::vector<std::string> cycle;  // repeated until kKeysPerRun keys
};

const std::vector<KeyMix>& keyMixes() {
    static const std::vector<KeyMix> mixes = {
        {"steps", {kUp, kRight, kUp, kDown, kLeft}},
        {"jumps", {kPgUp, kPgUp, kPgDn, kIns, kPgUp, kDel, kDel, kPgDn}},
        {"toggles", {kF1, "+"}},
        // Every key changes the screen; the cycle ends where it began.
        {"mixed", {kUp, kPgUp, kF1, kIns, kDown, kPgDn, "+", kDel, kUp, kHome}},
        // One key in ten selects nothing. Its tone (about 110 ms) outlasts the
        // ten keys typed meanwhile, so the queue of 32 fills and beep() waits
        // on the terminal's clock, taking in the keys that arrive.
        {"mixed_unhandled", {kUp, kPgUp, kF1, kIns, "x", kDown, kPgDn, "+", kDel, kUp}},
        {"unhandled", {"x"}},
    };
    return mixes;
}

// The viewer on an in-memory terminal with its start-up frame already sent,
// so that all it sends from now on answers the scripted keys.
struct KeyRun : TerminalRun {
    KeyRun(const TerminalProfile& profile, const KeyMix& mix, milliseconds apart) : TerminalRun(profile) {
        for (std::size_t i = 0; i < kKeysPerRun; ++i) terminal.addInput(mix.cycle[i % mix.cycle.size()], apart);
        viewer.startUp();
        console.present();
        terminal.clearOutput();
        writesBefore = terminal.writes();
        startedAt = terminal.now();
    }

    std::size_t writesBefore = 0;
    Terminal::Clock::time_point startedAt;
};

// Keys per second with the bytes, frames and bells they cost. `apart` is the
// time between keys on the terminal's clock: a moment for typed keys, each
// of which then gets its own frame; none for a paste, which costs one.
void keysThroughViewer(benchmark::State& state, const KeyMix& mix, milliseconds apart) {
    const TerminalProfile profile = xtermProfile(ColorMode::Indexed256);
    double bytes = 0;
    double frames = 0;
    double bells = 0;
    double clockMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<KeyRun>(profile, mix, apart);
        state.ResumeTiming();
        run->viewer.mainLoop();
        state.PauseTiming();
        if (!run->terminal.scriptDone() || !run->console.inputClosed()) {
            state.SkipWithError("the viewer stopped before its keys ran out");
            break;
        }
        const std::string& output = run->terminal.output();
        bytes += static_cast<double>(output.size());
        frames += static_cast<double>(run->terminal.writes() - run->writesBefore);
        bells += static_cast<double>(std::count(output.begin(), output.end(), '\a'));
        clockMs += std::chrono::duration<double, std::milli>(run->terminal.now() - run->startedAt).count();
        run.reset();
        state.ResumeTiming();
    }
    const double keys = static_cast<double>(state.iterations()) * kKeysPerRun;
    if (keys == 0) return;
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
    state.counters["bytes_per_key"] = bytes / keys;
    state.counters["frames_per_key"] = frames / keys;
    state.counters["bells_per_key"] = bells / keys;
    // Time on the terminal's clock: how long the keys would have taken, with
    // beep() waiting for the tone queue.
    state.counters["clock_ms_per_key"] = clockMs / keys;
}

// Painting every cell, as after a resize or a resume.
void fullFrame(benchmark::State& state, ColorMode mode, TerminalSize size) {
    const TerminalProfile profile = xtermProfile(mode);
    const ScreenBuffer screen = screenAfter("", profile);
    Presenter presenter(profile);
    double bytes = 0;
    for (auto _ : state) {
        presenter.invalidate();
        const std::string frame = presenter.render(screen, size);
        bytes += static_cast<double>(frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = bytes / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The diff one key makes on the start-up screen, and back: each render is
// one diff, alternating between the two screens.
void oneKeyDiff(benchmark::State& state, const std::string& key) {
    const TerminalProfile profile = xtermProfile(ColorMode::Indexed256);
    const ScreenBuffer before = screenAfter("", profile);
    const ScreenBuffer after = screenAfter(key, profile);
    Presenter presenter(profile);
    presenter.render(before, kScreenSize);
    // Exactly what the program sends for the key right after start-up.
    const std::string fromStart = presenter.render(after, kScreenSize);
    if (fromStart.empty()) {
        state.SkipWithError("the key changes nothing on the screen");
        return;
    }
    bool toAfter = false;
    double bytes = 0;
    for (auto _ : state) {
        const std::string diff = presenter.render(toAfter ? after : before, kScreenSize);
        toAfter = !toAfter;
        bytes += static_cast<double>(diff.size());
        benchmark::DoNotOptimize(diff.data());
    }
    state.counters["bytes"] = bytes / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["bytes_from_start"] = static_cast<double>(fromStart.size());
}

void registerBenchmarks() {
    for (const KeyMix& mix : keyMixes()) {
        benchmark::RegisterBenchmark(("keys/typed/" + mix.name).c_str(), keysThroughViewer, mix, milliseconds(1))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("keys/pasted/" + mix.name).c_str(), keysThroughViewer, mix, milliseconds(0))
            ->Unit(benchmark::kMicrosecond);
    }
    const struct {
        const char* name;
        ColorMode mode;
    } modes[] = {{"indexed256", ColorMode::Indexed256},
                 {"truecolor", ColorMode::TrueColor},
                 {"ansi16", ColorMode::Ansi16},
                 {"monochrome", ColorMode::Monochrome}};
    for (const auto& mode : modes) {
        benchmark::RegisterBenchmark((std::string("full_frame/") + mode.name + "/80x25").c_str(), fullFrame, mode.mode,
                                     kScreenSize);
    }
    // A larger terminal: the screen centred, every cell around it a border.
    benchmark::RegisterBenchmark("full_frame/indexed256/132x50", fullFrame, ColorMode::Indexed256,
                                 TerminalSize{50, 132});
    const struct {
        const char* name;
        const char* key;
    } keys[] = {{"up_from_0", kUp}, {"pgup_from_0", kPgUp}, {"f1_from_start", kF1}, {"ins_from_start", kIns}};
    for (const auto& key : keys) {
        benchmark::RegisterBenchmark((std::string("one_key_diff/") + key.name).c_str(), oneKeyDiff,
                                     std::string(key.key));
    }
}

}  // namespace
}  // namespace quorl

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quorl::registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
