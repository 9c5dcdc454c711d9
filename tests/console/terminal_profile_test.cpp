// What the environment makes of the terminal: colour mode, monochrome
// adapter, glyphs, the Linux console, erase and repeat, Esc wait, key
// flavour, and whether a full-screen program can run at all.
#include <string_view>

#include <gtest/gtest.h>

#include "terminal_profile.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// Every row states what differs from an xterm in a UTF-8 locale.
struct Expected {
    ColorMode colours = ColorMode::Ansi16;
    bool monochrome = false;
    bool linuxConsole = false;
    bool brightBackgrounds = true;
    bool unicode = true;
    // The erase and repeat sequences the terminal may be sent.
    const char* erases = "ED EL ECH REP";
    milliseconds escWait{25};
    KeyFlavour flavour = KeyFlavour::Common;
    bool unusable = false;
};

struct ProfileCase {
    const char* label;
    Environment environment;
    Expected expected;
};

// The environment of a terminal that names itself `term`; xterm itself
// sets XTERM_VERSION.
Environment env(const char* term) {
    Environment e;
    if (term != nullptr) e.term = term;
    if (term != nullptr && std::string_view(term).starts_with("xterm")) e.xtermVersion = "XTerm(379)";
    return e;
}

// A terminal that only borrows xterm's name (VTE, Konsole, PuTTY).
Environment borrowed(Environment e) {
    e.xtermVersion.reset();
    return e;
}

Environment with(Environment e, std::optional<std::string> Environment::*field, const char* value) {
    e.*field = value;
    return e;
}

Environment inTmux(Environment e) { return with(std::move(e), &Environment::tmux, "/tmp/tmux-0/default,1,0"); }
Environment inScreen(Environment e) { return with(std::move(e), &Environment::sty, "123.pts-0.host"); }

Environment latin(Environment e) {
    e.utf8Locale = false;
    return e;
}

std::string erasesOf(const TerminalProfile& profile) {
    std::string out;
    const auto add = [&out](bool has, const char* name) {
        if (!has) return;
        if (!out.empty()) out += ' ';
        out += name;
    };
    add(profile.eraseInColour, "ED EL");
    add(profile.eraseCharacters, "ECH");
    add(profile.repeatCharacter, "REP");
    return out;
}

constexpr const char* kNone = "";
constexpr const char* kEraseOnly = "ED EL";
constexpr const char* kEraseAndEch = "ED EL ECH";

TEST(TerminalProfile, DecidedFromTheEnvironment) {
    using enum ColorMode;
    const ProfileCase cases[] = {
        // Colours and the monochrome adapter.
        {"xterm", env("xterm"), {}},
        {"xterm-256color", env("xterm-256color"), {.colours = Indexed256}},
        // A terminal that only borrows xterm's name may not know REP.
        {"xterm's name borrowed", borrowed(env("xterm")), {.erases = kEraseAndEch}},
        {"xterm-256color borrowed", borrowed(env("xterm-256color")), {.colours = Indexed256, .erases = kEraseAndEch}},
        {"a borrowed xterm name inside tmux", borrowed(inTmux(env("xterm-256color"))), {.colours = Indexed256}},
        {"truecolor", with(env("xterm-256color"), &Environment::colorTerm, "truecolor"), {.colours = TrueColor}},
        {"24bit", with(env("xterm"), &Environment::colorTerm, "24bit"), {.colours = TrueColor}},
        {"NO_COLOR", with(env("xterm-256color"), &Environment::noColor, "1"), {.colours = Monochrome, .monochrome = true}},
        {"empty NO_COLOR counts as unset", with(env("xterm"), &Environment::noColor, ""), {}},
        {"vt100", env("vt100"), {.colours = Monochrome, .monochrome = true, .erases = kNone}},
        {"vt220", env("vt220"), {.colours = Monochrome, .monochrome = true, .erases = kNone}},
        {"xterm-mono", env("xterm-mono"), {.colours = Monochrome, .monochrome = true, .erases = kNone}},
        {"a -m variant", env("wy50-m"), {.colours = Monochrome, .monochrome = true, .erases = kNone}},
        {"vte is not a VT", env("vte-256color"), {.colours = Indexed256, .erases = kNone}},
        // The Linux console: 16 colours, no bright backgrounds, erase but no REP.
        {"linux", env("linux"), {.linuxConsole = true, .brightBackgrounds = false, .erases = kEraseAndEch}},
        {"linux ignores COLORTERM", with(env("linux"), &Environment::colorTerm, "truecolor"),
         {.linuxConsole = true, .brightBackgrounds = false, .erases = kEraseAndEch}},
        {"linux inside tmux", inTmux(env("linux")), {.brightBackgrounds = false, .erases = kEraseAndEch}},
        {"linux inside screen", inScreen(env("linux")), {.brightBackgrounds = false, .erases = kNone}},
        // Erase and repeat: only where the terminal is known to erase in colour.
        {"xterm inside tmux", inTmux(env("xterm-256color")), {.colours = Indexed256}},
        {"xterm-color claims no bce", env("xterm-color"), {.erases = kNone}},
        {"another terminal's xterm- entry", env("xterm-kitty"), {.erases = kNone}},
        {"tmux-256color in tmux", inTmux(env("tmux-256color")), {.colours = Indexed256}},
        {"tmux-256color without TMUX", env("tmux-256color"), {.colours = Indexed256, .erases = kNone}},
        {"tmux inside screen", inScreen(inTmux(env("tmux-256color"))), {.colours = Indexed256}},
        {"screen in tmux", inTmux(env("screen")), {}},
        {"screen-256color in tmux", inTmux(env("screen-256color")), {.colours = Indexed256}},
        {"GNU screen", inScreen(env("screen")), {.erases = kNone}},
        {"screen without STY or TMUX", env("screen.xterm-256color"), {.colours = Indexed256, .erases = kNone}},
        {"screen name inside both", inScreen(inTmux(env("screen"))), {.erases = kNone}},
        {"an xterm name inside screen", inScreen(env("xterm-256color")), {.colours = Indexed256, .erases = kNone}},
        {"rxvt", env("rxvt"), {.erases = kEraseOnly}},
        {"rxvt-unicode-256color", env("rxvt-unicode-256color"), {.colours = Indexed256, .erases = kEraseAndEch}},
        // Glyphs, the Esc wait and the key flavour.
        {"a locale that is not UTF-8", latin(env("xterm")), {.unicode = false}},
        {"ESCDELAY", with(env("xterm"), &Environment::escDelay, "10"), {.escWait = milliseconds(10)}},
        {"ESCDELAY not a number", with(env("xterm"), &Environment::escDelay, "junk"), {}},
        {"ESCDELAY negative", with(env("xterm"), &Environment::escDelay, "-3"), {}},
        {"ESCDELAY of ten seconds, the longest", with(env("xterm"), &Environment::escDelay, "10000"),
         {.escWait = milliseconds(10000)}},
        {"ESCDELAY over ten seconds", with(env("xterm"), &Environment::escDelay, "10001"), {}},
        {"cons25", env("cons25"), {.erases = kNone, .flavour = KeyFlavour::Sco}},
        {"a -sco variant", env("xterm-sco"), {.erases = kNone, .flavour = KeyFlavour::Sco}},
        {"putty-vt100", env("putty-vt100"), {.erases = kNone, .flavour = KeyFlavour::PuttyVt100}},
        // No full-screen program can run.
        {"TERM unset", env(nullptr), {.erases = kNone, .unusable = true}},
        {"TERM empty", env(""), {.erases = kNone, .unusable = true}},
        {"dumb", env("dumb"), {.erases = kNone, .unusable = true}},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TerminalProfile profile = profileFor(c.environment);
        const Expected& e = c.expected;
        EXPECT_EQ(profile.colorMode, e.colours);
        EXPECT_EQ(profile.monochromeAdapter, e.monochrome);
        EXPECT_EQ(profile.linuxConsole, e.linuxConsole);
        EXPECT_EQ(profile.brightBackgrounds, e.brightBackgrounds);
        EXPECT_EQ(profile.unicode, e.unicode);
        EXPECT_EQ(erasesOf(profile), e.erases);
        EXPECT_EQ(profile.keys.escWait, e.escWait);
        EXPECT_EQ(profile.keys.flavour, e.flavour);
        EXPECT_EQ(isUnusableTerminal(c.environment), e.unusable);
    }
}

}  // namespace
}  // namespace quorl
