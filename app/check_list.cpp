/*
 * Makes the list of prompts a check goes through and judges what came for each, with no state kept
 * between calls. checkPrompts builds the prompts from what the display can show; for a click, the
 * caller finds the knob with knobCell and words the line with clickText when the prompt's turn
 * comes. judgeAnswer holds the keys that came to the prompt and names them through keyName;
 * notReached stands in for it when a prompt was not asked.
 */
#include "check_list.h"

#include <iterator>

#include "pc_keyboard.h"
#include "screen_layout.h"
#include "switch_flip.h"

namespace quorl {
namespace {

constexpr std::uint8_t kEsc = 27;
// The switch the click asks for: bit 3, whose flip takes the jump keys too.
constexpr int kClickedSwitch = 4;

struct NamedKey {
    const char* name;
    Key key;
};

// The keys the program reads, by the README's names, in the order asked.
constexpr NamedKey kProgramKeys[] = {
    {"Up", Key::extended(pc::Up)},     {"Down", Key::extended(pc::Down)}, {"Left", Key::extended(pc::Left)},
    {"Right", Key::extended(pc::Right)}, {"PgUp", Key::extended(pc::PgUp)}, {"PgDn", Key::extended(pc::PgDn)},
    {"Ins", Key::extended(pc::Ins)},   {"Del", Key::extended(pc::Del)},   {"Home", Key::extended(pc::Home)},
    {"F1", Key::extended(pc::F1)},     {"+", Key::ordinary('+')},
};

// Wider than the keys asked for, so that a wrong key such as End or F2 is named in the report too.
// keyName compares whole keys and takes the first match.
constexpr NamedKey kExtendedNames[] = {
    {"Up", Key::extended(pc::Up)},         {"Down", Key::extended(pc::Down)},
    {"Left", Key::extended(pc::Left)},     {"Right", Key::extended(pc::Right)},
    {"PgUp", Key::extended(pc::PgUp)},     {"PgDn", Key::extended(pc::PgDn)},
    {"Ins", Key::extended(pc::Ins)},       {"Del", Key::extended(pc::Del)},
    {"Home", Key::extended(pc::Home)},     {"End", Key::extended(pc::End)},
    {"F1", Key::extended(pc::F1)},         {"F2", Key::extended(pc::F2)},
    {"F3", Key::extended(pc::F3)},         {"F4", Key::extended(pc::F4)},
    {"F5", Key::extended(pc::F5)},         {"F6", Key::extended(pc::F6)},
    {"F7", Key::extended(pc::F7)},         {"F8", Key::extended(pc::F8)},
    {"F9", Key::extended(pc::F9)},         {"F10", Key::extended(pc::F10)},
    {"F11", Key::extended(pc::F11)},       {"F12", Key::extended(pc::F12)},
    {"Shift+Tab", Key::extended(pc::ShiftTab)}, {"the keypad's centre", Key::extended(pc::Centre)},
    {"an unknown key", Key::unknown()},
};

CheckPrompt keyPrompt(const char* name, Key key) {
    return {CheckPrompt::Kind::Key, name, std::string("Press ") + name, key, 0};
}

// The expected key stays at its default: judgeAnswer takes y or n for these kinds and does not
// look at it.
CheckPrompt question(CheckPrompt::Kind kind, const char* label, const char* text) {
    return {kind, label, std::string(text) + " [y/n]", Key{}, 0};
}

std::string keyList(const std::vector<Key>& keys) {
    std::string out;
    for (const Key& key : keys) {
        if (!out.empty()) out += ", ";
        out += keyName(key);
    }
    return out;
}

// The kind is tested before the code, since an extended key's code is a scan code and may equal a
// letter's number ('y' is 121).
bool isYes(const Key& key) { return !key.isExtended() && !key.isPointer() && (key.code == 'y' || key.code == 'Y'); }
bool isNo(const Key& key) { return !key.isExtended() && !key.isPointer() && (key.code == 'n' || key.code == 'N'); }

}  // namespace

// With everything in `display` on, this gives 17 prompts: 11 keys, the click, 3 questions, Esc and
// the question after it. With everything off, 13 are left.
std::vector<CheckPrompt> checkPrompts(const CheckDisplay& display) {
    std::vector<CheckPrompt> prompts;
    for (const NamedKey& key : kProgramKeys) prompts.push_back(keyPrompt(key.name, key.key));
    if (display.clicks) {
        prompts.push_back({CheckPrompt::Kind::Click, "Click on switch " + std::to_string(kClickedSwitch), "",
                           Key{}, kClickedSwitch});
    }
    if (display.boxGlyphs) {
        prompts.push_back(question(CheckPrompt::Kind::Question, "Box lines",
                                   "Do the box lines of the panel join, with no gaps?"));
    }
    if (display.colour) {
        prompts.push_back(question(CheckPrompt::Kind::Question, "16 colours",
                                   "Does the row below show 16 different colours?"));
        // Cells erased in the terminal's default colour show black here.
        prompts.push_back(question(CheckPrompt::Kind::Question, "Blue rows",
                                   "Are the title's row and the readout's row blue all the way across?"));
    }
    // The run leaves the program's screen after this prompt, whatever key came, so a prompt that
    // needs that screen must be added above it.
    prompts.push_back(keyPrompt("Esc", Key::ordinary(kEsc)));
    // The wording for ScreenBack, which has no branch below; a new AfterExit value without a
    // branch would get it too.
    const char* afterExit = "Is your screen back as it was before the check?";
    if (display.afterExit == CheckDisplay::AfterExit::Cleared) {
        afterExit = "Is the screen cleared, the cursor at its top?";
    } else if (display.afterExit == CheckDisplay::AfterExit::BackOrCleared) {
        afterExit = "Is your screen back as before the check, or else cleared, the cursor at its top?";
    } else if (display.afterExit == CheckDisplay::AfterExit::PageEnded) {
        afterExit = "Is the screen blank, with Start again on it and no keys below?";
    }
    prompts.push_back(question(CheckPrompt::Kind::AfterExit, "Screen after Esc", afterExit));
    return prompts;
}

// Switch 1 is bit 0, so `switchNumber` must be at least 1 or the shift count is negative. For
// address 200 (binary 11001000), switch 4 gives 200 >> 3 = 25, an odd number, so its knob is down;
// switch 3 gives 50, so its knob is up.
ScreenCell knobCell(int switchNumber, int address) {
    const bool down = ((address >> (switchNumber - 1)) & 1) != 0;
    return {down ? layout::kLowerKnobRow : layout::kUpperKnobRow, layout::bodyColumn(switchNumber) + 1};
}

// Takes the cell as already moved by the screen's origin: with the origin at row 3, a knob on
// screen row 11 is passed as 3 + 11 - 1 = 13.
std::string clickText(int switchNumber, ScreenCell displayCell) {
    return "Click the knob of switch " + std::to_string(switchNumber) + " at row " + std::to_string(displayCell.row) +
           ", column " + std::to_string(displayCell.column);
}

std::string keyName(const Key& key) {
    if (key.isPointer()) {
        const std::string cell = "a press at row " + std::to_string(key.row) + ", column " + std::to_string(key.column);
        const int number = switchAtCell(key.row, key.column);
        return number == 0 ? cell + ", on no switch" : cell + ", on switch " + std::to_string(number);
    }
    if (key.isExtended()) {
        for (const NamedKey& named : kExtendedNames) {
            if (named.key == key) return named.name;
        }
        return "the extended key of scan code " + std::to_string(key.code);
    }
    // These codes are named before the Ctrl range below, which would otherwise show Enter (13) as
    // Ctrl+M and Tab (9) as Ctrl+I.
    switch (key.code) {
        case kEsc: return "Esc";
        case '\r': return "Enter";
        case '\t': return "Tab";
        case 8: return "Backspace";
        case ' ': return "Space";
        default: break;
    }
    // Adding 64 turns a control code into its letter: 3 becomes 67, "Ctrl+C".
    if (key.code < 32) return std::string("Ctrl+") + static_cast<char>(key.code + 64);
    if (key.code < 127) return std::string("'") + static_cast<char>(key.code) + "'";
    // 127 and above are given as numbers, so that no raw byte outside printable ASCII enters the
    // report.
    return "the character " + std::to_string(key.code) + " of code page 437";
}

// Passes an answer only when exactly one key came: Up twice within one answer fails as "Up, Up,
// not Up".
CheckResult judgeAnswer(const CheckPrompt& prompt, const CheckAnswer& answer, int boundSeconds) {
    CheckResult result{prompt.label, false, {}};
    // A display that closed after sending a key is still judged by that key; only an empty answer
    // ends here.
    if (answer.closed && answer.keys.empty()) {
        result.detail = "the display went away";
        return result;
    }
    if (answer.keys.empty()) {
        result.detail = answer.came.empty() ? "nothing came within " + std::to_string(boundSeconds) + " s"
                                            : answer.came + " came, but no key within " +
                                                  std::to_string(boundSeconds) + " s";
        return result;
    }
    const std::string came = answer.came.empty() ? keyList(answer.keys) : answer.came + ": " + keyList(answer.keys);
    const bool one = answer.keys.size() == 1;
    // front() needs a key to be there, which the two returns above ensure.
    const Key& key = answer.keys.front();
    switch (prompt.kind) {
        case CheckPrompt::Kind::Key:
            result.asExpected = one && key == prompt.expected;
            if (!result.asExpected) result.detail = came + ", not " + prompt.label;
            break;
        case CheckPrompt::Kind::Click:
            // Held to the switch and not to the cell named in the prompt: any cell that
            // switchAtCell gives to this switch will do.
            result.asExpected = one && key.isPointer() && switchAtCell(key.row, key.column) == prompt.switchNumber;
            if (!result.asExpected) {
                result.detail = came + ", not a press on switch " + std::to_string(prompt.switchNumber);
            }
            break;
        case CheckPrompt::Kind::Question:
        case CheckPrompt::Kind::AfterExit:
            // For AfterExit the caller passes only the first character of the typed line, so "yes"
            // counts as y, and an empty line arrives as Enter and fails.
            result.asExpected = one && isYes(key);
            if (one && isNo(key)) {
                result.detail = "answered n";
            } else if (!result.asExpected) {
                result.detail = came + ", not y or n";
            }
            break;
    }
    if (result.asExpected) result.detail = "as expected (" + came + ")";
    return result;
}

// Counts as not as expected, so a check cut short cannot pass as a whole.
CheckResult notReached(const CheckPrompt& prompt, const std::string& why) {
    return {prompt.label, false, "not asked: " + why};
}

}  // namespace quorl
