// Mouse records of the Windows console to pointer presses, as one table:
// the left button going down on a screen cell, in a window of the screen's
// size, a larger one (the screen centred) and one scrolled down its
// buffer; and every record that is no press.
#include <gtest/gtest.h>

#include <vector>

#include "mouse_record.h"

namespace quorl {
namespace {

constexpr DWORD kLeft = FROM_LEFT_1ST_BUTTON_PRESSED;
constexpr DWORD kRight = RIGHTMOST_BUTTON_PRESSED;
constexpr DWORD kMiddle = FROM_LEFT_2ND_BUTTON_PRESSED;

// A record at the buffer's cell (x, y), 0-based.
MOUSE_EVENT_RECORD at(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0) {
    // Value-initialised, so fields not set here, such as the control key state, are zero.
    MOUSE_EVENT_RECORD record{};
    record.dwMousePosition = COORD{x, y};
    record.dwButtonState = buttons;
    record.dwEventFlags = flags;
    return record;
}

// Left, top, width and height in buffer cells: in kScrolled, buffer row 210 is 10 rows below the
// top at 200, hence screen row 11.
const ConsoleWindow kExact{0, 0, 80, 25};
// Centring 80x25 here leaves 10 columns and 2 rows before the screen, so at(47, 12) is row 12 - 2
// + 1 = 11, column 47 - 10 + 1 = 38.
const ConsoleWindow kLarger{0, 0, 100, 30};  // the screen from (3, 11), 1-based
const ConsoleWindow kScrolled{0, 200, 80, 25};
// Too small to hold the 80x25 screen: no press is expected even though the record's cell lies
// inside the window.
const ConsoleWindow kSmaller{0, 0, 70, 20};

// Row first and 1-based, the reverse of at(): at(37, 10) pairs with cell(11, 38).
Key cell(std::uint8_t row, std::uint8_t column) { return Key::pointer(row, column); }

struct Case {
    const char* label;
    ConsoleWindow window;
    // Fed in order to one reader, since whether a record is a press depends on those before it.
    std::vector<MOUSE_EVENT_RECORD> records;
    std::vector<Key> presses;
};

// A press is expected where the left bit goes from up to down, not wherever it is set: a move or
// wheel record carrying the bit adds none, nor does a cell outside the screen.
const Case kCases[] = {
    {"left press on switch 4", kExact, {at(37, 10, kLeft)}, {cell(11, 38)}},
    {"press and release", kExact, {at(37, 10, kLeft), at(37, 10, 0)}, {cell(11, 38)}},
    {"two clicks", kExact, {at(22, 10, kLeft), at(22, 10, 0), at(27, 10, kLeft), at(27, 10, 0)},
     {cell(11, 23), cell(11, 28)}},
    {"a double-click is two presses", kExact,
     {at(22, 10, kLeft), at(22, 10, 0), at(22, 10, kLeft, DOUBLE_CLICK), at(22, 10, 0)}, {cell(11, 23), cell(11, 23)}},
    {"the top-left cell", kExact, {at(0, 0, kLeft)}, {cell(1, 1)}},
    {"the bottom-right cell", kExact, {at(79, 24, kLeft)}, {cell(25, 80)}},
    {"with Ctrl held", kExact, {[] { auto r = at(37, 10, kLeft); r.dwControlKeyState = LEFT_CTRL_PRESSED; return r; }()},
     {cell(11, 38)}},
    {"left going down while the right is held", kExact, {at(37, 10, kRight), at(37, 10, kRight | kLeft)},
     {cell(11, 38)}},
    {"a release alone", kExact, {at(37, 10, 0)}, {}},
    {"the right button", kExact, {at(37, 10, kRight), at(37, 10, 0)}, {}},
    {"the middle button", kExact, {at(37, 10, kMiddle), at(37, 10, 0)}, {}},
    {"the right going down while the left is held", kExact, {at(37, 10, kLeft), at(37, 10, kLeft | kRight)},
     {cell(11, 38)}},
    {"a drag with the left held", kExact, {at(37, 10, kLeft), at(38, 10, kLeft, MOUSE_MOVED), at(42, 10, kLeft, MOUSE_MOVED)},
     {cell(11, 38)}},
    {"a move with no button", kExact, {at(37, 10, 0, MOUSE_MOVED)}, {}},
    {"the wheel, its turn in the high word", kExact, {at(37, 10, 0x00780000 | kLeft, MOUSE_WHEELED)}, {}},
    {"the wheel leaves a held button held", kExact,
     {at(37, 10, kLeft), at(37, 10, 0xFF880000 | kLeft, MOUSE_WHEELED), at(37, 10, kLeft)}, {cell(11, 38)}},
    {"the sideways wheel", kExact, {at(37, 10, 0x00780000 | kLeft, MOUSE_HWHEELED)}, {}},
    {"centred in a larger window", kLarger, {at(47, 12, kLeft)}, {cell(11, 38)}},
    {"the border of a larger window", kLarger, {at(5, 1, kLeft), at(5, 1, 0), at(95, 28, kLeft)}, {}},
    {"a window down its buffer", kScrolled, {at(37, 210, kLeft)}, {cell(11, 38)}},
    {"above a window down its buffer", kScrolled, {at(37, 10, kLeft)}, {}},
    {"the size notice of a smaller window", kSmaller, {at(37, 10, kLeft)}, {}},
};

TEST(MouseRecord, LeftPressesBecomePressesOnTheirCells) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // A new reader for each case: the first one ends with the left button still down, and a
        // shared reader would take the next case's press for a button already held.
        MouseRecordReader reader;
        std::vector<Key> presses;
        for (const MOUSE_EVENT_RECORD& record : c.records) reader.read(record, c.window, presses);
        // Compares the whole list, so an extra, missing or misordered press fails too.
        EXPECT_EQ(presses, c.presses);
    }
}

}  // namespace
}  // namespace quorl
