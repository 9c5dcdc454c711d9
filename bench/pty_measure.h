// What pty_bench measures, and only that: quorl-switches and a raw echo
// floor under fresh 80x25 pseudo-terminals, from outside, as the user's
// terminal sees them. The figures are raw; pty_figures turns them into the
// report.
#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorl::bench {

// A figure that could not be measured.
inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

struct MeasureOptions {
    std::string binary;
    std::string floor;
    std::string emptyProgram;
    int rounds = 5;
    // The size of the floor's first frame; 0: as many bytes as the program's
    // first frame, learnt from a run of the program before the rounds.
    std::size_t floorFirstBytes = 0;
    // The terminal the programs are told they run in: TERM=xterm gets the 16
    // ANSI colours, xterm-256color the nearest of the 256 fixed colours.
    std::string term = "xterm";
    // How long the output must stay silent for an answer to be complete. The
    // program answers a key with one write, so any gap inside an answer is
    // far shorter; the window only sets the pace of typing and is never
    // part of a figure.
    std::chrono::microseconds quiet{3000};
    std::chrono::milliseconds idle{3000};
};

// A key as an xterm sends it.
struct ScriptKey {
    const char* name;
    const char* bytes;
};

// The keys typed a key at a time in every round.
std::vector<ScriptKey> latencyScript();

struct KeySample {
    std::string name;
    double latencyUs = 0;
    std::size_t bytes = 0;
};

// What the typed script cost the program itself, per key, from /proc: time
// on a processor (its system calls included), sleeps, reads and writes.
struct KeyCost {
    double cpuUs = kUnknown;
    double wakeUps = kUnknown;
    double readCalls = kUnknown;
    double writeCalls = kUnknown;
};

// What the rounds gather for one program (quorl-switches or the floor).
struct Rounds {
    std::vector<double> firstMs;  // fork to the last byte of the first frame
    std::vector<double> firstBytes;
    std::vector<double> setupBytes;  // of firstBytes, the terminal set-up before the frame
    std::vector<KeySample> keys;
    std::vector<std::size_t> roundStarts;  // where each round's keys begin in `keys`, one per round
    std::vector<KeyCost> costs;
    std::vector<double> exitMs;
    std::vector<int> exitStatuses;
    int failures = 0;
};

// One key on a freshly started program, so that the cursor, the colours in
// force and every cell are those the start-up frame left.
struct SingleKey {
    std::string name;
    std::string bytes;  // the whole answer
    bool answered = false;
};

// Keys written in one go.
struct Burst {
    std::size_t keys = 0;
    bool answered = false;
    double ms = kUnknown;  // from the first byte written to the last byte answered
    std::size_t bytes = 0;
    long frames = -1;  // write() calls the program made meanwhile
    std::size_t reads = 0;
    std::size_t synchronized = 0;
    double cpuMs = kUnknown;
};

struct Idle {
    double seconds = 0;
    double cpuMs = kUnknown;  // schedstat, in nanoseconds
    long cpuTicks = -1;    // stat, a hundredth of a second each
    long wakeUps = -1;     // voluntary context switches: each return from a sleep
    long preemptions = -1;
    std::size_t bytes = 0;
};

// The program's long session: typeahead, a paste of handled keys, idling,
// its peak memory, then the exit.
struct LongSession {
    Burst typeahead;
    Burst paste;
    std::optional<bool> decimalAfterPaste;
    Idle idle;
    long peakRssKib = -1;
    double exitMs = kUnknown;
};

struct FloorSession {
    Idle idle;
    long peakRssKib = -1;
};

// A paste of keys that all beep, then Esc, on a fresh program.
struct UnhandledPaste {
    std::size_t bytes = 0;
    bool ended = false;
    int status = 0;
    double escMs = kUnknown;  // from writing Esc to the exit
    long peakGrowthKib = -1;  // VmHWM at the end over VmHWM before the paste
    long rssGrowthKib = -1;   // VmRSS at the end over VmRSS before the paste
};

// SIGTERM while the terminal takes no output (its flow stopped) and a frame
// waits to go out.
struct BlockedOutputEnd {
    bool blocked = false;  // the frame's write was seen to find the terminal full
    bool ended = false;
    int status = 0;
    double ms = kUnknown;  // from the signal to the exit
};

// A terminal that reports a huge size: how much memory and output it costs,
// and whether the program still ends on Esc.
struct HugeSize {
    int rows = 0;
    int columns = 0;
    bool ended = false;
    int status = 0;
    long peakRssKib = -1;    // VmHWM once the screen is drawn at that size
    std::size_t bytes = 0;  // what the program sent after the resize
};

struct Measurements {
    Rounds program;
    Rounds floor;
    std::size_t floorFirstBytes = 0;
    std::vector<double> emptyRunMs;
    std::vector<SingleKey> singles;
    LongSession session;
    FloorSession floorOnly;
    long emptyPeakRssKib = -1;
    std::vector<UnhandledPaste> unhandledPastes;
    BlockedOutputEnd blockedOutputEnd;
    std::vector<HugeSize> hugeSizes;
};

Measurements measure(const MeasureOptions& options);

}  // namespace quorl::bench
