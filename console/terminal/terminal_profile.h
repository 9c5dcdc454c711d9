// What the terminal can do, decided once from the environment: how to send
// colours and glyphs, whether the display counts as a monochrome adapter,
// which erase and repeat sequences it is known to obey, and how keys are
// timed and decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_decoder.h"

namespace quorl {

enum class ColorMode { Monochrome, Ansi16, Indexed256, TrueColor };

struct TerminalProfile {
    // The family of terminals the features were chosen for, as a phrase
    // ("xterm itself, or anything inside tmux"); empty when TERM names none.
    std::string_view family;
    ColorMode colorMode = ColorMode::Ansi16;
    // Stands in for the BIOS equipment byte: a display without colour.
    bool monochromeAdapter = false;
    bool unicode = true;
    // Box, block and arrow glyphs may be drawn two cells wide (East Asian
    // Ambiguous width): the terminal is asked where one leaves the cursor.
    // Off where the glyphs are ASCII or the user has said which to draw.
    bool checkGlyphWidth = false;
    // The terminal is known by its own marker to answer that question
    // within a few tens of milliseconds (VTE takes 20 to 50): the first
    // frame goes out at once without the glyphs that may be wide, and they
    // follow as the answer says. Where it answers at once (xterm itself and
    // mlterm, about 2), the first frame waits for the answer instead and
    // goes out once, whole, which costs fewer bytes.
    bool answersSoon = false;
    bool answersAtOnce = false;
    // The Linux console itself: no alternate screen, bright backgrounds
    // unavailable, bell pitch and length settable.
    bool linuxConsole = false;
    bool brightBackgrounds = true;
    // Leaving the alternate screen is known to give the user's screen back.
    // GNU screen ignores it unless the user turns altscreen on, and an
    // unknown terminal may lack it: there the screen is cleared first.
    bool restoresScreen = false;
    // Erasing the screen (ED) and the rest of a line (EL) fills the cells
    // with the current background colour ("back colour erase"); erasing
    // characters (ECH) does too; REP repeats the ASCII character just
    // written. Only terminals known to do so get them.
    bool eraseInColour = false;
    bool eraseCharacters = false;
    bool repeatCharacter = false;
    // Clicks are reported (SGR form, no motion): the terminal is known to
    // send them, and the user has not turned them off.
    bool mouseReports = false;
    // Large frames are bracketed by synchronized output (?2026), which the
    // terminal is known to implement; a terminal that does not may complain
    // of every bracket on its own standard error (st does).
    bool synchronizedOutput = false;
    // On the alternate screen the terminal sends the wheel as arrow keys
    // (alternate scroll, on by default) and obeys ?1007l: it is turned off
    // while the program runs and on again at every way out.
    bool alternateScroll = false;
    KeyDecoder::Options keys{};
};

// The variables the profile is decided from; unset ones are empty.
struct Environment {
    std::optional<std::string> term;
    std::optional<std::string> noColor;
    std::optional<std::string> colorTerm;
    std::optional<std::string> escDelay;
    std::optional<std::string> tmux;
    std::optional<std::string> sty;
    // Set by xterm itself, never by the many terminals that borrow its name;
    // but inherited by any terminal started from an xterm's shell.
    std::optional<std::string> xtermVersion;
    // TERM_PROGRAM: macOS's terminals name themselves there (Apple_Terminal,
    // iTerm.app), as they all answer to xterm's TERM names.
    std::optional<std::string> termProgram;
    // The variables set among those other emulators set of their own
    // (VTE_VERSION, KONSOLE_VERSION, KITTY_WINDOW_ID, WT_SESSION, MLTERM):
    // beside XTERM_VERSION they show it was inherited.
    std::vector<std::string> otherTerminalMarkers;
    // QUORL_SWITCHES_GLYPHS: "ascii" or "unicode" forces the glyphs drawn.
    std::optional<std::string> glyphs;
    // QUORL_SWITCHES_MOUSE: "off" leaves the mouse to the terminal's own
    // text selection; "on" asks for clicks where TERM is not known to send them.
    std::optional<std::string> mouse;
    // The path of the terminal device the program draws on, where the host
    // has one to tell (filled in by the POSIX terminal, not by current()):
    // FreeBSD's console, /dev/ttyv*, answers to TERM=xterm.
    std::string terminalDevice;
    bool utf8Locale = true;

    // Reads the process environment; the locale is judged by its name in
    // LC_ALL, LC_CTYPE or LANG, so no locale data is loaded.
    static Environment current();
};

TerminalProfile profileFor(const Environment& environment);

// True when TERM is unset, empty or "dumb": no full-screen program can run.
bool isUnusableTerminal(const Environment& environment);

}  // namespace quorl
