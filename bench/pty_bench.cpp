// Runs quorl-switches under a fresh 80x25 pseudo-terminal and measures it as
// the user's terminal sees it: the start-up frame, the latency and bytes of
// keys, typeahead and a large paste, the cost of idling, peak memory and the
// exit. The same keys go to a raw echo floor in the same run, the two taking
// turns over several rounds, so that latency and start-up come with their
// ratio to the least a program on a pty can do. Prints a table; --json PATH
// writes the figures as JSON as well.
//
// Usage: pty_bench [BINARY] [--json PATH] [--rounds N] [--quiet-us N]
//                  [--idle-ms N] [--floor PATH] [--empty PATH]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "json_object.h"
#include "pty_session.h"

namespace quorl::bench {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

struct Options {
    std::string binary = QUORL_BINARY;
    std::string floor = QUORL_ECHO_FLOOR;
    std::string emptyProgram = QUORL_EMPTY_PROGRAM;
    std::string jsonPath;
    int rounds = 5;
    // The terminal the programs are told they run in: TERM=xterm gets the 16
    // ANSI colours, xterm-256color the nearest of the 256 fixed colours.
    std::string term = "xterm";
    // How long the output must stay silent for an answer to be complete. The
    // program answers a key with one write, so any gap inside an answer is
    // far shorter; the window only sets the pace of typing and is never
    // part of a figure.
    microseconds quiet{3000};
    milliseconds idle{3000};
};

// ---- Keys ------------------------------------------------------------------

struct ScriptKey {
    const char* name;
    const char* bytes;  // as an xterm sends the key
};

constexpr ScriptKey kUp{"Up", "\x1b[A"};
constexpr ScriptKey kDown{"Down", "\x1b[B"};
constexpr ScriptKey kHome{"Home", "\x1b[H"};
constexpr ScriptKey kPgUp{"PgUp", "\x1b[5~"};
constexpr ScriptKey kPgDn{"PgDn", "\x1b[6~"};
constexpr ScriptKey kIns{"Ins", "\x1b[2~"};
constexpr ScriptKey kDel{"Del", "\x1b[3~"};
constexpr ScriptKey kF1{"F1", "\x1bOP"};
constexpr ScriptKey kPlus{"+", "+"};
constexpr ScriptKey kUnhandled{"x", "x"};

// Every key of the cycle changes the screen, so every key has an answer to
// wait for: from 0 with jumps of 32 it visits 1, 33, hex, jump 64, 32, 224,
// decimal, jump 32, 225, and Home goes back to 0, the state it began in.
// Unhandled keys stay out: each queues a tone that wakes the program 110 ms
// later, in the middle of other keys.
constexpr ScriptKey kCycle[] = {kUp, kPgUp, kF1, kIns, kDown, kPgDn, kPlus, kDel, kUp, kHome};
constexpr int kCycles = 20;

std::vector<ScriptKey> latencyScript() {
    std::vector<ScriptKey> script;
    for (int i = 0; i < kCycles; ++i) script.insert(script.end(), std::begin(kCycle), std::end(kCycle));
    return script;
}

constexpr char kFloorExit[] = "\x03";
constexpr char kEsc[] = "\x1b";
constexpr std::size_t kPasteKeys = 10000;

// Frames of 1 KiB and more come bracketed by synchronized output.
constexpr std::string_view kSyncOpen = "\x1b[?2026h";
constexpr std::string_view kSyncClose = "\x1b[?2026l";

// ---- Small helpers -----------------------------------------------------------

double millisecondsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double microsecondsOf(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return kUnknown;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Nearest rank: the smallest value with at least p percent at or below it.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return kUnknown;
    std::sort(values.begin(), values.end());
    const double rank = std::max(1.0, std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::min(static_cast<std::size_t>(rank), values.size()) - 1];
}

double ratio(double a, double b) { return b > 0 ? a / b : kUnknown; }

std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// The terminal set-up sent before the first frame: the DEC private modes set
// or reset at the very start (alternate screen, cursor, autowrap, mouse),
// apart from synchronized output, which brackets the frame itself.
std::size_t setupBytes(std::string_view output) {
    std::size_t at = 0;
    while (output.substr(at, 3) == "\x1b[?" && output.substr(at, kSyncOpen.size()) != kSyncOpen) {
        std::size_t end = at + 3;
        while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
        if (end >= output.size() || (output[end] != 'h' && output[end] != 'l')) break;
        at = end + 1;
    }
    return at;
}

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::unique_ptr<PtySession> spawnOrExit(const std::string& path, const std::string& term, bool stopAtExit = false) {
    SpawnOptions options;
    options.argv = {path};
    // Only what decides the terminal profile, and fixed: no COLORTERM,
    // NO_COLOR, ESCDELAY, TMUX or STY comes from the caller.
    const char* searchPath = std::getenv("PATH");
    options.environment = {std::string("PATH=") + (searchPath != nullptr ? searchPath : "/usr/bin:/bin"),
                           "TERM=" + term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    options.stopAtExit = stopAtExit;
    std::string error;
    auto session = PtySession::spawn(options, error);
    if (!session) {
        std::fprintf(stderr, "pty_bench: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    return session;
}

// ---- Measurements --------------------------------------------------------------

struct FirstOutput {
    bool complete = false;
    double ms = kUnknown;  // from just before the fork to the last byte
    std::string bytes;
};

// The first frame is complete once the output holds the readout line
// ("Node Address", row 20), and the closing bracket of synchronized output
// if one was opened, and then 50 ms pass with no byte. Its time is the
// arrival of its last byte: the 50 ms only show that nothing follows.
FirstOutput waitFirstFrame(PtySession& session) {
    const auto complete = [](const std::string& out) {
        if (out.find("Node Address") == std::string::npos) return false;
        const auto open = out.find(kSyncOpen);
        return open == std::string::npos || out.find(kSyncClose, open) != std::string::npos;
    };
    Answer answer = session.collectUntil(complete, milliseconds(50), Clock::now() + std::chrono::seconds(5));
    FirstOutput first;
    first.complete = complete(answer.bytes);
    if (first.complete) first.ms = millisecondsOf(answer.lastByte - session.started());
    first.bytes = std::move(answer.bytes);
    return first;
}

// The floor's first reply is its one byte, sent once raw mode is set.
FirstOutput waitFirstReply(PtySession& session, microseconds quiet) {
    Answer answer = session.collect(std::chrono::seconds(5), quiet);
    FirstOutput first;
    first.complete = answer.reads > 0;
    if (first.complete) first.ms = millisecondsOf(answer.lastByte - session.started());
    first.bytes = std::move(answer.bytes);
    return first;
}

struct KeySample {
    std::string name;
    double latencyUs = 0;
    std::size_t bytes = 0;
};

// Types the script a key at a time: the time is taken just before the key is
// written, its answer is read until the quiet window passes, and the latency
// runs to the arrival of the answer's last byte. Nothing is subtracted: the
// bench's own write, wake-up and read are in the figure, for the floor as
// for the program.
bool typeScript(PtySession& session, const std::vector<ScriptKey>& script, microseconds quiet,
                std::vector<KeySample>& samples) {
    for (const ScriptKey& key : script) {
        const Clock::time_point sent = Clock::now();
        if (!session.send(key.bytes)) return false;
        const Answer answer = session.collect(std::chrono::seconds(1), quiet);
        if (answer.reads == 0) return false;
        samples.push_back(KeySample{key.name, microsecondsOf(answer.lastByte - sent), answer.bytes.size()});
    }
    return true;
}

// What the typed script cost the program itself, per key, from /proc: time
// on a processor (its system calls included), sleeps, reads and writes.
struct KeyCost {
    double cpuUs = kUnknown;
    double wakeUps = kUnknown;
    double readCalls = kUnknown;
    double writeCalls = kUnknown;
};

KeyCost keyCost(const ProcessCounters& before, const ProcessCounters& after, std::size_t keys) {
    const auto perKey = [keys](long long from, long long to) {
        return from < 0 || to < 0 || keys == 0 ? kUnknown : static_cast<double>(to - from) / static_cast<double>(keys);
    };
    KeyCost cost;
    cost.cpuUs = perKey(before.cpuNanoseconds, after.cpuNanoseconds) / 1000.0;
    cost.wakeUps = perKey(before.voluntarySwitches, after.voluntarySwitches);
    cost.readCalls = perKey(before.readCalls, after.readCalls);
    cost.writeCalls = perKey(before.writeCalls, after.writeCalls);
    return cost;
}

// From writing the key that ends a program to the kernel's report of its exit.
std::optional<double> timeExit(PtySession& session, const char* key, int& status) {
    const Clock::time_point sent = Clock::now();
    if (!session.send(key)) return std::nullopt;
    Exit exit;
    if (!session.waitExit(std::chrono::seconds(5), exit)) return std::nullopt;
    status = exit.status;
    return millisecondsOf(exit.at - sent);
}

// What the rounds gather for one program (quorl-switches or the floor).
struct Rounds {
    std::vector<double> firstMs;
    std::vector<double> firstBytes;
    std::vector<double> setupBytes;
    std::vector<KeySample> keys;
    std::vector<KeyCost> costs;
    std::vector<double> exitMs;
    std::vector<int> exitStatuses;
    int failures = 0;
};

// One round: start, the first output, the typed script, the exit.
void runRound(const std::string& path, bool isFloor, const Options& options, Rounds& rounds) {
    auto session = spawnOrExit(path, options.term);
    const FirstOutput first = isFloor ? waitFirstReply(*session, options.quiet) : waitFirstFrame(*session);
    if (!first.complete) {
        ++rounds.failures;
        return;
    }
    rounds.firstMs.push_back(first.ms);
    rounds.firstBytes.push_back(static_cast<double>(first.bytes.size()));
    rounds.setupBytes.push_back(static_cast<double>(setupBytes(first.bytes)));

    const std::vector<ScriptKey> script = latencyScript();
    const ProcessCounters before = readCounters(session->pid());
    if (!typeScript(*session, script, options.quiet, rounds.keys)) ++rounds.failures;
    rounds.costs.push_back(keyCost(before, readCounters(session->pid()), script.size()));

    int status = 0;
    if (const auto exitMs = timeExit(*session, isFloor ? kFloorExit : kEsc, status)) {
        rounds.exitMs.push_back(*exitMs);
        rounds.exitStatuses.push_back(status);
    } else {
        ++rounds.failures;
    }
}

// What loading the C++ runtime alone costs: an empty program, from just
// before the fork to the kernel's report of its exit.
std::optional<double> emptyProgramRun(const Options& options) {
    auto session = spawnOrExit(options.emptyProgram, options.term);
    Exit exit;
    if (!session->waitExit(std::chrono::seconds(5), exit)) return std::nullopt;
    return millisecondsOf(exit.at - session->started());
}

struct SingleKey {
    std::string name;
    std::string bytes;  // the whole answer
    bool answered = false;
};

// One key on a freshly started program, so that the cursor, the colours in
// force and every cell are those the start-up frame left.
SingleKey singleKey(const Options& options, const ScriptKey& key) {
    SingleKey single{key.name, {}, false};
    auto session = spawnOrExit(options.binary, options.term);
    if (!waitFirstFrame(*session).complete || !session->send(key.bytes)) return single;
    const Answer answer = session->collect(std::chrono::seconds(1), milliseconds(20));
    single.answered = answer.reads > 0;
    single.bytes = answer.bytes;
    int status = 0;
    timeExit(*session, kEsc, status);
    return single;
}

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

// Keys written in one go. Frames are the program's write() calls over the
// burst, from /proc/PID/io, since it sends each frame in one write; the
// bench's reads and the synchronized-output brackets are given as well.
Burst burst(PtySession& session, const std::string& keys, std::size_t keyCount) {
    Burst figures;
    figures.keys = keyCount;
    const ProcessCounters before = readCounters(session.pid());
    const Clock::time_point sent = Clock::now();
    if (!session.send(keys)) return figures;
    const Answer answer = session.collect(std::chrono::seconds(5), milliseconds(20));
    const ProcessCounters after = readCounters(session.pid());
    figures.answered = answer.reads > 0;
    if (figures.answered) figures.ms = millisecondsOf(answer.lastByte - sent);
    figures.bytes = answer.bytes.size();
    figures.reads = answer.reads;
    figures.synchronized = occurrences(answer.bytes, kSyncOpen);
    if (before.writeCalls >= 0 && after.writeCalls >= 0) figures.frames = after.writeCalls - before.writeCalls;
    if (before.cpuNanoseconds >= 0 && after.cpuNanoseconds >= 0) {
        figures.cpuMs = static_cast<double>(after.cpuNanoseconds - before.cpuNanoseconds) / 1e6;
    }
    return figures;
}

struct Idle {
    double seconds = 0;
    double cpuMs = kUnknown;  // schedstat, in nanoseconds
    long cpuTicks = -1;       // stat, a hundredth of a second each
    long wakeUps = -1;        // voluntary context switches: each return from a sleep
    long preemptions = -1;
    std::size_t bytes = 0;

    [[nodiscard]] double percentOfCore() const { return cpuMs / (seconds * 1000.0) * 100.0; }
};

// Nothing typed for the whole time; the program's counters before and after.
Idle idle(PtySession& session, milliseconds duration) {
    Idle figures;
    const ProcessCounters before = readCounters(session.pid());
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + duration;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<microseconds>(end - Clock::now());
        figures.bytes += session.collect(left, milliseconds(1)).bytes.size();
    }
    const ProcessCounters after = readCounters(session.pid());
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (before.cpuNanoseconds >= 0 && after.cpuNanoseconds >= 0) {
        figures.cpuMs = static_cast<double>(after.cpuNanoseconds - before.cpuNanoseconds) / 1e6;
    }
    if (before.cpuTicks >= 0 && after.cpuTicks >= 0) figures.cpuTicks = after.cpuTicks - before.cpuTicks;
    if (before.voluntarySwitches >= 0 && after.voluntarySwitches >= 0) {
        figures.wakeUps = after.voluntarySwitches - before.voluntarySwitches;
    }
    if (before.involuntarySwitches >= 0 && after.involuntarySwitches >= 0) {
        figures.preemptions = after.involuntarySwitches - before.involuntarySwitches;
    }
    return figures;
}

// The program's long session: typeahead, a paste, idling, its peak memory,
// then the exit. No unhandled key comes before the idle time, so no tone is
// left to wake it.
struct LongSession {
    Burst typeahead;
    Burst paste;
    std::optional<bool> decimalAfterPaste;
    Idle idle;
    long peakRssKib = -1;
    double exitMs = kUnknown;
};

LongSession longSession(const Options& options) {
    LongSession figures;
    auto session = spawnOrExit(options.binary, options.term);
    if (!waitFirstFrame(*session).complete) return figures;

    // The script ends where it began, which would leave nothing to draw: one
    // more Up makes the end of its work visible.
    std::string script;
    for (const ScriptKey& key : latencyScript()) script += key.bytes;
    script += kUp.bytes;
    figures.typeahead = burst(*session, script, latencyScript().size() + 1);

    // 10,000 toggles end in the mode they began in; again an Up after them
    // makes the end visible.
    figures.paste = burst(*session, std::string(kPasteKeys, '+') + kUp.bytes, kPasteKeys + 1);

    // F1 names the mode it switches to on row 20: "Hex" shows that the paste
    // left the readout in decimal. A second F1 puts it back.
    if (session->send(kF1.bytes)) {
        const Answer answer = session->collect(std::chrono::seconds(1), milliseconds(20));
        if (answer.reads > 0) figures.decimalAfterPaste = answer.bytes.find("Hex") != std::string::npos;
    }
    if (session->send(kF1.bytes)) session->collect(std::chrono::seconds(1), milliseconds(20));

    figures.idle = idle(*session, options.idle);
    figures.peakRssKib = readCounters(session->pid()).peakRssKib;
    int status = 0;
    if (const auto exitMs = timeExit(*session, kEsc, status)) figures.exitMs = *exitMs;
    return figures;
}

struct FloorSession {
    Idle idle;
    long peakRssKib = -1;
};

FloorSession floorSession(const Options& options) {
    FloorSession figures;
    auto session = spawnOrExit(options.floor, options.term);
    if (!waitFirstReply(*session, options.quiet).complete) return figures;
    figures.idle = idle(*session, options.idle);
    figures.peakRssKib = readCounters(session->pid()).peakRssKib;
    int status = 0;
    timeExit(*session, kFloorExit, status);
    return figures;
}

// The empty program ends at once: it is stopped at its exit to read VmHWM.
long emptyProgramPeakRss(const Options& options) {
    auto session = spawnOrExit(options.emptyProgram, options.term, true);
    ProcessCounters atExit;
    Exit exit;
    if (!session->runToExit(std::chrono::seconds(5), atExit, exit)) return -1;
    return atExit.peakRssKib;
}

// ---- The report ------------------------------------------------------------------

struct ScriptKeySummary {
    std::string name;
    double medianUs = 0;
    double meanBytes = 0;
};

struct Report {
    Rounds program;
    Rounds floor;
    std::vector<double> emptyRunMs;
    std::vector<SingleKey> singles;
    LongSession session;
    FloorSession floorOnly;
    long emptyPeakRssKib = -1;

    [[nodiscard]] const SingleKey* single(std::string_view name) const {
        for (const SingleKey& s : singles) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }
};

Report measure(const Options& options) {
    Report report;
    for (int n = 0; n < options.rounds; ++n) {
        if (const auto ms = emptyProgramRun(options)) report.emptyRunMs.push_back(*ms);
        // Taking turns, and swapping who goes first, spreads any drift of
        // the machine over both.
        const bool floorFirst = n % 2 == 0;
        runRound(floorFirst ? options.floor : options.binary, floorFirst, options,
              floorFirst ? report.floor : report.program);
        runRound(floorFirst ? options.binary : options.floor, !floorFirst, options,
              floorFirst ? report.program : report.floor);
    }
    for (const ScriptKey& key : {kUp, kPgUp, kF1, kIns, kUnhandled}) report.singles.push_back(singleKey(options, key));
    report.session = longSession(options);
    report.floorOnly = floorSession(options);
    report.emptyPeakRssKib = emptyProgramPeakRss(options);
    return report;
}

std::vector<double> latenciesOf(const Rounds& rounds) {
    std::vector<double> values;
    for (const KeySample& sample : rounds.keys) values.push_back(sample.latencyUs);
    return values;
}

double medianOf(const std::vector<KeyCost>& costs, double KeyCost::*field) {
    std::vector<double> values;
    for (const KeyCost& cost : costs) {
        if (!std::isnan(cost.*field)) values.push_back(cost.*field);
    }
    return median(values);
}

double meanBytesPerKey(const Rounds& rounds) {
    if (rounds.keys.empty()) return kUnknown;
    double bytes = 0;
    for (const KeySample& sample : rounds.keys) bytes += static_cast<double>(sample.bytes);
    return bytes / static_cast<double>(rounds.keys.size());
}

std::vector<ScriptKeySummary> byScriptKey(const Rounds& rounds) {
    std::map<std::string, std::vector<double>> latencies;
    std::map<std::string, double> bytes;
    for (const KeySample& sample : rounds.keys) {
        latencies[sample.name].push_back(sample.latencyUs);
        bytes[sample.name] += static_cast<double>(sample.bytes);
    }
    std::vector<ScriptKeySummary> summary;
    for (const auto& [name, values] : latencies) {
        summary.push_back({name, median(values), bytes[name] / static_cast<double>(values.size())});
    }
    return summary;
}

bool allExitedWithZero(const Rounds& rounds) {
    return !rounds.exitStatuses.empty() &&
           std::all_of(rounds.exitStatuses.begin(), rounds.exitStatuses.end(), exitedWithZero);
}

enum class Verdict { Holds, Misses, Unmeasured };

struct Target {
    std::string name;
    std::string measured;
    std::string limit;
    Verdict verdict = Verdict::Unmeasured;
};

std::string formatted(const char* format, double value) {
    if (std::isnan(value)) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string counted(long value) { return value < 0 ? "n/a" : std::to_string(value); }

Verdict verdictOf(bool measured, bool holds) {
    return !measured ? Verdict::Unmeasured : holds ? Verdict::Holds : Verdict::Misses;
}

std::vector<Target> targetsOf(const Report& report) {
    std::vector<Target> targets;
    const Idle& idled = report.session.idle;
    const double idleShare = idled.percentOfCore();
    targets.push_back({"idle CPU, % of one core", formatted("%.5f", idleShare), "< 0.1",
                       verdictOf(!std::isnan(idleShare), idleShare < 0.1)});
    targets.push_back({"idle wake-ups", counted(idled.wakeUps), "= 0", verdictOf(idled.wakeUps >= 0, idled.wakeUps == 0)});

    const double latencyRatio = ratio(median(latenciesOf(report.program)), median(latenciesOf(report.floor)));
    targets.push_back({"median latency, x floor", formatted("%.2f", latencyRatio), "<= 1.2",
                       verdictOf(!std::isnan(latencyRatio), latencyRatio <= 1.2)});

    const auto bytesTarget = [&report](const char* name, std::size_t limit, bool exact) {
        const SingleKey* single = report.single(name);
        const bool answered = single != nullptr && single->answered;
        const std::size_t n = answered ? single->bytes.size() : 0;
        return Target{std::string(name) + " right after start-up, bytes", answered ? std::to_string(n) : "n/a",
                      (exact ? "= " : "<= ") + std::to_string(limit),
                      verdictOf(answered, exact ? n == limit : n <= limit)};
    };
    targets.push_back(bytesTarget("Up", 44, false));
    targets.push_back(bytesTarget("PgUp", 46, false));
    targets.push_back(bytesTarget("F1", 46, false));
    targets.push_back(bytesTarget("Ins", 18, false));
    targets.push_back(bytesTarget("x", 1, true));

    const double startBytes = median(report.program.firstBytes);
    targets.push_back({"start-up bytes, set-up included", formatted("%.0f", startBytes), "<= 3297 (1.1 x 2997)",
                       verdictOf(!std::isnan(startBytes), startBytes <= 1.1 * 2997)});

    const Burst& paste = report.session.paste;
    targets.push_back({"10,000 \"+\": ms to quiet", formatted("%.3f", paste.ms), "<= 20",
                       verdictOf(paste.answered, paste.ms <= 20)});
    targets.push_back({"10,000 \"+\": frames", counted(paste.frames), "<= 3",
                       verdictOf(paste.frames >= 0, paste.frames <= 3)});

    const long peak = report.session.peakRssKib;
    const long empty = report.emptyPeakRssKib;
    targets.push_back({"peak RSS over the empty program, KiB", peak >= 0 && empty >= 0 ? std::to_string(peak - empty) : "n/a",
                       "<= 512", verdictOf(peak >= 0 && empty >= 0, peak - empty <= 512)});

    const double firstRatio = ratio(median(report.program.firstMs), median(report.floor.firstMs));
    targets.push_back({"first frame, x floor's first reply", formatted("%.2f", firstRatio), "<= 2",
                       verdictOf(!std::isnan(firstRatio), firstRatio <= 2)});
    return targets;
}

void printRow(const std::string& label, const std::string& value, const std::string& note = {}) {
    std::printf("  %-48s %12s  %s\n", label.c_str(), value.c_str(), note.c_str());
}

void printBurst(const char* title, const Burst& b) {
    std::printf("\n%s (%zu keys in one write)\n", title, b.keys);
    printRow("ms to the last byte", formatted("%.3f", b.ms));
    printRow("bytes", std::to_string(b.bytes));
    printRow("frames (program's write calls)", counted(b.frames));
    printRow("bench reads / synchronized frames", std::to_string(b.reads) + " / " + std::to_string(b.synchronized));
    printRow("program CPU, ms", formatted("%.3f", b.cpuMs));
}

void printIdle(const char* who, const Idle& i) {
    std::printf("\nIdle, %s (%.2f s)\n", who, i.seconds);
    printRow("CPU, ms (schedstat)", formatted("%.4f", i.cpuMs));
    printRow("CPU, % of one core", formatted("%.5f", i.percentOfCore()));
    printRow("CPU, clock ticks (stat)", counted(i.cpuTicks));
    printRow("wake-ups (voluntary switches)", counted(i.wakeUps));
    printRow("preemptions", counted(i.preemptions));
    printRow("bytes sent", std::to_string(i.bytes));
}

void printCost(const char* who, const std::vector<KeyCost>& costs) {
    printRow(std::string(who) + ": CPU us / wake-ups / reads / writes",
             formatted("%.1f", medianOf(costs, &KeyCost::cpuUs)),
             formatted("/ %.2f", medianOf(costs, &KeyCost::wakeUps)) +
                 formatted(" / %.2f", medianOf(costs, &KeyCost::readCalls)) +
                 formatted(" / %.2f", medianOf(costs, &KeyCost::writeCalls)) + " per key");
}

void printReport(const Options& options, const Report& report, const std::vector<Target>& targets) {
    std::printf("pty_bench: %s under an 80x25 pty, TERM=%s, LANG=C.UTF-8\n", options.binary.c_str(),
                options.term.c_str());
    std::printf("  %d rounds of %zu keys each, taking turns with %s; quiet window %.1f ms\n", options.rounds,
                latencyScript().size(), options.floor.c_str(), static_cast<double>(options.quiet.count()) / 1000.0);

    const double firstBytes = median(report.program.firstBytes);
    const double setup = median(report.program.setupBytes);
    std::printf("\nStart-up (median of %zu rounds)\n", report.program.firstMs.size());
    printRow("first frame, ms from fork", formatted("%.3f", median(report.program.firstMs)));
    printRow("floor's first reply, ms from fork", formatted("%.3f", median(report.floor.firstMs)));
    printRow("ratio to floor",
             formatted("%.2fx", ratio(median(report.program.firstMs), median(report.floor.firstMs))));
    printRow("empty C++ program, fork to exit, ms", formatted("%.3f", median(report.emptyRunMs)));
    printRow("bytes up to the first frame", formatted("%.0f", firstBytes));
    printRow("  of which terminal set-up", formatted("%.0f", setup));
    printRow("  of which the frame", formatted("%.0f", firstBytes - setup));

    const std::vector<double> latencies = latenciesOf(report.program);
    const std::vector<double> floorLatencies = latenciesOf(report.floor);
    std::printf("\nKey latency, key written to the last byte of its answer (%zu keys)\n", latencies.size());
    printRow("median, us", formatted("%.1f", median(latencies)));
    printRow("p99, us", formatted("%.1f", percentile(latencies, 99)));
    printRow("floor median, us", formatted("%.1f", median(floorLatencies)));
    printRow("floor p99, us", formatted("%.1f", percentile(floorLatencies, 99)));
    printRow("median ratio to floor", formatted("%.2fx", ratio(median(latencies), median(floorLatencies))));
    printCost("program", report.program.costs);
    printCost("floor", report.floor.costs);

    std::printf("\nBytes per key\n");
    printRow("latency script, mean", formatted("%.1f", meanBytesPerKey(report.program)));
    for (const ScriptKeySummary& key : byScriptKey(report.program)) {
        printRow("  " + key.name + " in the script (median latency)", formatted("%.1f", key.meanBytes),
                 formatted("(%.1f us)", key.medianUs));
    }
    for (const SingleKey& single : report.singles) {
        printRow(single.name + " right after start-up", single.answered ? std::to_string(single.bytes.size()) : "no answer");
    }

    printBurst("Typeahead: the script at once, then Up", report.session.typeahead);
    printBurst("Paste: 10,000 \"+\", then Up", report.session.paste);
    const auto& decimal = report.session.decimalAfterPaste;
    printRow("readout decimal after the paste", !decimal ? "n/a" : *decimal ? "yes" : "no");

    printIdle("program", report.session.idle);
    printIdle("floor", report.floorOnly.idle);

    std::printf("\nMemory\n");
    printRow("program peak RSS (VmHWM before Esc), KiB", counted(report.session.peakRssKib));
    printRow("empty C++ program peak RSS (at its exit), KiB", counted(report.emptyPeakRssKib));
    printRow("floor peak RSS, KiB", counted(report.floorOnly.peakRssKib));

    std::printf("\nExit\n");
    printRow("Esc to exit, ms (median of rounds)", formatted("%.3f", median(report.program.exitMs)));
    printRow("Esc to exit after idling, ms", formatted("%.3f", report.session.exitMs));
    printRow("floor: exit key to exit, ms (median)", formatted("%.3f", median(report.floor.exitMs)));
    printRow("exit status 0 every round", allExitedWithZero(report.program) ? "yes" : "no");
    if (report.program.failures + report.floor.failures > 0) {
        printRow("failed steps (program / floor)",
                 std::to_string(report.program.failures) + " / " + std::to_string(report.floor.failures));
    }

    std::printf("\nExact bytes right after start-up\n");
    for (const SingleKey& single : report.singles) {
        std::printf("  %-5s %3zu  %s\n", single.name.c_str(), single.bytes.size(), visibleBytes(single.bytes).c_str());
    }

    std::printf("\nTargets\n");
    for (const Target& target : targets) {
        const char* verdict = target.verdict == Verdict::Holds    ? "holds"
                              : target.verdict == Verdict::Misses ? "MISSES"
                                                                  : "not measured";
        std::printf("  %-48s %12s  %-22s %s\n", target.name.c_str(), target.measured.c_str(), target.limit.c_str(),
                    verdict);
    }
}

JsonObject burstJson(const Burst& b) {
    return JsonObject()
        .integer("keys", static_cast<long long>(b.keys))
        .flag("answered", b.answered)
        .number("ms", b.ms)
        .integer("bytes", static_cast<long long>(b.bytes))
        .integer("frames", b.frames)
        .integer("reads", static_cast<long long>(b.reads))
        .integer("synchronized_frames", static_cast<long long>(b.synchronized))
        .number("cpu_ms", b.cpuMs);
}

JsonObject idleJson(const Idle& i) {
    return JsonObject()
        .number("seconds", i.seconds)
        .number("cpu_ms", i.cpuMs)
        .number("cpu_percent", i.percentOfCore())
        .integer("cpu_ticks", i.cpuTicks)
        .integer("wake_ups", i.wakeUps)
        .integer("preemptions", i.preemptions)
        .integer("bytes", static_cast<long long>(i.bytes));
}

JsonObject costJson(const std::vector<KeyCost>& costs) {
    return JsonObject()
        .number("cpu_us", medianOf(costs, &KeyCost::cpuUs))
        .number("wake_ups", medianOf(costs, &KeyCost::wakeUps))
        .number("read_calls", medianOf(costs, &KeyCost::readCalls))
        .number("write_calls", medianOf(costs, &KeyCost::writeCalls));
}

JsonObject reportJson(const Options& options, const Report& report, const std::vector<Target>& targets) {
    const std::vector<double> latencies = latenciesOf(report.program);
    const std::vector<double> floorLatencies = latenciesOf(report.floor);
    const double firstBytes = median(report.program.firstBytes);
    const double setup = median(report.program.setupBytes);

    std::vector<JsonObject> scriptKeys;
    for (const ScriptKeySummary& key : byScriptKey(report.program)) {
        scriptKeys.push_back(
            JsonObject().string("key", key.name).number("median_us", key.medianUs).number("mean_bytes", key.meanBytes));
    }
    std::vector<JsonObject> singles;
    for (const SingleKey& single : report.singles) {
        singles.push_back(JsonObject()
                              .string("key", single.name)
                              .flag("answered", single.answered)
                              .integer("bytes", static_cast<long long>(single.bytes.size()))
                              .string("visible", visibleBytes(single.bytes)));
    }
    std::vector<JsonObject> targetList;
    for (const Target& target : targets) {
        targetList.push_back(JsonObject()
                                 .string("name", target.name)
                                 .string("measured", target.measured)
                                 .string("limit", target.limit)
                                 .string("verdict", target.verdict == Verdict::Holds    ? "holds"
                                                    : target.verdict == Verdict::Misses ? "misses"
                                                                                        : "not measured"));
    }
    JsonObject paste = burstJson(report.session.paste);
    if (report.session.decimalAfterPaste) paste.flag("decimal_after", *report.session.decimalAfterPaste);

    return JsonObject()
        .string("binary", options.binary)
        .integer("rounds", options.rounds)
        .number("quiet_ms", static_cast<double>(options.quiet.count()) / 1000.0)
        .object("first_frame", JsonObject()
                                   .number("ms", median(report.program.firstMs))
                                   .number("bytes", firstBytes)
                                   .number("setup_bytes", setup)
                                   .number("frame_bytes", firstBytes - setup)
                                   .number("floor_ms", median(report.floor.firstMs))
                                   .number("ratio", ratio(median(report.program.firstMs), median(report.floor.firstMs)))
                                   .number("empty_program_run_ms", median(report.emptyRunMs)))
        .object("latency", JsonObject()
                               .integer("keys", static_cast<long long>(latencies.size()))
                               .number("median_us", median(latencies))
                               .number("p99_us", percentile(latencies, 99))
                               .number("floor_median_us", median(floorLatencies))
                               .number("floor_p99_us", percentile(floorLatencies, 99))
                               .number("ratio", ratio(median(latencies), median(floorLatencies)))
                               .object("program_cost_per_key", costJson(report.program.costs))
                               .object("floor_cost_per_key", costJson(report.floor.costs)))
        .number("script_bytes_per_key", meanBytesPerKey(report.program))
        .array("script_keys", scriptKeys)
        .array("single_keys", singles)
        .object("typeahead", burstJson(report.session.typeahead))
        .object("paste_plus", paste)
        .object("idle", idleJson(report.session.idle))
        .object("floor_idle", idleJson(report.floorOnly.idle))
        .object("memory", JsonObject()
                              .integer("peak_rss_kib", report.session.peakRssKib)
                              .integer("empty_program_peak_rss_kib", report.emptyPeakRssKib)
                              .integer("floor_peak_rss_kib", report.floorOnly.peakRssKib))
        .object("exit", JsonObject()
                            .number("median_ms", median(report.program.exitMs))
                            .number("after_idle_ms", report.session.exitMs)
                            .number("floor_median_ms", median(report.floor.exitMs))
                            .flag("status_zero", allExitedWithZero(report.program)))
        .integer("failed_steps", report.program.failures + report.floor.failures)
        .array("targets", targetList);
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--json" && hasValue) {
            options.jsonPath = argv[++i];
        } else if (argument == "--rounds" && hasValue) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--quiet-us" && hasValue) {
            options.quiet = microseconds(std::max(100, std::atoi(argv[++i])));
        } else if (argument == "--idle-ms" && hasValue) {
            options.idle = milliseconds(std::max(100, std::atoi(argv[++i])));
        } else if (argument == "--floor" && hasValue) {
            options.floor = argv[++i];
        } else if (argument == "--term" && hasValue) {
            options.term = argv[++i];
        } else if (argument == "--empty" && hasValue) {
            options.emptyProgram = argv[++i];
        } else if (!argument.starts_with("--")) {
            options.binary = argument;
        } else {
            std::fprintf(stderr, "usage: pty_bench [BINARY] [--json PATH] [--rounds N] [--quiet-us N] "
                                 "[--idle-ms N] [--floor PATH] [--empty PATH] [--term NAME]\n");
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
    using namespace quorl::bench;
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return 2;
    for (const std::string& path : {options->binary, options->floor, options->emptyProgram}) {
        if (::access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "pty_bench: cannot run %s\n", path.c_str());
            return 2;
        }
    }
    const Report report = measure(*options);
    const std::vector<Target> targets = targetsOf(report);
    printReport(*options, report, targets);
    if (!options->jsonPath.empty()) {
        std::ofstream json(options->jsonPath);
        json << reportJson(*options, report, targets).text() << '\n';
        if (!json) {
            std::fprintf(stderr, "pty_bench: cannot write %s\n", options->jsonPath.c_str());
            return 1;
        }
        std::printf("\nJSON written to %s\n", options->jsonPath.c_str());
    }
    // A figure that could not be measured fails the run; a missed target
    // does not: it is a finding, reported above.
    return report.program.failures + report.floor.failures == 0 ? 0 : 1;
}
