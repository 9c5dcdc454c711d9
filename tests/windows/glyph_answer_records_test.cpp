// Key records while the answer to the glyph-width question is awaited, as
// one table: the answer as records of characters and as F3 with modifiers,
// in time and too late, and the keys typed around it, which keep their
// order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyph_answer_records.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

struct Timed {
    // The record's arrival is faked from this offset, so a case can fall inside or past the
    // one-second wait: 900 is in time, 1500 too late.
    int at;  // milliseconds after the question
    KEY_EVENT_RECORD record;
};

// Leaves the scan code at 0 and the repeat count at 1, so one record stands for at most one key.
KEY_EVENT_RECORD key(WORD virtualKey, wchar_t character = 0, DWORD state = 0, bool down = true) {
    KEY_EVENT_RECORD record{};
    record.bKeyDown = down ? TRUE : FALSE;
    record.wRepeatCount = 1;
    record.wVirtualKeyCode = virtualKey;
    record.uChar.UnicodeChar = character;
    record.dwControlKeyState = state;
    return record;
}

// The answer's records as the console host writes them: no virtual key.
std::vector<Timed> report(const std::string& text, int at = 0) {
    std::vector<Timed> records;
    // With virtual key 0 only the character tells these records apart. "\x1b[2;2R" gives six of
    // them, all with the same time.
    for (const char c : text) records.push_back({at, key(0, static_cast<wchar_t>(c))});
    return records;
}

// Appends the parts as given and does not sort by time, so pass them in the order they should
// arrive.
std::vector<Timed> join(std::initializer_list<std::vector<Timed>> parts) {
    std::vector<Timed> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Key kUp = Key::extended(72);
// F1 is 59 and Shift+F1 is 84 among the extended codes, which puts F3 at 61 and Shift+F3 at 86.
const Key kShiftF3 = Key::extended(86);

struct Case {
    const char* label;
    std::vector<Timed> records;
    std::vector<Key> keys;
    // Empty means that no answer was recognised, which differs from {false}, an answer saying two
    // cells.
    std::vector<bool> verdicts;  // glyphs fit, for each answer taken
};

const Case kCases[] = {
    {"the console host's answer, one cell", report("\x1b[2;2R"), {}, {true}},
    {"two cells", report("\x1b[2;3R"), {}, {false}},
    {"Shift+F3 within the second: one cell", {{300, key(VK_F3, 0, SHIFT_PRESSED)}}, {}, {true}},
    {"Alt+F3 within the second: two cells", {{900, key(VK_F3, 0, LEFT_ALT_PRESSED)}}, {}, {false}},
    {"plain F3 is a key", {{10, key(VK_F3)}, {20, key(VK_F3, 0, SHIFT_PRESSED)}}, {Key::extended(61)}, {true}},
    {"Shift+F3 after the second, no answer before: dropped, the glyphs kept; the next one a key",
     {{1500, key(VK_F3, 0, SHIFT_PRESSED)}, {1600, key(VK_F3, 0, SHIFT_PRESSED)}}, {kShiftF3}, {}},
    {"Shift+F3 after the answer: a key", join({report("\x1b[2;2R"), {{100, key(VK_F3, 0, SHIFT_PRESSED)}}}),
     {kShiftF3}, {true}},
    {"a typed key after a held Esc character: both, in the order they came",
     {{0, key(0, 0x1B)}, {5, key(VK_UP)}}, {Key::ordinary(27), kUp}, {}},
    {"a typed key amid a held start, then the answer: the keys in order, the answer read",
     join({report("\x1b["), {{5, key(VK_UP)}}, report("\x1b[2;3R", 10)}), {Key::ordinary(27), Key::ordinary('['), kUp},
     {false}},
    {"a key let go amid the answer changes nothing",
     join({report("\x1b[2"), {{0, key(VK_UP, 0, 0, false)}}, report(";2R")}), {}, {true}},
    {"an answer that falls apart: its characters are keys", report("\x1b[2x"),
     {Key::ordinary(27), Key::ordinary('['), Key::ordinary('2'), Key::ordinary('x')}, {}},
    {"e acute, a character with no key, while the answer is awaited", {{0, key(0, L'\u00e9')}}, {Key::ordinary(0x82)},
     {}},
    {"the same records after the answer are keys", report("\x1b[2;2R\x1b"), {Key::ordinary(27)}, {true}},
};

TEST(GlyphAnswerRecords, TheAnswerOutOfTheKeysAndTheKeysInOrder) {
    // A fixed moment instead of the real time, so the limits are tested exactly and without
    // waiting.
    const auto asked = GlyphAnswerRecords::Clock::time_point{} + std::chrono::hours(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // A new reader and a new answer for each case, so that characters held at the end of one
        // never reach the next.
        KeyRecordReader reader;
        GlyphAnswerRecords answer(reader);
        answer.asked(asked);
        std::vector<Key> keys;
        std::vector<bool> verdicts;
        for (const Timed& timed : c.records) {
            // The condition asks whether there is a verdict, not what it is: a false one, for two
            // cells, is recorded too.
            if (const std::optional<bool> fit = answer.take(timed.record, asked + milliseconds(timed.at), keys)) {
                verdicts.push_back(*fit);
            }
        }
        // Nothing is flushed after the last record, so the expected keys must have come out of the
        // take() calls themselves.
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(verdicts, c.verdicts);
    }
}

}  // namespace
}  // namespace quorl
