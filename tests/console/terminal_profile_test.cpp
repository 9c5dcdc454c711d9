// What the environment makes of the terminal: colour mode, monochrome
// adapter, glyphs, the Linux console, Esc wait and key flavour.
#include <gtest/gtest.h>

#include "terminal_profile.h"

namespace quorl {
namespace {

struct ProfileCase {
    const char* label;
    Environment environment;
    ColorMode colours;
    bool monochrome;
    bool linuxConsole;
};

Environment env(const char* term) {
    Environment e;
    if (term != nullptr) e.term = term;
    return e;
}

Environment with(Environment e, std::optional<std::string> Environment::*field, const char* value) {
    e.*field = value;
    return e;
}

TEST(TerminalProfile, ColourModeAndMonochromeAdapter) {
    const ProfileCase cases[] = {
        {"xterm", env("xterm"), ColorMode::Ansi16, false, false},
        {"xterm-256color", env("xterm-256color"), ColorMode::Indexed256, false, false},
        {"tmux-256color", env("tmux-256color"), ColorMode::Indexed256, false, false},
        {"truecolor", with(env("xterm-256color"), &Environment::colorTerm, "truecolor"), ColorMode::TrueColor, false, false},
        {"24bit", with(env("xterm"), &Environment::colorTerm, "24bit"), ColorMode::TrueColor, false, false},
        {"NO_COLOR", with(env("xterm-256color"), &Environment::noColor, "1"), ColorMode::Monochrome, true, false},
        {"empty NO_COLOR counts as unset", with(env("xterm"), &Environment::noColor, ""), ColorMode::Ansi16, false, false},
        {"vt100", env("vt100"), ColorMode::Monochrome, true, false},
        {"vt220", env("vt220"), ColorMode::Monochrome, true, false},
        {"xterm-mono", env("xterm-mono"), ColorMode::Monochrome, true, false},
        {"a -m variant", env("wy50-m"), ColorMode::Monochrome, true, false},
        {"vte is not a VT", env("vte-256color"), ColorMode::Indexed256, false, false},
        {"linux", env("linux"), ColorMode::Ansi16, false, true},
        {"linux inside tmux", with(env("linux"), &Environment::tmux, "/tmp/tmux-0/default,1,0"), ColorMode::Ansi16, false, false},
        {"linux inside screen", with(env("linux"), &Environment::sty, "123.pts-0"), ColorMode::Ansi16, false, false},
        {"linux ignores COLORTERM", with(env("linux"), &Environment::colorTerm, "truecolor"), ColorMode::Ansi16, false, true},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TerminalProfile profile = profileFor(c.environment);
        EXPECT_EQ(profile.colorMode, c.colours);
        EXPECT_EQ(profile.monochromeAdapter, c.monochrome);
        EXPECT_EQ(profile.linuxConsole, c.linuxConsole);
    }
    EXPECT_FALSE(profileFor(env("linux")).brightBackgrounds);
    EXPECT_TRUE(profileFor(env("xterm")).brightBackgrounds);
}

TEST(TerminalProfile, UnusableTerminals) {
    EXPECT_TRUE(isUnusableTerminal(env(nullptr)));
    EXPECT_TRUE(isUnusableTerminal(env("")));
    EXPECT_TRUE(isUnusableTerminal(env("dumb")));
    EXPECT_FALSE(isUnusableTerminal(env("xterm")));
}

TEST(TerminalProfile, EscDelayLocaleAndKeyFlavour) {
    using std::chrono::milliseconds;
    EXPECT_EQ(profileFor(env("xterm")).keys.escWait, milliseconds(25));
    EXPECT_EQ(profileFor(with(env("xterm"), &Environment::escDelay, "10")).keys.escWait, milliseconds(10));
    EXPECT_EQ(profileFor(with(env("xterm"), &Environment::escDelay, "junk")).keys.escWait, milliseconds(25));
    EXPECT_EQ(profileFor(with(env("xterm"), &Environment::escDelay, "-3")).keys.escWait, milliseconds(25));

    Environment latin = env("xterm");
    latin.utf8Locale = false;
    EXPECT_FALSE(profileFor(latin).unicode);
    EXPECT_TRUE(profileFor(env("xterm")).unicode);

    EXPECT_EQ(profileFor(env("xterm")).keys.flavour, KeyFlavour::Common);
    EXPECT_EQ(profileFor(env("cons25")).keys.flavour, KeyFlavour::Sco);
    EXPECT_EQ(profileFor(env("xterm-sco")).keys.flavour, KeyFlavour::Sco);
    EXPECT_EQ(profileFor(env("putty-vt100")).keys.flavour, KeyFlavour::PuttyVt100);
}

}  // namespace
}  // namespace quorl
