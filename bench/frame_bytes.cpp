// The bytes the program sends, in process, per terminal: the start-up (the
// set-up sequences and the first frame), single keys, the keys of a whole
// session (the pty benchmark's cycle of ten keys, and a random run of 1,000
// keys) and the exit (the last frame and the restore sequence), each beside
// the fewest bytes any output needs from the same terminal state
// (frame_minimum.h), and their ratio; for a session, the worst key and the
// mean. Clicks on the switches count as keys: a click's frame is one.
//
// frame_bytes [--json PATH] [--sessions-only]
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_minimum.h"
#include "glyph_width_probe.h"
#include "headless_run.h"
#include "json_object.h"
#include "memory_terminal.h"
#include "screen_layout.h"
#include "support/screen_model.h"
#include "terminal_device.h"
#include "terminal_modes.h"
#include "terminal_profile.h"
#include "text_console.h"
#include "viewer.h"
#include "windows_console_profile.h"

namespace quorl::bench {
namespace {

using test::ScreenModel;

struct Terminal {
    const char* term;
    TerminalProfile profile;
};

// `label` names the row; an xterm name with XTERM_VERSION is xterm itself,
// one without a terminal that borrows the name.
Terminal terminalOf(const char* label, const char* term, bool inTmux, bool xtermItself = false,
                    const char* colorTerm = nullptr) {
    Environment environment;
    environment.term = term;
    if (colorTerm != nullptr) environment.colorTerm = colorTerm;
    if (inTmux) environment.tmux = "/tmp/tmux-0/default,1,0";
    if (xtermItself) environment.xtermVersion = "XTerm(379)";
    return Terminal{label, profileFor(environment)};
}

// A memory terminal that notes where the output stood each time input was
// read: the frame for a burst is what was written after it was read and
// before the next one was. It answers the glyph-width question and the
// device attributes after it at once, narrow, as xterm does, and those
// answers are no burst.
class RecordingTerminal final : public quorl::Terminal {
public:
    explicit RecordingTerminal(const std::vector<std::string>& bursts) {
        for (const std::string& burst : bursts) inner_.addInput(burst, std::chrono::milliseconds(1));
    }
    void write(std::string_view bytes) override {
        inner_.write(bytes);
        if (!asked_ && bytes.find("\x1b[6n") != std::string_view::npos) {
            asked_ = true;
            answer_ = "\x1b[2;2R\x1b[?64;1;22c";
        }
    }
    TerminalInput read(std::optional<std::chrono::milliseconds> timeout) override {
        if (!answer_.empty()) {
            TerminalInput answer;
            answer.bytes = std::exchange(answer_, {});
            return answer;
        }
        TerminalInput input = inner_.read(timeout);
        if (!input.bytes.empty() || input.closed) marks_.push_back(inner_.output().size());
        return input;
    }
    [[nodiscard]] TerminalSize size() const override { return inner_.size(); }
    [[nodiscard]] Clock::time_point now() const override { return inner_.now(); }
    void release() override { inner_.release(); }

    [[nodiscard]] const std::string& output() const { return inner_.output(); }
    [[nodiscard]] const std::vector<std::size_t>& marks() const { return marks_; }

private:
    MemoryTerminal inner_;
    std::vector<std::size_t> marks_;
    bool asked_ = false;
    std::string answer_;
};

// The output of a run with the bursts (each arriving a moment after the one
// before), and where each burst's frame begins; the last mark is where the
// input ran out.
struct Run {
    std::string output;
    std::vector<std::size_t> marks;
};

Run runOf(const TerminalProfile& profile, const std::vector<std::string>& bursts) {
    RecordingTerminal terminal(bursts);
    TerminalDevice device(terminal, profile);
    HeadlessRun run(device);
    run.run();
    return Run{terminal.output(), terminal.marks()};
}

struct Figure {
    std::string term;
    std::string what;
    std::size_t bytes;
    std::size_t minimum;
};

double ratioOf(std::size_t bytes, std::size_t minimum) {
    if (minimum == 0) return bytes == 0 ? 1.0 : std::numeric_limits<double>::infinity();
    return static_cast<double>(bytes) / static_cast<double>(minimum);
}

// The fewest bytes for `frame` from the state `before` shows, bells counted
// a byte each.
std::size_t minimumOf(const Terminal& t, const ScreenModel& before, const std::string& frame, bool startup) {
    ScreenModel after = before;
    after.feed(frame);
    std::optional<CursorAt> cursor;
    if (!startup) cursor = CursorAt{before.cursorRow(), before.cursorColumn(), before.cursorColumnCertain()};
    const MinimumCapabilities can{t.profile.eraseInColour, t.profile.eraseCharacters, t.profile.repeatCharacter};
    const auto bells = static_cast<std::size_t>(after.bells() - before.bells());
    return exactMinimum(before, after, can, cursor, before.foreground(), before.background()) + bells;
}

// The start-up: the set-up sequences, the glyph-width question where it is
// asked (both fixed costs), then the first frame.
Figure startup(const Terminal& t) {
    const Run run = runOf(t.profile, {});
    std::string fixed = enterSequence(t.profile);
    std::string frame = run.output.substr(0, run.marks.empty() ? run.output.size() : run.marks.front());
    if (t.profile.checkGlyphWidth && frame.starts_with(GlyphWidthProbe::request())) {
        fixed += GlyphWidthProbe::request();
        frame.erase(0, GlyphWidthProbe::request().size());
    }
    ScreenModel before(25, 80);
    before.feed(fixed);
    return Figure{t.term, "start-up", fixed.size() + frame.size(), fixed.size() + minimumOf(t, before, frame, true)};
}

// The frame of the last burst after the others; for Esc, with the restore
// sequence.
Figure lastFrame(const Terminal& t, const std::string& what, std::vector<std::string> bursts) {
    const bool exit = bursts.back() == "\x1b";
    const Run run = runOf(t.profile, bursts);
    const std::size_t begin = run.marks[bursts.size() - 1];
    const std::size_t end = exit ? run.output.size() : run.marks[bursts.size()];
    ScreenModel before(25, 80);
    before.feed(enterSequence(t.profile) + run.output.substr(0, begin));
    const std::string frame = run.output.substr(begin, end - begin);
    const std::size_t restore = exit ? restoreSequence(t.profile).size() : 0;
    return Figure{t.term, what, frame.size() + restore, minimumOf(t, before, frame, false) + restore};
}

// Every key of a session, each from the state the keys before left.
struct Session {
    std::size_t keys = 0;
    std::size_t bytes = 0;
    std::size_t minimum = 0;
    double ratioSum = 0;
    double worst = 0;
    std::size_t worstKey = 0;
    std::size_t worstBytes = 0;
    std::size_t worstMinimum = 0;
};

Session session(const Terminal& t, const std::vector<std::string>& keys) {
    const Run run = runOf(t.profile, keys);
    ScreenModel shown(25, 80);
    shown.feed(enterSequence(t.profile) + run.output.substr(0, run.marks.front()));
    Session s;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string frame = run.output.substr(run.marks[k], run.marks[k + 1] - run.marks[k]);
        const std::size_t minimum = minimumOf(t, shown, frame, false);
        shown.feed(frame);
        const double ratio = ratioOf(frame.size(), minimum);
        ++s.keys;
        s.bytes += frame.size();
        s.minimum += minimum;
        s.ratioSum += ratio;
        if (ratio > s.worst) {
            s.worst = ratio;
            s.worstKey = k;
            s.worstBytes = frame.size();
            s.worstMinimum = minimum;
        }
    }
    return s;
}

// The keys the pty benchmark types in turn, all of which change the screen.
const std::vector<std::string> kCycle = {"\x1b[A", "\x1b[5~", "\x1bOP", "\x1b[2~", "\x1b[B",
                                         "\x1b[6~", "+",       "\x1b[3~", "\x1b[A", "\x1b[H"};

// A left click (press and release) on switch n, as an 80x25 terminal
// reports it in the SGR form.
std::string clickOn(int switchNumber) {
    const std::string at = std::to_string(layout::bodyColumn(switchNumber) + 1) + ";" +
                           std::to_string(layout::kUpperKnobRow);
    return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

const char* nameOf(std::string_view key) {
    if (key.starts_with("\x1b[<")) return "a click";
    if (key == "\x1b[A") return "Up";
    if (key == "\x1b[B") return "Down";
    if (key == "\x1b[C") return "Right";
    if (key == "\x1b[D") return "Left";
    if (key == "\x1b[5~") return "PgUp";
    if (key == "\x1b[6~") return "PgDn";
    if (key == "\x1b[2~") return "Ins";
    if (key == "\x1b[3~") return "Del";
    if (key == "\x1bOP") return "F1";
    if (key == "\x1b[H") return "Home";
    return "+";
}

// 1,000 handled keys drawn at random, the same every run.
std::vector<std::string> randomKeys() {
    const std::vector<std::string> handled = {"\x1b[A",  "\x1b[B",  "\x1b[C", "\x1b[D", "\x1b[5~", "\x1b[6~",
                                              "\x1b[2~", "\x1b[3~", "\x1bOP", "+",      "\x1b[H"};
    std::mt19937 random(20261224);
    std::uniform_int_distribution<std::size_t> pick(0, handled.size() - 1);
    std::vector<std::string> keys;
    for (int k = 0; k < 1000; ++k) keys.push_back(handled[pick(random)]);
    return keys;
}

// 200 clicks on switches drawn at random, the same every run.
std::vector<std::string> randomClicks() {
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> pick(1, layout::kSwitches);
    std::vector<std::string> clicks;
    for (int k = 0; k < 200; ++k) clicks.push_back(clickOn(pick(random)));
    return clicks;
}

struct Key {
    const char* label;
    std::vector<std::string> bursts;
};

int run(int argc, char** argv) {
    const char* jsonPath = nullptr;
    bool framesToo = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
            jsonPath = argv[++i];
        } else if (std::strcmp(argv[i], "--sessions-only") == 0) {
            framesToo = false;
        } else {
            std::fprintf(stderr, "usage: frame_bytes [--json PATH] [--sessions-only]\n");
            return 2;
        }
    }
    const std::vector<Terminal> terminals = {
        terminalOf("xterm", "xterm", false),
        terminalOf("xterm-256color", "xterm-256color", false),
        terminalOf("24-bit", "xterm-256color", false, false, "truecolor"),
        terminalOf("xterm (itself)", "xterm", false, true),
        terminalOf("tmux-256color", "tmux-256color", true),
        terminalOf("screen", "screen", false),
        terminalOf("linux", "linux", false),
        terminalOf("st-256color", "st-256color", false),
        terminalOf("xterm-kitty", "xterm-kitty", false, false, "truecolor"),
        terminalOf("alacritty", "alacritty", false, false, "truecolor"),
        terminalOf("mlterm", "mlterm", false),
        // VTE's first frame holds back the glyphs that may be wide, which
        // follow the answer in a frame of their own.
        Terminal{"VTE (24-bit)", [] {
                     Environment environment;
                     environment.term = "xterm-256color";
                     environment.colorTerm = "truecolor";
                     environment.otherTerminalMarkers = {"VTE_VERSION"};
                     return profileFor(environment);
                 }()},
        Terminal{"windows", windowsConsoleProfile(false, true)},
        Terminal{"windows+REP", [] {
                     TerminalProfile profile = windowsConsoleProfile(false, true);
                     profile.repeatCharacter = true;
                     return profile;
                 }()},
    };
    const std::vector<Key> keys = {
        {"Up", {"\x1b[A"}},
        {"PgUp", {"\x1b[5~"}},
        {"F1", {"\x1bOP"}},
        {"Ins", {"\x1b[2~"}},
        {"x (unhandled)", {"x"}},
        {"Ins after Ins", {"\x1b[2~", "\x1b[2~"}},
        {"Del after Home", {"\x1b[H", "\x1b[3~"}},
        {"Down after Up", {"\x1b[A", "\x1b[B"}},
        {"F1 after F1", {"\x1bOP", "\x1bOP"}},
        {"10,000 + then Up", {std::string(10000, '+') + "\x1b[A"}},
        {"click on switch 1", {clickOn(1)}},
        {"click on switch 4", {clickOn(4)}},
        {"click on 8 after 4", {clickOn(4), clickOn(8)}},
        {"click on 6 after Ins", {"\x1b[2~", clickOn(6)}},
    };
    const std::vector<std::string> cycles = [] {
        std::vector<std::string> all;
        for (int round = 0; round < 10; ++round) all.insert(all.end(), kCycle.begin(), kCycle.end());
        return all;
    }();
    const std::vector<std::string> random = randomKeys();
    const std::vector<std::string> clicks = randomClicks();

    std::vector<Figure> figures;
    std::vector<JsonObject> sessions;
    std::printf("Bytes sent, in process, beside the fewest any output needs from the same state\n");
    std::printf("(start-up: set-up sequences and first frame; exit: last frame and restore sequence)\n\n");
    std::printf("  %-16s %-22s %8s %8s %7s\n", "TERM", "frame", "bytes", "minimum", "ratio");
    std::vector<JsonObject> rows;
    const auto report = [&rows](const Figure& f) {
        const double ratio = ratioOf(f.bytes, f.minimum);
        std::printf("  %-16s %-22s %8zu %8zu %7.3f\n", f.term.c_str(), f.what.c_str(), f.bytes, f.minimum, ratio);
        std::fflush(stdout);
        rows.push_back(JsonObject()
                           .string("term", f.term)
                           .string("frame", f.what)
                           .integer("bytes", static_cast<long long>(f.bytes))
                           .integer("minimum", static_cast<long long>(f.minimum))
                           .number("ratio", ratio));
    };
    for (const Terminal& t : terminals) {
        if (!framesToo) break;
        report(startup(t));
        report(lastFrame(t, "exit", {"\x1b"}));
        std::vector<std::string> afterSession = kCycle;
        afterSession.emplace_back("\x1b");
        report(lastFrame(t, "exit after a session", afterSession));
        const std::string_view term = t.term;
        if (term == "xterm" || term == "xterm-256color" || term == "24-bit") {
            for (const Key& key : keys) report(lastFrame(t, key.label, key.bursts));
        }
    }

    std::printf("\nEvery key of a session, each beside the fewest bytes from the state the keys before left\n\n");
    std::printf("  %-16s %-24s %6s %9s %9s %7s %7s  %s\n", "TERM", "session", "keys", "bytes", "minimum", "mean",
                "worst", "worst key (bytes / minimum)");
    for (const Terminal& t : terminals) {
        // One profile per colour depth (the others differ only in erases),
        // and the Windows consoles' with and without REP.
        const std::string_view term = t.term;
        if (term != "xterm" && term != "xterm-256color" && term != "24-bit" && term != "tmux-256color" &&
            !term.starts_with("windows")) {
            continue;
        }
        for (const auto& [name, typed] : {std::pair{"cycle of ten, ten times", &cycles},
                                          std::pair{"1,000 random keys", &random},
                                          std::pair{"200 random clicks", &clicks}}) {
            const Session s = session(t, *typed);
            const double mean = s.ratioSum / static_cast<double>(s.keys);
            std::printf("  %-16s %-24s %6zu %9zu %9zu %7.3f %7.3f  %s, key %zu (%zu / %zu)\n", t.term, name, s.keys,
                        s.bytes, s.minimum, mean, s.worst, nameOf((*typed)[s.worstKey]), s.worstKey + 1, s.worstBytes,
                        s.worstMinimum);
            std::fflush(stdout);
            sessions.push_back(JsonObject()
                                   .string("term", t.term)
                                   .string("session", name)
                                   .integer("keys", static_cast<long long>(s.keys))
                                   .integer("bytes", static_cast<long long>(s.bytes))
                                   .integer("minimum", static_cast<long long>(s.minimum))
                                   .number("mean_ratio", mean)
                                   .number("worst_ratio", s.worst)
                                   .string("worst_key", nameOf((*typed)[s.worstKey]))
                                   .integer("worst_key_bytes", static_cast<long long>(s.worstBytes))
                                   .integer("worst_key_minimum", static_cast<long long>(s.worstMinimum)));
        }
    }
    if (jsonPath != nullptr) {
        FILE* file = std::fopen(jsonPath, "w");
        if (file == nullptr) {
            std::perror(jsonPath);
            return 1;
        }
        std::fprintf(file, "%s\n", JsonObject().array("frames", rows).array("sessions", sessions).text().c_str());
        std::fclose(file);
    }
    return 0;
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) { return quorl::bench::run(argc, argv); }
