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

// Features a terminal family is known to have, as bits of a set.
enum Feature : unsigned {
    kEraseInColour = 1u << 0,    // ED and EL fill with the current background (bce)
    kEraseCharacters = 1u << 1,  // ECH does too
    kRepeatCharacter = 1u << 2,  // REP repeats the ASCII character just written
    kRestoresScreen = 1u << 3,   // leaving the alternate screen gives the user's screen back
    kMouseReports = 1u << 4,     // clicks reported in the SGR form when asked
    kSynchronizedOutput = 1u << 5,  // ?2026 holds the drawing until the frame is whole
    kAlternateScroll = 1u << 6,     // the wheel is arrow keys on the alternate screen until ?1007l
};
using Features = unsigned;
constexpr Features kNoFeatures = 0;
// What the xterm family and the terminals that follow it closely all do.
constexpr Features kCommonFeatures =
    kEraseInColour | kEraseCharacters | kRepeatCharacter | kRestoresScreen | kMouseReports;
constexpr Features kXtermNameBorrowed = kEraseInColour | kEraseCharacters | kRestoresScreen | kMouseReports;

// Where the program finds itself, beside TERM.
struct Surroundings {
    const Environment& environment;
    bool inTmux = false;    // TMUX set
    bool inScreen = false;  // STY set
    bool xtermItself = false;
};

// A family of terminals: the TERM names it answers to (separated by
// spaces; a trailing '*' matches any ending), when the row applies beyond
// the name, and what the family is known to do.
struct TerminalFamily {
    std::string_view family;
    std::string_view terms;
    bool (*applies)(const Surroundings&);
    Features features;
};

bool always(const Surroundings&) { return true; }

// The terminal's own variable is the only one set, and XTERM_VERSION is
// not: one terminal started from another's shell inherits its variable.
bool onlyMarker(const Surroundings& s, std::string_view marker) {
    const std::vector<std::string>& markers = s.environment.otherTerminalMarkers;
    return markers.size() == 1 && markers.front() == marker && !isSet(s.environment.xtermVersion);
}

constexpr std::string_view kMultiplexerNames = "tmux tmux-* screen screen-* screen.*";
constexpr std::string_view kXtermNames = "xterm xterm-new xterm-16color xterm-88color xterm-256color xterm-direct";

// The first row whose names and condition match gives the features; a TERM
// that none names has none. A name of tmux's or screen's is tmux only when
// TMUX is set (and, for a screen name, STY is not: then either may be the one
// drawing). GNU screen erases in the default colours, and any other TERM seen
// inside it (STY set) may be a borrowed name, so there nothing is assumed.
// The xterm entries' terminfo claims bce, ech and rep; rxvt's claims bce,
// rxvt-unicode's ech as well, the Linux console's bce and ech. tmux fills ED,
// EL and ECH with the current background although its terminfo entries do
// not claim bce; st, kitty, alacritty and mlterm, by their own names, draw all
// three and REP. Terminals that borrow xterm's name (VTE, Konsole, PuTTY,
// iTerm2) erase in colour too but do not all know REP, and one that ignores
// it draws nothing and leaves the cursor behind; so REP only for xterm
// itself, or inside tmux, where it is tmux that draws. Clicks are asked for
// wherever the xterm family's names, tmux's, st's, kitty's, alacritty's,
// mlterm's or rxvt-unicode's are known to mean that terminal, and in iTerm2,
// which documents the SGR form; not in Terminal.app, whose reports are not
// settled (a report in the legacy form would be read and ignored, but its
// text selection would be lost for nothing), nor in GNU screen, which holds
// back a lone ESC until the next key while clicks are reported, so that Esc
// would end nothing. Synchronized output only where the terminal implements
// it: not xterm, VTE, rxvt-unicode, st or mlterm, nor tmux before 3.7 or
// Konsole before 26.04, which cannot be told from later ones.
constexpr TerminalFamily kTerminalFamilies[] = {
    // FreeBSD's vt(4) console calls itself xterm but ignores the alternate
    // screen, so the exit must clear the screen itself. Told by its device,
    // whatever TERM says.
    {.family = "FreeBSD's vt(4) console",
     .terms = "*",
     .applies = [](const Surroundings& s) { return s.environment.terminalDevice.starts_with("/dev/ttyv"); },
     .features = kNoFeatures},
    {.family = "tmux",
     .terms = "tmux tmux-*",
     .applies = [](const Surroundings& s) { return s.inTmux; },
     .features = kCommonFeatures},
    {.family = "tmux under a screen name",
     .terms = "screen screen-* screen.*",
     .applies = [](const Surroundings& s) { return s.inTmux && !s.inScreen; },
     .features = kCommonFeatures},
    {.family = "GNU screen, or a multiplexer's name outside it",
     .terms = kMultiplexerNames,
     .applies = always,
     .features = kNoFeatures},
    {.family = "any name inside GNU screen",
     .terms = "*",
     .applies = [](const Surroundings& s) { return s.inScreen; },
     .features = kNoFeatures},
    {.family = "xterm itself, or anything inside tmux",
     .terms = kXtermNames,
     .applies = [](const Surroundings& s) { return s.xtermItself || s.inTmux; },
     .features = kCommonFeatures},
    // macOS's own terminal. Its terminfo entry (nsterm, alias Apple_Terminal)
    // claims bce and the alternate screen but neither ech nor rep, and
    // whether it obeys them is not settled: neither is sent.
    {.family = "Terminal.app",
     .terms = "xterm xterm-new xterm-16color xterm-256color nsterm nsterm-*",
     .applies = [](const Surroundings& s) { return s.environment.termProgram == "Apple_Terminal"; },
     .features = kEraseInColour | kRestoresScreen},
    {.family = "iTerm2",
     .terms = kXtermNames,
     .applies = [](const Surroundings& s) { return s.environment.termProgram == "iTerm.app"; },
     .features = kEraseInColour | kEraseCharacters | kRestoresScreen | kMouseReports},
    // VTE (GNOME Terminal, xfce4-terminal, Tilix, Terminator) and Konsole,
    // by their own variables: the wheel is arrow keys on the alternate
    // screen by default, and both obey ?1007. Neither implements ?2026
    // (Konsole only from 26.04, which its version would have to tell).
    {.family = "VTE",
     .terms = kXtermNames,
     .applies = [](const Surroundings& s) { return onlyMarker(s, "VTE_VERSION"); },
     .features = kXtermNameBorrowed | kAlternateScroll},
    {.family = "Konsole",
     .terms = kXtermNames,
     .applies = [](const Surroundings& s) { return onlyMarker(s, "KONSOLE_VERSION"); },
     .features = kXtermNameBorrowed | kAlternateScroll},
    {.family = "terminals that borrow xterm's name",
     .terms = kXtermNames,
     .applies = always,
     .features = kXtermNameBorrowed},
    // st knows neither ?2026 (it prints a complaint for each) nor ?1007 (its
    // wheel sends ^Y and ^E); mlterm's alternate scroll is fixed on.
    {.family = "st and mlterm",
     .terms = "st st-256color mlterm mlterm-256color",
     .applies = always,
     .features = kCommonFeatures},
    // kitty has ?2026 but no ?1007 (it logs the mode as unsupported).
    {.family = "kitty", .terms = "xterm-kitty", .applies = always, .features = kCommonFeatures | kSynchronizedOutput},
    // alacritty has both (?2026 from 0.13; before it reads the mode past
    // without a word).
    {.family = "alacritty",
     .terms = "alacritty",
     .applies = always,
     .features = kCommonFeatures | kSynchronizedOutput | kAlternateScroll},
    {.family = "the Linux console", .terms = "linux", .applies = always, .features = kEraseInColour | kEraseCharacters},
    {.family = "rxvt-unicode",
     .terms = "rxvt-unicode*",
     .applies = always,
     .features = kEraseInColour | kEraseCharacters | kRestoresScreen | kMouseReports},
    {.family = "rxvt", .terms = "rxvt rxvt-*", .applies = always, .features = kEraseInColour | kRestoresScreen},
};

bool namesMatch(std::string_view names, std::string_view term) {
    while (!names.empty()) {
        const std::size_t space = names.find(' ');
        const std::string_view name = names.substr(0, space);
        names = space == std::string_view::npos ? std::string_view{} : names.substr(space + 1);
        const bool matches = name.ends_with('*') ? term.starts_with(name.substr(0, name.size() - 1)) : term == name;
        if (matches) return true;
    }
    return false;
}

const TerminalFamily* familyOf(std::string_view term, const Surroundings& surroundings) {
    for (const TerminalFamily& row : kTerminalFamilies) {
        if (namesMatch(row.terms, term) && row.applies(surroundings)) return &row;
    }
    return nullptr;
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
    environment.termProgram = variable("TERM_PROGRAM");
    for (const char* name : {"VTE_VERSION", "KONSOLE_VERSION", "KITTY_WINDOW_ID", "WT_SESSION", "MLTERM"}) {
        if (isSet(variable(name))) environment.otherTerminalMarkers.emplace_back(name);
    }
    environment.glyphs = variable("QUORL_SWITCHES_GLYPHS");
    environment.mouse = variable("QUORL_SWITCHES_MOUSE");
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
    // The code set follows the '.', before any '@modifier'; a name that is
    // a code set alone is one too (a Mac's LC_CTYPE=UTF-8, which ssh
    // forwards to hosts that have no locale of that name).
    std::string_view codeset = std::string_view(locale).substr(0, locale.find('@'));
    if (const std::size_t dot = codeset.find('.'); dot != std::string_view::npos) codeset.remove_prefix(dot + 1);
    environment.utf8Locale = codeset == "utf-8" || codeset == "utf8";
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
    const bool mltermItself = environment.otherTerminalMarkers == std::vector<std::string>{"MLTERM"} &&
                              !isSet(environment.xtermVersion);
    profile.answersAtOnce = profile.answersSoon && (isXtermItself(environment) || mltermItself);
    const TerminalFamily* family = familyOf(term, {.environment = environment,
                                                   .inTmux = isSet(environment.tmux),
                                                   .inScreen = isSet(environment.sty),
                                                   .xtermItself = isXtermItself(environment)});
    const Features features = family != nullptr ? family->features : kNoFeatures;
    if (family != nullptr) profile.family = family->family;
    profile.eraseInColour = (features & kEraseInColour) != 0;
    profile.eraseCharacters = (features & kEraseCharacters) != 0;
    profile.repeatCharacter = (features & kRepeatCharacter) != 0;
    profile.restoresScreen = (features & kRestoresScreen) != 0;
    const std::string mouse = environment.mouse.value_or("");
    profile.mouseReports = mouse == "on" || (mouse != "off" && (features & kMouseReports) != 0);
    profile.synchronizedOutput = (features & kSynchronizedOutput) != 0;
    profile.alternateScroll = (features & kAlternateScroll) != 0;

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
    } else if (term.starts_with("st") && !isSet(environment.tmux) && !isSet(environment.sty)) {
        // st's own keys; a multiplexer inside it sends its own.
        profile.keys.flavour = KeyFlavour::St;
    }
    return profile;
}

}  // namespace quorl
