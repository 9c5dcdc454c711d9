/*
 * Tells the console's answer from the user's typing, one key record at a time. After asked() opens
 * the wait, take() feeds characters that name no key to answer_ and keeps undecided records in
 * held_; handOn() passes those to the key reader, oldest first, once they prove typed. When
 * nothing is awaited, records go straight through.
 */
#include "glyph_answer_records.h"

#include "virtual_terminal_screen.h"

namespace quorl {

void GlyphAnswerRecords::asked(Clock::time_point at) {
    answer_.await();
    askedAt_ = at;
    gaveUp_ = false;
    held_.clear();
}

void GlyphAnswerRecords::handOn(std::vector<Key>& keys) {
    for (const KEY_EVENT_RECORD& held : held_) keys_.read(held, keys);
    held_.clear();
}

std::optional<bool> GlyphAnswerRecords::answered() {
    // Terminal columns count from 1, so 0 stands for an answer that named none.
    return VirtualTerminalScreen::glyphsFit(answer_.column().value_or(0));
}

std::optional<bool> GlyphAnswerRecords::take(const KEY_EVENT_RECORD& record, Clock::time_point now,
                                             std::vector<Key>& keys) {
    if (!awaiting()) {
        keys_.read(record, keys);
        return std::nullopt;
    }
    const DWORD state = record.dwControlKeyState;
    const bool shift = (state & SHIFT_PRESSED) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    if (record.bKeyDown && record.wVirtualKeyCode == VK_F3 && (shift || alt || ctrl)) {
        handOn(keys);
        // At exactly one second the F3 is already late; gaveUp_ then makes awaiting() false.
        if (now - askedAt_ >= kAnswerAsKeyWithin) {
            gaveUp_ = true;
            return std::nullopt;
        }
        answer_.offerF3(shift, alt, ctrl);
        return answered();
    }
    if (record.bKeyDown && record.wVirtualKeyCode == 0) {
        switch (answer_.offer(record.uChar.UnicodeChar)) {
        case CursorReportReader::Verdict::Held:
            held_.push_back(record);
            return std::nullopt;
        case CursorReportReader::Verdict::Answer:
            held_.clear();
            return answered();
        case CursorReportReader::Verdict::HeldAfresh:
            // The earlier records were typed after all, and must leave held_ before this one
            // starts a new candidate.
            handOn(keys);
            held_.push_back(record);
            return std::nullopt;
        case CursorReportReader::Verdict::NotAnswer:
            handOn(keys);
            break;
        }
    } else if (record.bKeyDown && !held_.empty()) {
        // The answer's records come together: a typed key among them means
        // those held were typed too, and go before it; the answer may still
        // begin after it.
        handOn(keys);
        answer_.await();
    }
    // Releases arrive here even while records are held, and leave the wait as it is.
    keys_.read(record, keys);
    return std::nullopt;
}

}  // namespace quorl
