// The bytes the program sends, in process, per terminal: the start-up (the
// set-up sequences and the first frame), single keys, and the exit (the last
// frame and the restore sequence), each beside a lower bound that no output
// can beat from the same terminal state (frame_lower_bound.h), and their
// ratio.
//
// frame_bytes [--json PATH]
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_lower_bound.h"
#include "json_object.h"
#include "memory_terminal.h"
#include "support/screen_model.h"
#include "terminal_device.h"
#include "terminal_modes.h"
#include "terminal_profile.h"
#include "text_console.h"
#include "viewer.h"

namespace quorl::bench {
namespace {

using test::ScreenModel;

struct Terminal {
    const char* term;
    bool inTmux;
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
    return Terminal{label, inTmux, profileFor(environment)};
}

// Everything the program writes for the bursts (each arriving a moment after
// the one before) up to the end of its input.
std::string outputOf(const TerminalProfile& profile, const std::vector<std::string>& bursts) {
    MemoryTerminal terminal;
    for (const std::string& burst : bursts) {
        if (!burst.empty()) terminal.addInput(burst, std::chrono::milliseconds(1));
    }
    TerminalDevice device(terminal, profile);
    TextConsole console(device);
    Viewer viewer(console);
    viewer.run();
    return terminal.output();
}

// ---- Measuring ------------------------------------------------------------

struct Figure {
    std::string term;
    std::string what;
    std::size_t bytes;
    std::size_t bound;
};

// The frame that `more` adds after `setup`, with the terminal state before
// it: the model fed everything sent so far. The start-up frame (no bursts
// at all) comes after the set-up sequences alone, with nothing known of the
// cursor and the pen taken at its most favourable, the default colours.
Figure measure(const Terminal& t, const std::string& what, const std::vector<std::string>& setup,
               const std::vector<std::string>& more, std::size_t fixed) {
    const std::string enter = enterSequence(t.profile);
    const bool startup = setup.empty() && more.empty();
    std::vector<std::string> all = setup;
    all.insert(all.end(), more.begin(), more.end());
    const std::string earlier = startup ? enter : enter + outputOf(t.profile, setup);
    const std::string later = enter + outputOf(t.profile, all);
    const std::string frame = later.substr(earlier.size());

    ScreenModel before(25, 80);
    before.feed(earlier);
    ScreenModel after = before;
    after.feed(frame);
    std::optional<Position> cursor;
    if (!startup) cursor = Position{before.cursorRow(), before.cursorColumn()};
    const Pen pen = startup ? Pen{"default", "default"} : Pen{before.foreground(), before.background()};
    const Capabilities can{t.profile.eraseInColour, t.profile.eraseCharacters, t.profile.repeatCharacter};
    // Each bell is a byte of its own.
    const auto bells = static_cast<std::size_t>(after.bells() - before.bells());
    const std::size_t bound = lowerBound(before, after, can, cursor, before.cursorColumnCertain(), pen) + bells;
    const std::size_t set = startup ? enter.size() : 0;
    return Figure{t.term, what, frame.size() + set + fixed, bound + set + fixed};
}

// The keys the pty benchmark types in turn, all of which change the screen.
constexpr const char* kCycle[] = {"\x1b[A", "\x1b[5~", "\x1bOP", "\x1b[2~", "\x1b[B",
                                  "\x1b[6~", "+",       "\x1b[3~", "\x1b[A", "\x1b[H"};

const char* nameOf(std::string_view key) {
    if (key == "\x1b[A") return "Up";
    if (key == "\x1b[B") return "Down";
    if (key == "\x1b[5~") return "PgUp";
    if (key == "\x1b[6~") return "PgDn";
    if (key == "\x1b[2~") return "Ins";
    if (key == "\x1b[3~") return "Del";
    if (key == "\x1bOP") return "F1";
    if (key == "\x1b[H") return "Home";
    return "+";
}

struct Key {
    const char* label;
    std::vector<std::string> setup;
    const char* key;
};

int run(int argc, char** argv) {
    const char* jsonPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
            jsonPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: frame_bytes [--json PATH]\n");
            return 2;
        }
    }
    const std::vector<Terminal> terminals = {
        terminalOf("xterm", "xterm", false),
        terminalOf("xterm-256color", "xterm-256color", false),
        terminalOf("xterm (itself)", "xterm", false, true),
        terminalOf("tmux-256color", "tmux-256color", true),
        terminalOf("screen", "screen", false),
        terminalOf("linux", "linux", false),
        terminalOf("st-256color", "st-256color", false),
        terminalOf("xterm-kitty", "xterm-kitty", false, false, "truecolor"),
        terminalOf("alacritty", "alacritty", false, false, "truecolor"),
        terminalOf("mlterm", "mlterm", false),
    };
    const std::vector<Key> keys = {
        {"Up", {}, "\x1b[A"},
        {"PgUp", {}, "\x1b[5~"},
        {"F1", {}, "\x1bOP"},
        {"Ins", {}, "\x1b[2~"},
        {"x (unhandled)", {}, "x"},
        {"Ins after Ins", {"\x1b[2~"}, "\x1b[2~"},
        {"Del after Home", {"\x1b[H"}, "\x1b[3~"},
        {"Down after Up", {"\x1b[A"}, "\x1b[B"},
        {"F1 after F1", {"\x1bOP"}, "\x1bOP"},
    };

    std::vector<Figure> figures;
    for (const Terminal& t : terminals) {
        figures.push_back(measure(t, "start-up", {}, {}, 0));
        figures.push_back(measure(t, "exit", {}, {"\x1b"}, restoreSequence(t.profile).size()));
        // After keys the pen and the cursor stand elsewhere than at start-up.
        const std::vector<std::string> session(std::begin(kCycle), std::end(kCycle));
        figures.push_back(measure(t, "exit after a session", session, {"\x1b"}, restoreSequence(t.profile).size()));
        if (std::strcmp(t.term, "xterm") == 0 || std::strcmp(t.term, "xterm-256color") == 0) {
            for (const Key& key : keys) figures.push_back(measure(t, key.label, key.setup, {key.key}, 0));
            // The pty benchmark's cycle of keys, once through and then each
            // key of the second time round.
            std::vector<std::string> typed(std::begin(kCycle), std::end(kCycle));
            for (const char* key : kCycle) {
                const std::string label = std::string(nameOf(key)) + ", in a session";
                figures.push_back(measure(t, label, typed, {key}, 0));
                typed.emplace_back(key);
            }
            figures.push_back(measure(t, "10,000 + then Up", {}, {std::string(10000, '+') + "\x1b[A"}, 0));
        }
    }

    std::printf("Bytes sent, in process, beside a lower bound on any output from the same state\n");
    std::printf("(start-up: set-up sequences and first frame; exit: last frame and restore sequence)\n\n");
    std::printf("  %-16s %-22s %8s %8s %7s\n", "TERM", "frame", "bytes", "bound", "ratio");
    std::vector<JsonObject> rows;
    for (const Figure& f : figures) {
        const double ratio = f.bound == 0 ? (f.bytes == 0 ? 1.0 : std::numeric_limits<double>::infinity())
                                          : static_cast<double>(f.bytes) / static_cast<double>(f.bound);
        std::printf("  %-16s %-22s %8zu %8zu %7.3f\n", f.term.c_str(), f.what.c_str(), f.bytes, f.bound, ratio);
        rows.push_back(JsonObject()
                           .string("term", f.term)
                           .string("frame", f.what)
                           .integer("bytes", static_cast<long long>(f.bytes))
                           .integer("lower_bound", static_cast<long long>(f.bound))
                           .number("ratio", ratio));
    }
    if (jsonPath != nullptr) {
        FILE* file = std::fopen(jsonPath, "w");
        if (file == nullptr) {
            std::perror(jsonPath);
            return 1;
        }
        std::fprintf(file, "%s\n", JsonObject().array("frames", rows).text().c_str());
        std::fclose(file);
    }
    return 0;
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) { return quorl::bench::run(argc, argv); }
