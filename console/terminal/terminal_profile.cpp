#include "terminal_profile.h"

#include <cstdlib>
#include <string_view>

namespace quorl {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isSet(const std::optional<std::string>& value) { return value && !value->empty(); }

// DEC's VT terminals and the "-mono" / "-m" terminfo variants show no colour.
bool namesTerminalWithoutColour(std::string_view term) {
    const bool decTerminal = term.size() > 2 && term.starts_with("vt") && term[2] >= '0' && term[2] <= '9';
    return decTerminal || endsWith(term, "-mono") || endsWith(term, "-m");
}

struct EraseAndRepeat {
    bool erase = false;       // ED and EL in the current background
    bool characters = false;  // ECH in the current background
    bool repeat = false;      // REP
    bool alternateScreen = false;  // leaving it gives the user's screen back
};

// What the terminal named by TERM is known to do. A name of tmux's or
// screen's is tmux only when TMUX is set (and, for a screen name, STY is
// not: then either may be the one drawing). GNU screen erases in the default
// colours, and any other TERM seen inside it (STY set) may be a borrowed
// name, so there nothing is assumed. These are the xterm entries whose terminfo
// claims bce, ech and rep; rxvt's claims bce, rxvt-unicode's ech as well,
// the Linux console's bce and ech. tmux fills ED, EL and ECH with the
// current background although its terminfo entries do not claim bce; st,
// kitty, alacritty and mlterm, by their own names, draw all three and REP.
// Terminals that borrow xterm's name (VTE, Konsole, PuTTY, iTerm2) erase in
// colour too but do not all know REP, and one that ignores it draws nothing
// and leaves the cursor behind; so REP only for xterm itself, which says so
// in XTERM_VERSION where no other terminal's own marker shows the variable
// inherited, or inside tmux.
EraseAndRepeat eraseAndRepeatOf(std::string_view term, bool inTmux, bool inScreen, bool realXterm) {
    const bool multiplexerName =
        term == "tmux" || term.starts_with("tmux-") || term == "screen" || term.starts_with("screen-") ||
        term.starts_with("screen.");
    if (multiplexerName) {
        const bool tmux = inTmux && (term.starts_with("tmux") || !inScreen);
        return tmux ? EraseAndRepeat{true, true, true, true} : EraseAndRepeat{};
    }
    if (inScreen) return {};
    constexpr std::string_view kXtermEntries[] = {"xterm",        "xterm-new",     "xterm-16color",
                                                  "xterm-88color", "xterm-256color", "xterm-direct"};
    for (const std::string_view entry : kXtermEntries) {
        // Inside tmux it is tmux that draws, and tmux knows REP.
        if (term == entry) return {true, true, realXterm || inTmux, true};
    }
    constexpr std::string_view kOwnNames[] = {"st", "st-256color", "xterm-kitty", "alacritty", "mlterm",
                                              "mlterm-256color"};
    for (const std::string_view name : kOwnNames) {
        if (term == name) return {true, true, true, true};
    }
    if (term == "linux") return {true, true, false, false};
    if (term.starts_with("rxvt-unicode")) return {true, true, false, true};
    if (term == "rxvt" || term.starts_with("rxvt-")) return {true, false, false, true};
    return {};
}

// XTERM_VERSION proves xterm only where nothing shows another terminal
// drawing: rxvt sets COLORTERM to rxvt-something, others their own markers.
bool isXtermItself(const Environment& environment) {
    return isSet(environment.xtermVersion) && environment.otherTerminalMarkers.empty() &&
           !environment.colorTerm.value_or("").starts_with("rxvt");
}

}  // namespace

Environment Environment::current() {
    Environment environment;
    environment.term = variable("TERM");
    environment.noColor = variable("NO_COLOR");
    environment.colorTerm = variable("COLORTERM");
    environment.escDelay = variable("ESCDELAY");
    environment.tmux = variable("TMUX");
    environment.sty = variable("STY");
    environment.xtermVersion = variable("XTERM_VERSION");
    for (const char* name : {"VTE_VERSION", "KONSOLE_VERSION", "KITTY_WINDOW_ID", "WT_SESSION", "MLTERM"}) {
        if (isSet(variable(name))) environment.otherTerminalMarkers.emplace_back(name);
    }
    environment.glyphs = variable("QUORL_SWITCHES_GLYPHS");
    // The first of LC_ALL, LC_CTYPE and LANG that is set names the locale;
    // its codeset says UTF-8 or not, without loading any locale data.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    for (char& c : locale) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    environment.utf8Locale = locale.find(".utf-8") != std::string::npos || locale.find(".utf8") != std::string::npos;
    return environment;
}

bool isUnusableTerminal(const Environment& environment) {
    return !isSet(environment.term) || *environment.term == "dumb";
}

TerminalProfile profileFor(const Environment& environment) {
    TerminalProfile profile;
    const std::string term = environment.term.value_or("");

    profile.monochromeAdapter = isSet(environment.noColor) || namesTerminalWithoutColour(term);
    const std::string colorTerm = environment.colorTerm.value_or("");
    if (profile.monochromeAdapter) {
        profile.colorMode = ColorMode::Monochrome;
    } else if (term == "linux") {
        profile.colorMode = ColorMode::Ansi16;
    } else if (colorTerm == "truecolor" || colorTerm == "24bit") {
        profile.colorMode = ColorMode::TrueColor;
    } else if (term.find("256color") != std::string::npos) {
        profile.colorMode = ColorMode::Indexed256;
    } else {
        profile.colorMode = ColorMode::Ansi16;
    }

    const std::string glyphs = environment.glyphs.value_or("");
    profile.unicode = glyphs == "unicode" || (glyphs != "ascii" && environment.utf8Locale);
    profile.brightBackgrounds = term != "linux";
    profile.linuxConsole = term == "linux" && !isSet(environment.tmux) && !isSet(environment.sty);
    // The Linux console draws every glyph of its font one cell wide.
    profile.checkGlyphWidth = profile.unicode && glyphs != "unicode" && !profile.linuxConsole;
    profile.answersSoon =
        profile.checkGlyphWidth && (isSet(environment.xtermVersion) || !environment.otherTerminalMarkers.empty());
    const EraseAndRepeat erase = eraseAndRepeatOf(term, isSet(environment.tmux), isSet(environment.sty), isXtermItself(environment));
    profile.eraseInColour = erase.erase;
    profile.eraseCharacters = erase.characters;
    profile.repeatCharacter = erase.repeat;
    profile.restoresScreen = erase.alternateScreen;

    if (isSet(environment.escDelay)) {
        char* end = nullptr;
        const long milliseconds = std::strtol(environment.escDelay->c_str(), &end, 10);
        if (end != nullptr && *end == '\0' && milliseconds >= 0 && milliseconds <= 10000) {
            profile.keys.escWait = std::chrono::milliseconds(milliseconds);
        }
    }
    if (endsWith(term, "-sco") || term == "cons25") {
        profile.keys.flavour = KeyFlavour::Sco;
    } else if (term == "putty-vt100") {
        profile.keys.flavour = KeyFlavour::PuttyVt100;
    }
    return profile;
}

}  // namespace quorl
