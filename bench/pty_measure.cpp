#include "pty_measure.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/wait.h>

#include "pty_session.h"

namespace quorl::bench {
namespace {

using pty::Answer;
using pty::Clock;
using pty::PtySession;
using std::chrono::microseconds;
using std::chrono::milliseconds;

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

constexpr char kFloorExit[] = "\x03";
constexpr char kEsc[] = "\x1b";
constexpr std::size_t kPasteKeys = 10000;
// Pastes of keys that all beep: a line of text, and two far larger.
constexpr std::size_t kUnhandledPasteBytes[] = {150, 64 * 1024, 1024 * 1024};

// Frames of 1 KiB and more come bracketed by synchronized output.
constexpr std::string_view kSyncOpen = "\x1b[?2026h";
constexpr std::string_view kSyncClose = "\x1b[?2026l";

double millisecondsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double microsecondsOf(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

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

std::unique_ptr<PtySession> spawn(const std::string& path, const std::string& term,
                                  std::vector<std::string> arguments = {}) {
    pty::SpawnOptions options;
    options.argv = {path};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    // Only what decides the terminal profile, and fixed: no COLORTERM,
    // NO_COLOR, ESCDELAY, TMUX or STY comes from the caller.
    const char* searchPath = std::getenv("PATH");
    options.environment = {std::string("PATH=") + (searchPath != nullptr ? searchPath : "/usr/bin:/bin"),
                           "TERM=" + term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    return std::make_unique<PtySession>(options);
}

// How far a counter moved; -1 when either reading failed.
long long moved(long long before, long long after) { return before < 0 || after < 0 ? -1 : after - before; }

bool ended(const pty::StateChange& change) { return WIFEXITED(change.status) || WIFSIGNALED(change.status); }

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
    const auto complete = [](std::string_view out) {
        if (out.find("Node Address") == std::string_view::npos) return false;
        const auto open = out.find(kSyncOpen);
        return open == std::string_view::npos || out.find(kSyncClose, open) != std::string_view::npos;
    };
    Answer answer = session.collectUntil(complete, milliseconds(50), Clock::now() + std::chrono::seconds(5));
    FirstOutput first;
    first.complete = complete(answer.bytes);
    if (first.complete) first.ms = millisecondsOf(answer.lastByte - session.started());
    first.bytes = std::move(answer.bytes);
    return first;
}

// The floor's first frame is its `size` bytes, sent in one write once raw
// mode is set.
FirstOutput waitFirstReply(PtySession& session, std::size_t size, microseconds quiet) {
    Answer answer = session.collectUntil([size](std::string_view out) { return out.size() >= size; }, quiet,
                                         Clock::now() + std::chrono::seconds(5));
    FirstOutput first;
    first.complete = answer.bytes.size() >= size;
    if (first.complete) first.ms = millisecondsOf(answer.lastByte - session.started());
    first.bytes = std::move(answer.bytes);
    return first;
}

// The program started, with its first frame read; nothing if that never came.
std::unique_ptr<PtySession> startProgram(const MeasureOptions& options) {
    auto session = spawn(options.binary, options.term);
    if (!waitFirstFrame(*session).complete) return nullptr;
    return session;
}

// Types the script a key at a time: the time is taken just before the key is
// written, its answer is read until the quiet window passes, and the latency
// runs to the arrival of the answer's last byte. Nothing is subtracted: the
// bench's own write, wake-up and read are in the figure, for the floor as
// for the program.
bool typeScript(PtySession& session, const std::vector<ScriptKey>& script, microseconds quiet,
                std::vector<KeySample>& samples) {
    for (const ScriptKey& key : script) {
        const Clock::time_point sent = Clock::now();
        session.send(key.bytes);
        const Answer answer = session.collect(std::chrono::seconds(1), quiet);
        if (answer.reads == 0) return false;
        samples.push_back(KeySample{key.name, microsecondsOf(answer.lastByte - sent), answer.bytes.size()});
    }
    return true;
}

KeyCost keyCost(const pty::ProcessCounters& before, const pty::ProcessCounters& after, std::size_t keys) {
    const auto perKey = [keys](long long from, long long to) {
        const long long n = moved(from, to);
        return n < 0 || keys == 0 ? kUnknown : static_cast<double>(n) / static_cast<double>(keys);
    };
    KeyCost cost;
    cost.cpuUs = perKey(before.cpuNanoseconds, after.cpuNanoseconds) / 1000.0;
    cost.wakeUps = perKey(before.voluntarySwitches, after.voluntarySwitches);
    cost.readCalls = perKey(before.readCalls, after.readCalls);
    cost.writeCalls = perKey(before.writeCalls, after.writeCalls);
    return cost;
}

// From writing the key that ends a program to the shell's report of its exit.
std::optional<double> timeExit(PtySession& session, const char* key, int& status) {
    const Clock::time_point sent = Clock::now();
    session.send(key);
    const auto end = session.waitForEnd(std::chrono::seconds(5));
    if (!end) return std::nullopt;
    status = end->status;
    return millisecondsOf(end->at - sent);
}

// The floor as the rounds run it, its first frame `firstBytes` long.
std::unique_ptr<PtySession> spawnFloor(const MeasureOptions& options, std::size_t firstBytes) {
    return spawn(options.floor, options.term, {std::to_string(firstBytes)});
}

// One round: start, the first output, the typed script, the exit.
void runRound(bool isFloor, const MeasureOptions& options, std::size_t floorFirstBytes, Rounds& rounds) {
    rounds.roundStarts.push_back(rounds.keys.size());
    auto session = isFloor ? spawnFloor(options, floorFirstBytes) : spawn(options.binary, options.term);
    const FirstOutput first =
        isFloor ? waitFirstReply(*session, floorFirstBytes, options.quiet) : waitFirstFrame(*session);
    if (!first.complete) {
        ++rounds.failures;
        return;
    }
    rounds.firstMs.push_back(first.ms);
    rounds.firstBytes.push_back(static_cast<double>(first.bytes.size()));
    rounds.setupBytes.push_back(static_cast<double>(setupBytes(first.bytes)));

    const std::vector<ScriptKey> script = latencyScript();
    const pty::ProcessCounters before = session->counters();
    if (!typeScript(*session, script, options.quiet, rounds.keys)) ++rounds.failures;
    rounds.costs.push_back(keyCost(before, session->counters(), script.size()));

    int status = 0;
    if (const auto exitMs = timeExit(*session, isFloor ? kFloorExit : kEsc, status)) {
        rounds.exitMs.push_back(*exitMs);
        rounds.exitStatuses.push_back(status);
    } else {
        ++rounds.failures;
    }
}

// What loading the C++ runtime alone costs: an empty program, from just
// before the fork to the report of its exit.
std::optional<double> emptyProgramRun(const MeasureOptions& options) {
    auto session = spawn(options.emptyProgram, options.term);
    const auto end = session->waitForEnd(std::chrono::seconds(5));
    if (!end) return std::nullopt;
    return millisecondsOf(end->at - session->started());
}

// The empty program's peak memory, read while it waits for a line.
long emptyProgramPeakRss(const MeasureOptions& options) {
    auto session = spawn(options.emptyProgram, options.term, {"--wait"});
    if (session->collect(std::chrono::seconds(5), milliseconds(1)).reads == 0) return -1;
    const long peak = session->counters().peakRssKib;
    session->send("\n");
    session->waitForEnd(std::chrono::seconds(5));
    return peak;
}

SingleKey singleKey(const MeasureOptions& options, const ScriptKey& key) {
    SingleKey single{key.name, {}, false};
    auto session = startProgram(options);
    if (!session) return single;
    session->send(key.bytes);
    const Answer answer = session->collect(std::chrono::seconds(1), milliseconds(20));
    single.answered = answer.reads > 0;
    single.bytes = answer.bytes;
    int status = 0;
    timeExit(*session, kEsc, status);
    return single;
}

// Frames are the program's write() calls over the burst, from
// /proc/PID/io, since it sends each frame in one write; the bench's reads
// and the synchronized-output brackets are given as well.
Burst burst(PtySession& session, const std::string& keys, std::size_t keyCount) {
    Burst figures;
    figures.keys = keyCount;
    const pty::ProcessCounters before = session.counters();
    const Clock::time_point sent = Clock::now();
    session.send(keys);
    const Answer answer = session.collect(std::chrono::seconds(5), milliseconds(20));
    const pty::ProcessCounters after = session.counters();
    figures.answered = answer.reads > 0;
    if (figures.answered) figures.ms = millisecondsOf(answer.lastByte - sent);
    figures.bytes = answer.bytes.size();
    figures.reads = answer.reads;
    figures.synchronized = occurrences(answer.bytes, kSyncOpen);
    figures.frames = static_cast<long>(moved(before.writeCalls, after.writeCalls));
    if (const long long ns = moved(before.cpuNanoseconds, after.cpuNanoseconds); ns >= 0) {
        figures.cpuMs = static_cast<double>(ns) / 1e6;
    }
    return figures;
}

// Nothing typed for the whole time; the program's counters before and after.
Idle idle(PtySession& session, milliseconds duration) {
    Idle figures;
    const pty::ProcessCounters before = session.counters();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + duration;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<microseconds>(end - Clock::now());
        figures.bytes += session.collect(left, milliseconds(1)).bytes.size();
    }
    const pty::ProcessCounters after = session.counters();
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (const long long ns = moved(before.cpuNanoseconds, after.cpuNanoseconds); ns >= 0) {
        figures.cpuMs = static_cast<double>(ns) / 1e6;
    }
    figures.cpuTicks = static_cast<long>(moved(before.cpuTicks, after.cpuTicks));
    figures.wakeUps = static_cast<long>(moved(before.voluntarySwitches, after.voluntarySwitches));
    figures.preemptions = static_cast<long>(moved(before.involuntarySwitches, after.involuntarySwitches));
    return figures;
}

// No unhandled key comes before the idle time, so no tone is left to wake
// the program.
LongSession longSession(const MeasureOptions& options) {
    LongSession figures;
    auto session = startProgram(options);
    if (!session) return figures;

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
    session->send(kF1.bytes);
    if (const Answer answer = session->collect(std::chrono::seconds(1), milliseconds(20)); answer.reads > 0) {
        figures.decimalAfterPaste = answer.bytes.find("Hex") != std::string::npos;
    }
    session->send(kF1.bytes);
    session->collect(std::chrono::seconds(1), milliseconds(20));

    figures.idle = idle(*session, options.idle);
    figures.peakRssKib = session->counters().peakRssKib;
    int status = 0;
    if (const auto exitMs = timeExit(*session, kEsc, status)) figures.exitMs = *exitMs;
    return figures;
}

FloorSession floorSession(const MeasureOptions& options) {
    FloorSession figures;
    auto session = spawnFloor(options, 1);
    if (!waitFirstReply(*session, 1, options.quiet).complete) return figures;
    figures.idle = idle(*session, options.idle);
    figures.peakRssKib = session->counters().peakRssKib;
    int status = 0;
    timeExit(*session, kFloorExit, status);
    return figures;
}

// The paste is written whole, then Esc at once. While the program runs, its
// peak memory is read every few milliseconds; the last reading before its
// end is the peak of the whole run, since nothing is allocated while the
// tones left sound.
UnhandledPaste unhandledPaste(const MeasureOptions& options, std::size_t bytes) {
    UnhandledPaste figures;
    figures.bytes = bytes;
    auto session = startProgram(options);
    if (!session) return figures;
    const pty::ProcessCounters before = session->counters();

    session->send(std::string(bytes, kUnhandled.bytes[0]));
    const Clock::time_point escSent = Clock::now();
    session->send(kEsc);
    pty::ProcessCounters last = before;
    const Clock::time_point deadline = escSent + std::chrono::seconds(60);
    while (!figures.ended && Clock::now() < deadline) {
        if (const pty::ProcessCounters now = session->counters(); now.peakRssKib >= 0 && now.rssKib >= 0) last = now;
        if (const auto change = session->nextChange(milliseconds(5)); change && ended(*change)) {
            figures.ended = true;
            figures.status = change->status;
            figures.escMs = millisecondsOf(change->at - escSent);
        }
    }
    figures.peakGrowthKib = static_cast<long>(moved(before.peakRssKib, last.peakRssKib));
    figures.rssGrowthKib = static_cast<long>(moved(before.rssKib, last.rssKib));
    return figures;
}

BlockedOutputEnd blockedOutputEnd(const MeasureOptions& options) {
    BlockedOutputEnd figures;
    auto session = startProgram(options);
    if (!session) return figures;
    session->holdOutput(true);
    const long writesBefore = session->counters().writeCalls;
    session->send(kUp.bytes);
    // The Up frame's write has found the terminal taking nothing.
    figures.blocked = session->readUntil([&] { return session->counters().writeCalls > writesBefore; },
                                         std::chrono::seconds(5));
    if (!figures.blocked) return figures;
    const Clock::time_point signalled = Clock::now();
    session->signal(SIGTERM);
    if (const auto end = session->waitForEnd(std::chrono::seconds(5))) {
        figures.ended = true;
        figures.status = end->status;
        figures.ms = millisecondsOf(end->at - signalled);
    }
    return figures;
}

// The size is set once the start-up screen is out, so that the figure is
// what a terminal's report of that size costs.
HugeSize hugeSize(const MeasureOptions& options, int rows, int columns) {
    HugeSize figures;
    figures.rows = rows;
    figures.columns = columns;
    auto session = startProgram(options);
    if (!session) return figures;
    const std::size_t mark = session->output().size();
    session->resize(rows, columns);
    session->collect(std::chrono::seconds(2), milliseconds(100));
    figures.bytes = session->output().size() - mark;
    figures.peakRssKib = session->counters().peakRssKib;
    session->send(kEsc);
    if (const auto end = session->waitForEnd(std::chrono::seconds(5))) {
        figures.ended = true;
        figures.status = end->status;
    }
    return figures;
}

// The size of the program's first frame, set-up included, from a run of its
// own; 1 if it never came.
std::size_t programFirstBytes(const MeasureOptions& options) {
    auto session = spawn(options.binary, options.term);
    const FirstOutput first = waitFirstFrame(*session);
    int status = 0;
    timeExit(*session, kEsc, status);
    return first.complete ? first.bytes.size() : 1;
}

}  // namespace

std::vector<ScriptKey> latencyScript() {
    std::vector<ScriptKey> script;
    for (int i = 0; i < kCycles; ++i) script.insert(script.end(), std::begin(kCycle), std::end(kCycle));
    return script;
}

Measurements measure(const MeasureOptions& options) {
    Measurements all;
    all.floorFirstBytes = options.floorFirstBytes != 0 ? options.floorFirstBytes : programFirstBytes(options);
    for (int n = 0; n < options.rounds; ++n) {
        if (const auto ms = emptyProgramRun(options)) all.emptyRunMs.push_back(*ms);
        // Taking turns, and swapping who goes first, spreads any drift of
        // the machine over both.
        const bool floorFirst = n % 2 == 0;
        runRound(floorFirst, options, all.floorFirstBytes, floorFirst ? all.floor : all.program);
        runRound(!floorFirst, options, all.floorFirstBytes, floorFirst ? all.program : all.floor);
    }
    for (const ScriptKey& key : {kUp, kPgUp, kF1, kIns, kUnhandled}) all.singles.push_back(singleKey(options, key));
    all.session = longSession(options);
    all.floorOnly = floorSession(options);
    all.emptyPeakRssKib = emptyProgramPeakRss(options);
    for (const std::size_t bytes : kUnhandledPasteBytes) all.unhandledPastes.push_back(unhandledPaste(options, bytes));
    all.blockedOutputEnd = blockedOutputEnd(options);
    for (const int side : {10'000, 46'341, 65'535}) all.hugeSizes.push_back(hugeSize(options, side, side));
    return all;
}

}  // namespace quorl::bench
