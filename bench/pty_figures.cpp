/*
 * Turns the raw samples of a benchmark run into an ordered list of sections and figures, then
 * writes that one list as a printed table or as JSON. The statistics helpers reduce samples to
 * medians, percentiles and ratios, and Builder collects the results as figuresOf walks through the
 * measurements. A value that could not be obtained travels as kUnknown, or as a negative count
 * that Builder turns into kUnknown, so it prints as "n/a" and gets the verdict "not measured".
 * Limits are judged while the list is built; the writers only read the stored verdicts, and must
 * test measured() before trusting them.
 */
#include "pty_figures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sys/wait.h>

#include "pty_session.h"
#include "support/key_byte_budgets.h"

namespace quorl::bench {
namespace {

// The exact bytes a key costs right after start-up at `term`, where the
// budgets know that terminal.
std::optional<std::size_t> keyBudget(const std::string& term, const std::string& key) {
    for (const test::KeyByteBudget& budget : test::kKeyByteBudgets) {
        // Budgets that need some set-up before the key are skipped, because a single key is
        // measured straight after the first frame.
        if (*budget.setup != '\0' || key != budget.label) continue;
        if (term == "xterm") return budget.xterm;
        if (term == "xterm-256color") return budget.xterm256color;
    }
    // Any other terminal, or a key without a budget, yields nothing, and the caller then shows the
    // byte count without a target.
    return std::nullopt;
}

// The exact bytes of the set-up and first frame at `term`.
std::optional<std::size_t> startupBudget(const std::string& term) {
    for (const test::FrameByteBudget& budget : test::kFrameByteBudgets) {
        // The bench passes no TMUX variable to the programs it starts, so the budgets for tmux do
        // not apply.
        if (!budget.inTmux && term == budget.term) return budget.startup;
    }
    return std::nullopt;
}

// Takes its own copy, so sorting leaves the caller's samples in the order they were typed. An even
// count averages the middle two: 10, 20, 30, 40 gives half = 2 and (20 + 30) / 2 = 25.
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
    // For 200 values and p = 99 the rank is 198, which is index 197, the third largest. The lower
    // bound of 1 keeps the subtraction below from wrapping round when p is 0, and the min on the
    // next line keeps a rank that was rounded up inside the vector.
    const double rank = std::max(1.0, std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::min(static_cast<std::size_t>(rank), values.size()) - 1];
}

// A zero or unknown divisor gives kUnknown, since a comparison with NaN is false; an unknown
// dividend passes through the division as NaN.
double ratio(double a, double b) { return b > 0 ? a / b : kUnknown; }

std::vector<double> latenciesOf(const Rounds& rounds) {
    std::vector<double> values;
    for (const KeySample& sample : rounds.keys) values.push_back(sample.latencyUs);
    return values;
}

// The pointer to member picks which cost to reduce. Unknown readings are dropped first: NaN has no
// place in an ordering, so std::sort must not meet one.
double medianOf(const std::vector<KeyCost>& costs, double KeyCost::*field) {
    std::vector<double> values;
    for (const KeyCost& cost : costs) {
        if (!std::isnan(cost.*field)) values.push_back(cost.*field);
    }
    return median(values);
}

// Each round's median latency over the floor's in the same round: how far
// the machine moves the ratio from one round to the next.
std::vector<double> roundRatios(const Rounds& program, const Rounds& floor) {
    // Cuts one round out of the flat key list. A round runs from its own start to the next round's
    // start, or to the end of the list for the last one: with starts 0 and 200, round 0 is keys 0
    // to 199.
    const auto roundLatencies = [](const Rounds& rounds, std::size_t n) {
        const std::size_t begin = rounds.roundStarts[n];
        const std::size_t end = n + 1 < rounds.roundStarts.size() ? rounds.roundStarts[n + 1] : rounds.keys.size();
        std::vector<double> values;
        for (std::size_t k = begin; k < end; ++k) values.push_back(rounds.keys[k].latencyUs);
        return values;
    };
    std::vector<double> ratios;
    // Rounds are paired by index. This works because runRound records a start before anything can
    // fail, so a failed round still holds its place; with no keys its median is unknown and the
    // ratio is left out below.
    for (std::size_t n = 0; n < program.roundStarts.size() && n < floor.roundStarts.size(); ++n) {
        const double r = ratio(median(roundLatencies(program, n)), median(roundLatencies(floor, n)));
        if (!std::isnan(r)) ratios.push_back(r);
    }
    return ratios;
}

double meanBytesPerKey(const Rounds& rounds) {
    if (rounds.keys.empty()) return kUnknown;
    double bytes = 0;
    for (const KeySample& sample : rounds.keys) bytes += static_cast<double>(sample.bytes);
    return bytes / static_cast<double>(rounds.keys.size());
}

// One key of the script, summed up over all its presses in all the rounds.
struct ScriptKeySummary {
    std::string name;
    double medianUs = 0;
    double meanBytes = 0;
};

// The script presses some keys more than once per cycle, so samples are grouped by name. The map
// also fixes the order of the result: sorted by name, not in script order.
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

// The test for an empty list is needed because all_of is true for one, and a run without any
// recorded exit must not count as a success.
bool allExitedWithZero(const Rounds& rounds) {
    return !rounds.exitStatuses.empty() && std::all_of(rounds.exitStatuses.begin(), rounds.exitStatuses.end(),
                                                        [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) == 0; });
}

// A larger unit is used only for exact multiples, so the name never rounds: 65536 is "64 KiB", but
// 1536 stays "1536 B".
std::string sizeName(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " B";
}

// A name as a JSON key: "PgUp" as "pgup", "64 KiB" as "64_kib", "+" as "plus".
std::string keyName(const std::string& name) {
    // Without this case "+" would become "_", which says nothing about the key.
    if (name == "+") return "plus";
    std::string key = name;
    for (char& c : key) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? static_cast<char>(std::tolower(c)) : '_';
    return key;
}

// Collects figures into the section opened last. section() must come before the first figure,
// since back() on an empty vector is undefined, and take() comes last because it moves the list
// out.
class Builder {
public:
    void section(std::string key, std::string title) { sections_.push_back({std::move(key), std::move(title), {}}); }

    // The reference returned is meant for setting a target at once. Adding another figure to the
    // section can reallocate the vector and leave the reference dangling, so finish with one
    // figure before adding the next.
    Figure& number(std::string key, std::string label, double value, const char* format = "%.3f") {
        Figure figure;
        figure.key = std::move(key);
        figure.label = std::move(label);
        figure.number = value;
        figure.format = format;
        sections_.back().figures.push_back(std::move(figure));
        return sections_.back().figures.back();
    }
    // A negative value is the mark of a failed reading and becomes kUnknown. Callers rely on this
    // by passing -1 for counts that have no meaning.
    Figure& count(std::string key, std::string label, long long value) {
        return number(std::move(key), std::move(label), value < 0 ? kUnknown : static_cast<double>(value), "%.0f");
    }
    // The number stays unknown, so a figure whose text is absent too counts as not measured.
    Figure& text(std::string key, std::string label, std::optional<std::string> value) {
        Figure& figure = number(std::move(key), std::move(label), kUnknown);
        figure.text = std::move(value);
        return figure;
    }

    std::vector<Section> take() { return std::move(sections_); }

private:
    std::vector<Section> sections_;
};

// The 10,000 "+" paste is held to a time and a frame count, the typeahead
// to none; `name` begins the labels of the figures held to a target.
void burstFigures(Builder& b, const Burst& burst, const char* name) {
    // A null name means no targets, and the labels then carry no prefix.
    const std::string prefix = name != nullptr ? std::string(name) + ": " : "";
    b.count("keys", "keys in one write", static_cast<long long>(burst.keys));
    Figure& ms = b.number("ms", prefix + "ms to the last byte", burst.ms);
    if (name != nullptr) ms.against("<= 20", burst.ms <= 20);
    // An unanswered burst has zero bytes and reads, which would look like a real result, so -1 is
    // passed instead. The frame count needs no such test: it is already -1 when a counter could
    // not be read.
    b.count("bytes", "bytes", burst.answered ? static_cast<long long>(burst.bytes) : -1);
    Figure& frames = b.count("frames", prefix + "frames (program's write calls)", burst.frames);
    if (name != nullptr) frames.against("<= 3", burst.frames <= 3);
    b.count("reads", "bench reads", burst.answered ? static_cast<long long>(burst.reads) : -1);
    b.count("synchronized_frames", "synchronized frames",
            burst.answered ? static_cast<long long>(burst.synchronized) : -1);
    b.number("cpu_ms", "program CPU, ms", burst.cpuMs);
}

// The share is CPU time over wall time: 2 ms of CPU in 5 s is 2 / 5000 * 100 = 0.04 %, which meets
// the limit of 0.1. The floor is shown for comparison and gets no targets.
void idleFigures(Builder& b, const Idle& idle, bool targets) {
    const double share = idle.cpuMs / (idle.seconds * 1000.0) * 100.0;
    b.number("seconds", "seconds", idle.seconds, "%.2f");
    b.number("cpu_ms", "CPU, ms (schedstat)", idle.cpuMs, "%.4f");
    Figure& percent = b.number("cpu_percent", "idle CPU, % of one core", share, "%.5f");
    if (targets) percent.against("< 0.1", share < 0.1);
    b.count("cpu_ticks", "CPU, clock ticks (stat)", idle.cpuTicks);
    Figure& wakeUps = b.count("wake_ups", "idle wake-ups (voluntary switches)", idle.wakeUps);
    if (targets) wakeUps.against("= 0", idle.wakeUps == 0);
    b.count("preemptions", "preemptions", idle.preemptions);
    b.count("bytes", "bytes sent", static_cast<long long>(idle.bytes));
}

// Each entry in `costs` is already an average per key over one round, so these figures are medians
// of round averages. `who` serves both as the start of the JSON key and as the start of the label.
void costFigures(Builder& b, const std::string& who, const std::vector<KeyCost>& costs) {
    b.number(who + "_cpu_us_per_key", who + ": CPU us per key", medianOf(costs, &KeyCost::cpuUs), "%.1f");
    b.number(who + "_wake_ups_per_key", who + ": wake-ups per key", medianOf(costs, &KeyCost::wakeUps), "%.2f");
    b.number(who + "_reads_per_key", who + ": reads per key", medianOf(costs, &KeyCost::readCalls), "%.2f");
    b.number(who + "_writes_per_key", who + ": writes per key", medianOf(costs, &KeyCost::writeCalls), "%.2f");
}

}  // namespace

// Any text counts as measured, even "no"; only a missing text falls back on the number.
bool Figure::measured() const { return text ? true : !std::isnan(number); }

std::string Figure::formatted() const {
    if (text) return *text;
    if (std::isnan(number)) return "n/a";
    char out[64];
    // The format is chosen at run time, so it must hold exactly one conversion, and that for a
    // double. Counts obey this too, with "%.0f".
    std::snprintf(out, sizeof out, format, number);
    return out;
}

// Stores the verdict as given, even for an unknown figure, where it means nothing.
Figure& Figure::against(std::string limit, bool holds) {
    target = Target{std::move(limit), holds};
    return *this;
}

// The order of the calls here is the order of the table and of the JSON. Keys such as "ratio" and
// "bytes" may recur in different sections, because each section becomes a JSON object of its own,
// but within a section they need to differ.
std::vector<Section> figuresOf(const MeasureOptions& options, const Measurements& m) {
    Builder b;

    const double firstMs = median(m.program.firstMs);
    const double floorFirstMs = median(m.floor.firstMs);
    const double firstBytes = median(m.program.firstBytes);
    const double setup = median(m.program.setupBytes);
    b.section("start_up", "Start-up (median of rounds)");
    b.number("first_frame_ms", "first frame, ms from fork", firstMs);
    b.count("floor_first_bytes", "floor's first frame, bytes (one write)", static_cast<long long>(m.floorFirstBytes));
    b.number("floor_first_frame_ms", "floor's first frame, ms from fork", floorFirstMs);
    // Both sides are medians over the rounds: 12 ms against a floor of 10 ms gives 1.20, which
    // holds.
    const double firstRatio = ratio(firstMs, floorFirstMs);
    b.number("ratio", "first frame, x floor's", firstRatio, "%.2f").against("<= 1.3", firstRatio <= 1.3);
    b.number("empty_program_run_ms", "empty C++ program, fork to exit, ms", median(m.emptyRunMs));
    Figure& startupBytes = b.number("bytes", "start-up bytes, set-up included", firstBytes, "%.0f");
    // The target exists only for a terminal with a known budget, and it asks for equality: a
    // start-up that is one byte shorter misses it as well.
    if (const auto budget = startupBudget(options.term)) {
        startupBytes.against("= " + std::to_string(*budget), firstBytes == static_cast<double>(*budget));
    }
    b.number("setup_bytes", "  of which terminal set-up", setup, "%.0f");
    b.number("frame_bytes", "  of which the frame", firstBytes - setup, "%.0f");

    const std::vector<double> latencies = latenciesOf(m.program);
    const std::vector<double> floorLatencies = latenciesOf(m.floor);
    // Pools the keys of all rounds before taking the medians, unlike roundRatios, whose lowest and
    // highest values show how much the result varies between rounds.
    const double latencyRatio = ratio(median(latencies), median(floorLatencies));
    b.section("latency", "Key latency, key written to the last byte of its answer");
    b.count("keys", "keys typed", static_cast<long long>(latencies.size()));
    b.number("median_us", "median, us", median(latencies), "%.1f");
    b.number("p99_us", "p99, us", percentile(latencies, 99), "%.1f");
    b.number("floor_median_us", "floor median, us", median(floorLatencies), "%.1f");
    b.number("floor_p99_us", "floor p99, us", percentile(floorLatencies, 99), "%.1f");
    b.number("ratio", "median latency, x floor", latencyRatio, "%.2f").against("<= 1.05", latencyRatio <= 1.05);
    const std::vector<double> perRound = roundRatios(m.program, m.floor);
    // For an empty list both iterators are the end iterator, so they are dereferenced below only
    // after perRound.empty() has been checked.
    const auto [lowest, highest] = std::minmax_element(perRound.begin(), perRound.end());
    b.number("round_ratio_lowest", "  round by round, lowest", perRound.empty() ? kUnknown : *lowest, "%.2f");
    b.number("round_ratio_highest", "  round by round, highest", perRound.empty() ? kUnknown : *highest, "%.2f");
    const std::vector<ScriptKeySummary> scriptKeys = byScriptKey(m.program);
    for (const ScriptKeySummary& key : scriptKeys) {
        b.number(keyName(key.name) + "_median_us", key.name + " in the script, median us", key.medianUs, "%.1f");
    }
    costFigures(b, "program", m.program.costs);
    costFigures(b, "floor", m.floor.costs);
    const double cpuRatio = ratio(medianOf(m.program.costs, &KeyCost::cpuUs), medianOf(m.floor.costs, &KeyCost::cpuUs));
    b.number("cpu_ratio", "CPU per key, x floor", cpuRatio, "%.2f").against("<= 2", cpuRatio <= 2);

    b.section("bytes_per_key", "Bytes per key");
    b.number("script_mean", "latency script, mean", meanBytesPerKey(m.program), "%.1f");
    for (const ScriptKeySummary& key : scriptKeys) {
        b.number(keyName(key.name) + "_in_script", key.name + " in the script, mean", key.meanBytes, "%.1f");
    }
    for (const SingleKey& single : m.singles) {
        const std::size_t n = single.answered ? single.bytes.size() : 0;
        Figure& figure = b.count(keyName(single.name) + "_after_start_up", single.name + " right after start-up, bytes",
                                 single.answered ? static_cast<long long>(n) : -1);
        // The target is attached even when the key went unanswered, so that it is listed as not
        // measured instead of vanishing from the targets.
        if (const auto budget = keyBudget(options.term, single.name)) {
            figure.against("= " + std::to_string(*budget), single.answered && n == *budget);
        }
    }
    // A second loop keeps the byte counts together, ahead of the longer byte strings.
    for (const SingleKey& single : m.singles) {
        b.text(keyName(single.name) + "_exact", single.name + " right after start-up, exact bytes",
               single.answered ? std::optional(visibleBytes(single.bytes)) : std::nullopt);
    }

    b.section("typeahead", "Typeahead: the script at once, then Up");
    burstFigures(b, m.session.typeahead, nullptr);

    b.section("paste_plus", "Paste: 10,000 \"+\", then Up");
    burstFigures(b, m.session.paste, "10,000 \"+\"");
    // Has three states: yes, no, and empty when F1 brought no answer. The empty one leaves the
    // text absent, so the target is reported as not measured, not as missed.
    const auto& decimal = m.session.decimalAfterPaste;
    b.text("decimal_after", "readout decimal after the paste",
           decimal ? std::optional<std::string>(*decimal ? "yes" : "no") : std::nullopt)
        .against("yes", decimal.value_or(false));

    b.section("unhandled_pastes", "Pastes of keys that beep, then Esc");
    for (const UnhandledPaste& paste : m.unhandledPastes) {
        // The size becomes part of each key, as in "64_kib_esc_ms", which keeps the pastes apart
        // within the one section.
        const std::string size = sizeName(paste.bytes);
        const std::string key = keyName(size);
        b.number(key + "_esc_ms", size + ": Esc to exit, ms", paste.escMs, "%.0f")
            .against("<= 5500 (about 5 s)", paste.escMs <= 5500);
        b.count(key + "_peak_growth_kib", size + ": peak memory growth, KiB", paste.peakGrowthKib)
            .against("< 1024", paste.peakGrowthKib < 1024);
        b.count(key + "_resident_growth_kib", size + ": resident memory growth, KiB", paste.rssGrowthKib);
        // The status is decoded only if the program was seen to end; before that it describes no
        // exit.
        b.text(key + "_status", size + ": the end",
               paste.ended ? std::optional(pty::describeStatus(paste.status)) : std::nullopt)
            .against("exited 0", paste.ended && WIFEXITED(paste.status) && WEXITSTATUS(paste.status) == 0);
    }

    b.section("idle", "Idle, program");
    idleFigures(b, m.session.idle, true);
    b.section("floor_idle", "Idle, floor");
    idleFigures(b, m.floorOnly.idle, false);

    const long peak = m.session.peakRssKib;
    const long empty = m.emptyPeakRssKib;
    b.section("memory", "Memory");
    b.count("peak_rss_kib", "program peak RSS (VmHWM before Esc), KiB", peak);
    b.count("empty_program_peak_rss_kib", "empty C++ program peak RSS, KiB", empty);
    b.count("floor_peak_rss_kib", "floor peak RSS, KiB", m.floorOnly.peakRssKib);
    // Both readings must be present. Two failed ones would otherwise subtract to -1 - -1 = 0 and
    // pass as a perfect result.
    b.count("over_empty_program_kib", "peak RSS over the empty program, KiB",
            peak >= 0 && empty >= 0 ? peak - empty : -1)
        .against("<= 512", peak - empty <= 512);

    for (const HugeSize& huge : m.hugeSizes) {
        // Goes into the keys, as in "peak_rss_kib_at_10000x10000", so that several sizes can share
        // the memory section.
        const std::string size = std::to_string(huge.columns) + "x" + std::to_string(huge.rows);
        b.count("peak_rss_kib_at_" + size, "peak RSS at a reported " + size + ", KiB", huge.peakRssKib)
            .against("< 8192", huge.peakRssKib >= 0 && huge.peakRssKib < 8192);
        b.count("bytes_at_" + size, "  bytes sent for it", static_cast<long long>(huge.bytes));
        b.text("status_at_" + size, "  the end after Esc",
               huge.ended ? std::optional(pty::describeStatus(huge.status)) : std::nullopt)
            .against("exited 0", huge.ended && WIFEXITED(huge.status) && WEXITSTATUS(huge.status) == 0);
    }

    const BlockedOutputEnd& blocked = m.blockedOutputEnd;
    b.section("exit", "Exit");
    b.number("esc_median_ms", "Esc to exit, ms (median of rounds)", median(m.program.exitMs));
    b.number("esc_after_idle_ms", "Esc to exit after idling, ms", m.session.exitMs);
    b.number("floor_median_ms", "floor: exit key to exit, ms (median)", median(m.floor.exitMs));
    b.text("status_zero", "exit status 0 every round", allExitedWithZero(m.program) ? "yes" : "no")
        .against("yes", allExitedWithZero(m.program));
    b.number("sigterm_output_stopped_ms", "SIGTERM to exit with output stopped, ms", blocked.ms)
        .against("<= 100", blocked.ms <= 100);
    // The program is expected to die of SIGTERM (15) itself; a normal exit, even with status 0,
    // misses this target.
    b.text("sigterm_output_stopped_status", "SIGTERM with output stopped: the end",
           blocked.ended ? std::optional(pty::describeStatus(blocked.status)) : std::nullopt)
        .against("killed by signal 15", blocked.ended && WIFSIGNALED(blocked.status) && WTERMSIG(blocked.status) == 15);
    // The same sum decides the exit code of main, so a run that fails for this reason shows it in
    // the table.
    b.count("failed_steps", "failed steps (program and floor)", m.program.failures + m.floor.failures);
    return b.take();
}

void printTable(const MeasureOptions& options, const std::vector<Section>& sections) {
    std::printf("pty_bench: %s under an 80x25 pty, TERM=%s, LANG=C.UTF-8\n", options.binary.c_str(),
                options.term.c_str());
    std::printf("  %d rounds of %zu keys each, taking turns with %s; quiet window %.1f ms\n", options.rounds,
                latencyScript().size(), options.floor.c_str(), static_cast<double>(options.quiet.count()) / 1000.0);
    // Points into `sections`, which stays unchanged throughout, so the targets can be listed again
    // at the end without copying them.
    std::vector<const Figure*> targets;
    for (const Section& section : sections) {
        std::printf("\n%s\n", section.title.c_str());
        for (const Figure& figure : section.figures) {
            // Text is printed without a width because exact byte strings can be long; numbers are
            // right-aligned in 12 columns.
            if (figure.text) {
                std::printf("  %-52s %s\n", figure.label.c_str(), figure.formatted().c_str());
            } else {
                std::printf("  %-52s %12s\n", figure.label.c_str(), figure.formatted().c_str());
            }
            if (figure.target) targets.push_back(&figure);
        }
    }
    std::printf("\nTargets\n");
    for (const Figure* figure : targets) {
        // measured() has to be asked first. A failed count of -1 compares as below its limit, as
        // in -1 < 1024, and would otherwise be printed as "holds".
        const char* verdict = !figure->measured() ? "not measured" : figure->target->holds ? "holds" : "MISSES";
        std::printf("  %-52s %12s  %-22s %s\n", figure->label.c_str(), figure->formatted().c_str(),
                    figure->target->limit.c_str(), verdict);
    }
}

JsonObject jsonOf(const MeasureOptions& options, const std::vector<Section>& sections) {
    JsonObject json;
    json.string("binary", options.binary)
        .string("term", options.term)
        .integer("rounds", options.rounds)
        .number("quiet_ms", static_cast<double>(options.quiet.count()) / 1000.0);
    std::vector<JsonObject> targets;
    for (const Section& section : sections) {
        JsonObject object;
        for (const Figure& figure : section.figures) {
            if (figure.text) {
                // Whole numbers are written as integers, so 12.0 becomes 12 while 12.5 stays a
                // number. isfinite comes first because converting NaN or infinity to long long is
                // undefined, and below 1e15 a double still holds every integer exactly.
                object.string(figure.key, *figure.text);
            } else if (std::isfinite(figure.number) && figure.number == std::floor(figure.number) &&
                       std::fabs(figure.number) < 1e15) {
                object.integer(figure.key, static_cast<long long>(figure.number));
            } else {
                object.number(figure.key, figure.number);
            }
            if (!figure.target) continue;
            // Carries the value as the table prints it, rounded by the figure's format; the
            // unrounded number stands in the section's own object.
            targets.push_back(JsonObject()
                                  .string("name", figure.label)
                                  .string("section", section.key)
                                  .string("measured", figure.formatted())
                                  .string("limit", figure.target->limit)
                                  .string("verdict", !figure.measured()      ? "not measured"
                                                     : figure.target->holds ? "holds"
                                                                            : "misses"));
        }
        json.object(section.key, object);
    }
    // The targets come from all the sections, so their array can be added only after the loop.
    return json.array("targets", targets);
}

// A backslash in the input is doubled, so an escape in the result cannot be mistaken for literal
// text. UTF-8 characters outside ASCII come out byte by byte, as "\xE2" and so on.
std::string visibleBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and be widened to a negative
        // int, which would print as more than two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 0x1b: out += "\\e"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\b': out += "\\b"; break;
        case '\a': out += "\\a"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte >= 0x20 && byte < 0x7f) {
                out += c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out += hex;
            }
        }
    }
    return out;
}

}  // namespace quorl::bench
