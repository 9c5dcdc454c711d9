// What the environment makes of the terminal: colour mode, monochrome
// adapter, glyphs, the Linux console, erase and repeat, Esc wait, key
// flavour, and whether a full-screen program can run at all.
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_profile.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// Every row states what differs from an xterm in a UTF-8 locale.
struct Expected {
    // The defaults are what a plain env("xterm") must give, so a row of {} means nothing may
    // differ. Changing a default changes the meaning of each row that leaves that member out. Rows
    // use designated initializers, which C++ accepts only in the order the members are declared
    // here, so moving a member means reordering the rows too.
    ColorMode colours = ColorMode::Ansi16;
    bool monochrome = false;
    bool linuxConsole = false;
    bool brightBackgrounds = true;
    bool unicode = true;
    // Rows expect false where the glyphs are already settled: a locale that is not UTF-8, glyphs
    // asked for by name ("ascii" as well as "unicode"), and the bare Linux console. The console's
    // name inside tmux or screen keeps the default, true.
    bool widthCheck = true;  // the terminal asked how wide a box glyph is
    // The erase and repeat sequences the terminal may be sent.
    const char* erases = "ED EL ECH REP";
    // Leaving the alternate screen gives the user's screen back.
    bool restores = true;
    // The wait when ESCDELAY is unset or refused. "junk", "-3" and "10001" all fall back to these
    // 25 ms, while "10" and "10000" are taken as they stand, so the longest accepted value is
    // 10000 itself.
    milliseconds escWait{25};
    KeyFlavour flavour = KeyFlavour::Common;
    // Answered by isUnusableTerminal(), not by the profile. The rest of such a row is still
    // compared, so profileFor() has to give a complete profile even when TERM is unset, empty or
    // dumb.
    bool unusable = false;
};

// The label goes to SCOPED_TRACE and is the only thing that tells a failing row from its
// neighbours, so keep labels distinct.
struct ProfileCase {
    const char* label;
    Environment environment;
    Expected expected;
};

// The environment of a terminal that names itself `term`; xterm itself
// sets XTERM_VERSION.
Environment env(const char* term) {
    // The locale is left as a new Environment has it. The rows expect Unicode glyphs from that, so
    // they rely on the default counting as UTF-8; latin() is what switches it off.
    Environment e;
    // A null name leaves the field untouched, which is the "TERM unset" row. An empty string is
    // stored as a value, which is the separate "TERM empty" row.
    if (term != nullptr) e.term = term;
    // The null test has to come first, because building a string_view from a null pointer is
    // undefined. The match is on the prefix alone, so xterm-kitty, xterm-termite and xterm-sco
    // carry XTERM_VERSION as well unless borrowed() removes it. The termite row thereby shows that
    // the variable earns no erase sequences for a name that is not xterm's own.
    if (term != nullptr && std::string_view(term).starts_with("xterm")) e.xtermVersion = "XTerm(379)";
    return e;
}

// A terminal that only borrows xterm's name (VTE, Konsole, PuTTY).
Environment borrowed(Environment e) {
    // Undoes what env() added because of the name and leaves TERM alone. For a name without the
    // xterm prefix, such as nsterm, there is nothing to remove and the environment stays the same.
    e.xtermVersion.reset();
    return e;
}

// Sets one optional variable through a pointer to member and hands the environment back, so that
// calls nest and each row stays a single expression. An empty value still makes the optional hold
// something: that is how "empty NO_COLOR" differs from NO_COLOR never set. The value must not be
// null, since a std::string is built from it.
Environment with(Environment e, std::optional<std::string> Environment::*field, const char* value) {
    e.*field = value;
    return e;
}

// This helper and inScreen() each set only their own variable and keep TERM, so they can be
// combined. With both set, the rows let TERM say which multiplexer is nearest: tmux-256color
// expects every erase sequence, screen expects none.
Environment inTmux(Environment e) { return with(std::move(e), &Environment::tmux, "/tmp/tmux-0/default,1,0"); }
Environment inScreen(Environment e) { return with(std::move(e), &Environment::sty, "123.pts-0.host"); }

// XTERM_VERSION is dropped first because env() would have added it for xterm-256color, and the row
// would then describe two terminals at once. For nsterm the drop changes nothing.
Environment appleTerminal(Environment e) {
    return with(borrowed(std::move(e)), &Environment::termProgram, "Apple_Terminal");
}

// The rows using this differ in the device path: /dev/ttyv0 takes erasing and the restored screen
// away from an xterm name, while /dev/pts/3 and /dev/ttyS0 change nothing.
Environment onDevice(Environment e, const char* device) {
    e.terminalDevice = device;
    return e;
}

// Sets the finished answer rather than a locale variable. How LC_ALL, LC_CTYPE and LANG lead to
// that answer is exercised by the ProcessEnvironment test further down.
Environment latin(Environment e) {
    e.utf8Locale = false;
    return e;
}

// Folds three flags of the profile into one string, so that a row states them together and a
// failure prints readable names. With eraseInColour and eraseCharacters set and repeatCharacter
// clear, the result is "ED EL ECH".
std::string erasesOf(const TerminalProfile& profile) {
    std::string out;
    // The space is added only when something is already there, so the text has no leading or
    // trailing blank whichever flags are missing.
    const auto add = [&out](bool has, const char* name) {
        if (!has) return;
        if (!out.empty()) out += ' ';
        out += name;
    };
    // ED and EL hang on a single flag, so the profile cannot allow one without the other.
    add(profile.eraseInColour, "ED EL");
    add(profile.eraseCharacters, "ECH");
    add(profile.repeatCharacter, "REP");
    return out;
}

// These three and the full default "ED EL ECH REP" are the erase answers the tables use. Each step
// adds to the one before, so a row that loses ECH also loses REP.
constexpr const char* kNone = "";
constexpr const char* kEraseOnly = "ED EL";
constexpr const char* kEraseAndEch = "ED EL ECH";

// The environments are built by hand, which keeps the result independent of the shell the tests
// run in. Reading real variables is left to the ProcessEnvironment test.
TEST(TerminalProfile, DecidedFromTheEnvironment) {
    using enum ColorMode;
    // Many rows come in pairs that differ in a single fact, so a failure points at one rule.
    // Colour shows the precedence: "-256color" in the name gives Indexed256, a COLORTERM of
    // "truecolor" or "24bit" raises that to TrueColor, and a NO_COLOR that is not empty brings it
    // down to Monochrome. The bare Linux console ignores COLORTERM. Dropping XTERM_VERSION from
    // xterm costs REP alone, while naming xterm-color costs every erase sequence and the restored
    // screen. A new row should likewise change one thing against an existing one.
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
        {"vt100", env("vt100"), {.colours = Monochrome, .monochrome = true, .erases = kNone, .restores = false}},
        {"vt220", env("vt220"), {.colours = Monochrome, .monochrome = true, .erases = kNone, .restores = false}},
        {"xterm-mono", env("xterm-mono"), {.colours = Monochrome, .monochrome = true, .erases = kNone, .restores = false}},
        {"a -m variant", env("wy50-m"), {.colours = Monochrome, .monochrome = true, .erases = kNone, .restores = false}},
        {"vte is not a VT", env("vte-256color"), {.colours = Indexed256, .erases = kNone, .restores = false}},
        // The Linux console: 16 colours, no bright backgrounds, erase but no REP.
        {"linux", env("linux"),
         {.linuxConsole = true, .brightBackgrounds = false, .widthCheck = false, .erases = kEraseAndEch, .restores = false}},
        {"linux ignores COLORTERM", with(env("linux"), &Environment::colorTerm, "truecolor"),
         {.linuxConsole = true, .brightBackgrounds = false, .widthCheck = false, .erases = kEraseAndEch, .restores = false}},
        {"linux inside tmux", inTmux(env("linux")), {.brightBackgrounds = false, .erases = kEraseAndEch, .restores = false}},
        {"linux inside screen", inScreen(env("linux")), {.brightBackgrounds = false, .erases = kNone, .restores = false}},
        // Erase and repeat: only where the terminal is known to erase in colour.
        {"xterm inside tmux", inTmux(env("xterm-256color")), {.colours = Indexed256}},
        {"xterm-color claims no bce", env("xterm-color"), {.erases = kNone, .restores = false}},
        {"another terminal's xterm- entry", env("xterm-termite"), {.erases = kNone, .restores = false}},
        // XTERM_VERSION inherited: rxvt-unicode started from xterm's shell
        // as xterm-256color, or a terminal with its own marker beside it.
        {"XTERM_VERSION inherited by rxvt", with(env("xterm-256color"), &Environment::colorTerm, "rxvt-xpm"),
         {.colours = Indexed256, .erases = kEraseAndEch}},
        {"XTERM_VERSION inherited by rxvt, COLORTERM with no dash", with(env("xterm"), &Environment::colorTerm, "rxvt"),
         {.erases = kEraseAndEch}},
        {"XTERM_VERSION beside another terminal's marker",
         [] {
             // Written out in a lambda because otherTerminalMarkers is a list, which with() cannot
             // set. env() has already supplied XTERM_VERSION, so two terminals claim this shell.
             // The row then expects the same as the borrowed name: ECH stays and REP goes.
             Environment e = env("xterm-256color");
             e.otherTerminalMarkers = {"VTE_VERSION"};
             return e;
         }(),
         {.colours = Indexed256, .erases = kEraseAndEch}},
        // Terminals known by their own names.
        {"st", env("st-256color"), {.colours = Indexed256, .flavour = KeyFlavour::St}},
        {"st inside tmux", inTmux(env("st-256color")), {.colours = Indexed256}},
        {"kitty", with(env("xterm-kitty"), &Environment::colorTerm, "truecolor"), {.colours = TrueColor}},
        {"kitty without XTERM_VERSION", borrowed(env("xterm-kitty")), {}},
        {"alacritty", with(env("alacritty"), &Environment::colorTerm, "truecolor"), {.colours = TrueColor}},
        {"mlterm", env("mlterm"), {}},
        {"mlterm-256color", env("mlterm-256color"), {.colours = Indexed256}},
        {"st inside GNU screen", inScreen(env("st-256color")), {.colours = Indexed256, .erases = kNone, .restores = false}},
        {"tmux-256color in tmux", inTmux(env("tmux-256color")), {.colours = Indexed256}},
        {"tmux-256color without TMUX", env("tmux-256color"), {.colours = Indexed256, .erases = kNone, .restores = false}},
        {"tmux inside screen", inScreen(inTmux(env("tmux-256color"))), {.colours = Indexed256}},
        {"screen in tmux", inTmux(env("screen")), {}},
        {"screen-256color in tmux", inTmux(env("screen-256color")), {.colours = Indexed256}},
        {"GNU screen", inScreen(env("screen")), {.erases = kNone, .restores = false}},
        {"screen without STY or TMUX", env("screen.xterm-256color"), {.colours = Indexed256, .erases = kNone, .restores = false}},
        {"screen name inside both", inScreen(inTmux(env("screen"))), {.erases = kNone, .restores = false}},
        {"an xterm name inside screen", inScreen(env("xterm-256color")), {.colours = Indexed256, .erases = kNone, .restores = false}},
        {"rxvt", env("rxvt"), {.erases = kEraseOnly}},
        {"rxvt-unicode-256color", env("rxvt-unicode-256color"), {.colours = Indexed256, .erases = kEraseAndEch}},
        // Glyphs, the Esc wait and the key flavour.
        {"a locale that is not UTF-8", latin(env("xterm")), {.unicode = false, .widthCheck = false}},
        {"ASCII glyphs asked for", with(env("xterm"), &Environment::glyphs, "ascii"),
         {.unicode = false, .widthCheck = false}},
        {"Unicode glyphs asked for, narrow", with(latin(env("xterm")), &Environment::glyphs, "unicode"),
         {.widthCheck = false}},
        {"an unknown word for the glyphs", with(env("xterm"), &Environment::glyphs, "wide"), {}},
        {"ESCDELAY", with(env("xterm"), &Environment::escDelay, "10"), {.escWait = milliseconds(10)}},
        {"ESCDELAY not a number", with(env("xterm"), &Environment::escDelay, "junk"), {}},
        {"ESCDELAY negative", with(env("xterm"), &Environment::escDelay, "-3"), {}},
        {"ESCDELAY of ten seconds, the longest", with(env("xterm"), &Environment::escDelay, "10000"),
         {.escWait = milliseconds(10000)}},
        {"ESCDELAY over ten seconds", with(env("xterm"), &Environment::escDelay, "10001"), {}},
        {"cons25", env("cons25"), {.erases = kNone, .restores = false, .flavour = KeyFlavour::Sco}},
        {"a -sco variant", env("xterm-sco"), {.erases = kNone, .restores = false, .flavour = KeyFlavour::Sco}},
        {"putty-vt100", env("putty-vt100"), {.erases = kNone, .restores = false, .flavour = KeyFlavour::PuttyVt100}},
        // macOS: Terminal.app sets no COLORTERM; iTerm2 says truecolor.
        {"Terminal.app", appleTerminal(env("xterm-256color")), {.colours = Indexed256, .erases = kEraseOnly}},
        {"Terminal.app as nsterm", appleTerminal(env("nsterm")), {.erases = kEraseOnly}},
        {"Terminal.app's TERM_PROGRAM inside tmux", inTmux(appleTerminal(env("tmux-256color"))),
         {.colours = Indexed256}},
        {"iTerm2", with(with(borrowed(env("xterm-256color")), &Environment::termProgram, "iTerm.app"),
                        &Environment::colorTerm, "truecolor"),
         {.colours = TrueColor, .erases = kEraseAndEch}},
        // FreeBSD's console names itself xterm but has no alternate screen.
        {"FreeBSD's vt(4) console", onDevice(borrowed(env("xterm")), "/dev/ttyv0"),
         {.erases = kNone, .restores = false}},
        {"xterm on a pseudo-terminal", onDevice(env("xterm"), "/dev/pts/3"), {}},
        // Only FreeBSD's console devices are told apart, not any /dev/tty*.
        {"xterm on a serial line", onDevice(env("xterm"), "/dev/ttyS0"), {}},
        {"the Linux console on its own device", onDevice(env("linux"), "/dev/tty1"),
         {.linuxConsole = true, .brightBackgrounds = false, .widthCheck = false, .erases = kEraseAndEch, .restores = false}},
        // OpenBSD's console with colours (its default, vt220, is above).
        {"wscons as wsvt25", env("wsvt25"), {.erases = kNone, .restores = false}},
        // No full-screen program can run.
        {"TERM unset", env(nullptr), {.erases = kNone, .restores = false, .unusable = true}},
        {"TERM empty", env(""), {.erases = kNone, .restores = false, .unusable = true}},
        {"dumb", env("dumb"), {.erases = kNone, .restores = false, .unusable = true}},
    };
    // The checks are EXPECT, not ASSERT, so one wrong member hides neither the others of its row
    // nor the rows after it.
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TerminalProfile profile = profileFor(c.environment);
        const Expected& e = c.expected;
        EXPECT_EQ(profile.colorMode, e.colours);
        // In this table the flag goes with ColorMode::Monochrome: rows expecting one expect the
        // other. It is compared apart so that the two cannot drift.
        EXPECT_EQ(profile.monochromeAdapter, e.monochrome);
        EXPECT_EQ(profile.linuxConsole, e.linuxConsole);
        EXPECT_EQ(profile.brightBackgrounds, e.brightBackgrounds);
        EXPECT_EQ(profile.unicode, e.unicode);
        EXPECT_EQ(profile.checkGlyphWidth, e.widthCheck);
        // erasesOf() returns a std::string, so this compares characters. With a const char* on
        // both sides it would compare addresses instead.
        EXPECT_EQ(erasesOf(profile), e.erases);
        EXPECT_EQ(profile.restoresScreen, e.restores);
        EXPECT_EQ(profile.keys.escWait, e.escWait);
        EXPECT_EQ(profile.keys.flavour, e.flavour);
        // This function is given the environment and not the profile, so it has to reach its
        // answer from the variables alone.
        EXPECT_EQ(isUnusableTerminal(c.environment), e.unusable);
    }
}

// The variables as the process really has them: each row sets some in the
// process environment (the rest unset) and reads it as the program does.
class ProcessEnvironment : public testing::Test {
protected:
    // clear() removes exactly these names, so each variable that a case sets has to be listed. One
    // left out would carry over from case to case and on into later tests, and a value from the
    // developer's own shell could change the results.
    static constexpr const char* kRead[] = {"TERM",           "NO_COLOR",    "COLORTERM",      "ESCDELAY",
                                            "TMUX",           "STY",         "XTERM_VERSION",  "VTE_VERSION",
                                            "KONSOLE_VERSION", "KITTY_WINDOW_ID", "WT_SESSION", "MLTERM",
                                            "QUORL_SWITCHES_GLYPHS", "LC_ALL", "LC_CTYPE", "LANG",
                                            "TERM_PROGRAM"};

    // Copies are kept because the pointer from getenv() may no longer be valid once setenv() or
    // unsetenv() has run. A variable that is unset gets no entry, while an empty one is saved and
    // later put back as empty.
    void SetUp() override {
        for (const char* name : kRead) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        }
    }
    // Clearing comes first: a variable that the last case set but the shell never had is not in
    // saved_, and restoring alone would leave it behind. The last argument of setenv() allows
    // overwriting.
    void TearDown() override {
        clear();
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Used between cases as well as at the end. Removing a variable that is not set is no error,
    // so it may run at any time.
    static void clear() {
        for (const char* name : kRead) ::unsetenv(name);
    }

private:
    // GoogleTest builds a new fixture object for each test, so the list starts out empty.
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The first frame waits for the glyph-width answer only where the
// terminal's own marker says it answers at once, and holds back the glyphs
// that may be wide where it says the answer comes soon; only where it is
// asked.
TEST(TerminalProfile, AnAnswerIsWaitedForOnlyWhereTheTerminalIsKnown) {
    // Replaces the whole list, so all markers have to be given in one call. XTERM_VERSION is not
    // among them: it has its own field, which env() fills and borrowed() empties.
    const auto marked = [](Environment e, std::vector<std::string> markers) {
        e.otherTerminalMarkers = std::move(markers);
        return e;
    };
    // In these rows atOnce is true only together with answersSoon. A single known marker gives
    // both for xterm and mlterm, but only answersSoon for VTE and kitty. Two markers together
    // lower the answer to the slower one, and no marker gives neither. The last row carries two
    // markers and still expects neither, because the choice of ASCII glyphs comes first.
    const struct {
        const char* label;
        Environment environment;
        bool answersSoon;
        bool atOnce;
    } cases[] = {
        {"xterm itself", env("xterm"), true, true},
        {"VTE", marked(borrowed(env("xterm-256color")), {"VTE_VERSION"}), true, false},
        {"kitty", marked(borrowed(env("xterm-kitty")), {"KITTY_WINDOW_ID"}), true, false},
        {"mlterm", marked(env("mlterm"), {"MLTERM"}), true, true},
        {"XTERM_VERSION beside VTE_VERSION: either may draw", marked(env("xterm-256color"), {"VTE_VERSION"}), true,
         false},
        {"MLTERM beside VTE_VERSION", marked(env("mlterm"), {"VTE_VERSION", "MLTERM"}), true, false},
        {"a borrowed xterm name, no marker", borrowed(env("xterm-256color")), false, false},
        {"mlterm without its marker", env("mlterm"), false, false},
        {"VTE with ASCII glyphs: nothing asked",
         with(marked(env("xterm"), {"VTE_VERSION"}), &Environment::glyphs, "ascii"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(profileFor(c.environment).answersSoon, c.answersSoon);
        EXPECT_EQ(profileFor(c.environment).answersAtOnce, c.atOnce);
    }
}

// Synchronized output only where the terminal implements it, and the
// wheel's alternate scroll turned off only where the terminal obeys ?1007:
// told by its own name or variable, and by nothing inherited from another
// terminal's shell or seen through a multiplexer.
TEST(TerminalProfile, SynchronizedOutputAndAlternateScrollWhereTheTerminalKnowsThem) {
    const auto marked = [](Environment e, std::vector<std::string> markers) {
        e.otherTerminalMarkers = std::move(markers);
        return e;
    };
    // The two answers are independent: kitty has only the first, VTE and Konsole only the second,
    // alacritty both. Alacritty is known by TERM, so a VTE_VERSION beside it changes nothing. VTE
    // and Konsole are known only by their variable here, so a second marker or an XTERM_VERSION
    // makes the source doubtful and both answers become false.
    const struct {
        const char* label;
        Environment environment;
        bool synchronized;
        bool alternateScroll;
    } cases[] = {
        {"kitty", marked(borrowed(env("xterm-kitty")), {"KITTY_WINDOW_ID"}), true, false},
        {"alacritty", env("alacritty"), true, true},
        {"alacritty started from a VTE's shell", marked(env("alacritty"), {"VTE_VERSION"}), true, true},
        {"VTE", marked(borrowed(env("xterm-256color")), {"VTE_VERSION"}), false, true},
        {"Konsole", marked(borrowed(env("xterm-256color")), {"KONSOLE_VERSION"}), false, true},
        {"VTE started from an xterm's shell, or the other way", marked(env("xterm-256color"), {"VTE_VERSION"}), false,
         false},
        {"VTE and Konsole, one started from the other",
         marked(borrowed(env("xterm-256color")), {"VTE_VERSION", "KONSOLE_VERSION"}), false, false},
        {"VTE's variable inside tmux", inTmux(marked(borrowed(env("tmux-256color")), {"VTE_VERSION"})), false, false},
        {"VTE's variable inside GNU screen", inScreen(marked(borrowed(env("screen")), {"VTE_VERSION"})), false, false},
        {"xterm itself", env("xterm"), false, false},
        {"xterm's name, no marker", borrowed(env("xterm-256color")), false, false},
        {"st", env("st-256color"), false, false},
        {"mlterm", marked(env("mlterm"), {"MLTERM"}), false, false},
        {"rxvt-unicode", env("rxvt-unicode-256color"), false, false},
        {"tmux", inTmux(env("tmux-256color")), false, false},
        {"the Linux console", env("linux"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TerminalProfile profile = profileFor(c.environment);
        EXPECT_EQ(profile.synchronizedOutput, c.synchronized);
        EXPECT_EQ(profile.alternateScroll, c.alternateScroll);
    }
}

TEST_F(ProcessEnvironment, ReadAsTheProgramReadsIt) {
    using enum ColorMode;
    // escWait stands last and has a default, so only the ESCDELAY row needs to give a sixth value;
    // the others still check for 25 ms.
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, const char*>> variables;
        ColorMode colours;
        const char* erases;
        bool unicode;
        milliseconds escWait{25};
    };
    // A row without LC_ALL, LC_CTYPE or LANG expects no Unicode, because clear() has removed all
    // three. Between them the rows try each of the three variables and both spellings, "UTF-8" and
    // "utf8". The rows that set XTERM_VERSION beside another terminal's variable all lose REP
    // compared with the first row.
    const Case cases[] = {
        {"xterm itself", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}, {"LANG", "C.UTF-8"}}, Ansi16,
         "ED EL ECH REP", true},
        {"xterm's name borrowed", {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}}, Ansi16, kEraseAndEch, true},
        {"XTERM_VERSION inherited by rxvt",
         {{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"COLORTERM", "rxvt-xpm"}}, Indexed256,
         kEraseAndEch, false},
        {"XTERM_VERSION beside KONSOLE_VERSION",
         {{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"KONSOLE_VERSION", "221203"}}, Indexed256,
         kEraseAndEch, false},
        {"XTERM_VERSION beside KITTY_WINDOW_ID", {{"TERM", "xterm"}, {"XTERM_VERSION", "x"}, {"KITTY_WINDOW_ID", "1"}},
         Ansi16, kEraseAndEch, false},
        {"XTERM_VERSION beside VTE_VERSION", {{"TERM", "xterm"}, {"XTERM_VERSION", "x"}, {"VTE_VERSION", "7006"}},
         Ansi16, kEraseAndEch, false},
        {"XTERM_VERSION beside WT_SESSION", {{"TERM", "xterm"}, {"XTERM_VERSION", "x"}, {"WT_SESSION", "a-b"}},
         Ansi16, kEraseAndEch, false},
        {"XTERM_VERSION beside MLTERM", {{"TERM", "xterm"}, {"XTERM_VERSION", "x"}, {"MLTERM", "3.9.3"}}, Ansi16,
         kEraseAndEch, false},
        {"truecolor inside tmux", {{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}, {"COLORTERM", "truecolor"}},
         TrueColor, "ED EL ECH REP", false},
        {"GNU screen", {{"TERM", "screen"}, {"STY", "1.pts-0.h"}, {"LC_ALL", "en_US.UTF-8"}}, Ansi16, kNone, true},
        {"NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", "1"}, {"LC_CTYPE", "de_DE.utf8"}}, Monochrome, "ED EL ECH",
         true},
        {"ASCII asked for", {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}, {"QUORL_SWITCHES_GLYPHS", "ascii"}}, Ansi16,
         kEraseAndEch, false},
        {"ESCDELAY", {{"TERM", "xterm"}, {"ESCDELAY", "40"}}, Ansi16, kEraseAndEch, false, milliseconds(40)},
        {"Terminal.app", {{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "Apple_Terminal"}, {"LANG", "en_GB.UTF-8"}},
         Indexed256, kEraseOnly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to run before each case. Without it the XTERM_VERSION of the first row would still
        // be set in the second, which expects REP to be gone because that variable is missing.
        clear();
        for (const auto& [name, value] : c.variables) ::setenv(name, value, 1);
        // The environment is read only after the variables are in place, and anew for each case;
        // an Environment taken before the loop would know none of them.
        const TerminalProfile profile = profileFor(Environment::current());
        EXPECT_EQ(profile.colorMode, c.colours);
        EXPECT_EQ(erasesOf(profile), c.erases);
        EXPECT_EQ(profile.unicode, c.unicode);
        EXPECT_EQ(profile.keys.escWait, c.escWait);
    }
}

}  // namespace
}  // namespace quorl
