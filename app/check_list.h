// What --check asks of the person at the display, and what each answer is
// held to: every key the program reads, by the names the README gives
// them, a click on a switch's knob, and the questions only an eye can
// answer. Free of any platform: each front end shows the prompts and hands
// back what came; the judging and the wording are the same everywhere.
#pragma once

#include <string>
#include <vector>

#include "key.h"

namespace quorl {

struct CheckPrompt {
    enum class Kind {
        Key,        // press one key
        Click,      // click the knob of a switch
        Question,   // y or n, asked on the program's screen
        AfterExit,  // y or n, asked once the display is given back
    };

    Kind kind = Kind::Key;
    // How the report names it: "Up", "Click on switch 4", "Box lines".
    std::string label;
    // The line shown ("Press Up", "Do the box lines join? [y/n]"); for a
    // click it is made when its turn comes, from where the knob is then.
    std::string text;
    Key expected{};        // Key
    int switchNumber = 0;  // Click: 1..8
};

// What the display can show, which decides the questions worth asking.
struct CheckDisplay {
    // What the exit leaves: the screen that was there before, a cleared
    // screen (a display with no second screen), or either (the screen is
    // cleared before leaving a second screen that may not be there); on
    // the web page, a blank screen with the way to start again.
    enum class AfterExit { ScreenBack, Cleared, BackOrCleared, PageEnded };

    bool colour = true;     // not a monochrome display; the run sets it from the device
    bool boxGlyphs = true;  // the box lines are drawn, not ASCII stand-ins
    bool clicks = true;     // clicks are asked for
    AfterExit afterExit = AfterExit::ScreenBack;
};

// In the order asked: the keys (Esc last of them, after the click and the
// questions, since it ends the program's screen), then what only the
// screen left behind can show.
std::vector<CheckPrompt> checkPrompts(const CheckDisplay& display);

// Where the knob of `switchNumber` stands for `address`, on the 80x25
// screen (1-based): the upper knob row for a 0 bit, the lower for a 1.
struct ScreenCell {
    int row = 0;
    int column = 0;
};
ScreenCell knobCell(int switchNumber, int address);

// "Click the knob of switch 4 at row 11, column 38": the display's row and
// column, as the person sees them.
std::string clickText(int switchNumber, ScreenCell displayCell);

// The 16 cells of colour a question asks about: a row the check draws.
inline constexpr int kColourRow = 22;
inline constexpr int kColourColumn = 25;  // two cells per colour, 0 to 15
// The row the prompts are shown on.
inline constexpr int kPromptRow = 17;

// What came for one prompt.
struct CheckAnswer {
    // The bytes (or key records) that came, as the report shows them.
    std::string came;
    // What the program made of them, in the order they came.
    std::vector<Key> keys;
    bool timedOut = false;  // nothing came within the bound
    bool closed = false;    // the display went away first
};

struct CheckResult {
    std::string label;
    bool asExpected = false;
    // "as expected (came \x1b[A: Up)", or what came instead.
    std::string detail;
};

CheckResult judgeAnswer(const CheckPrompt& prompt, const CheckAnswer& answer, int boundSeconds);

// A check that could not be made, and why ("the display went away before").
CheckResult notReached(const CheckPrompt& prompt, const std::string& why);

// A key as the report names it: "Up", "'x'", "Ctrl+C", "scan code 141",
// "a press at row 11, column 38".
std::string keyName(const Key& key);

}  // namespace quorl
