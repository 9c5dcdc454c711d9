/*
 * Picks the cursor report, ESC [ row ; column R, out of characters that arrive one at a time, and
 * tells the caller what to do with each and with those held. await() must come first; a whole
 * report or an F3 with modifiers ends the waiting, so one question takes one answer. step() does
 * the matching, and offer() starts it again after a mismatch.
 */
#include "cursor_report_reader.h"

#include <cstdint>

namespace quorl {
namespace {

// Rows and columns of any console fit in five digits.
constexpr unsigned kLargest = 99999;

}  // namespace

void CursorReportReader::await() {
    awaiting_ = true;
    part_ = Part::Start;
    column_.reset();
}

CursorReportReader::Verdict CursorReportReader::offer(char32_t character) {
    if (!awaiting_) return Verdict::NotAnswer;
    const bool started = part_ != Part::Start;
    const Verdict verdict = step(character);
    if (verdict != Verdict::NotAnswer) return verdict;
    // The answer fell apart: this character may begin it again.
    part_ = Part::Start;
    // After ESC, a second ESC breaks the match but begins a new one. A character already refused
    // at Start is not tried twice.
    if (started && step(character) == Verdict::Held) return Verdict::HeldAfresh;
    part_ = Part::Start;
    return Verdict::NotAnswer;
}

bool CursorReportReader::offerF3(bool shift, bool alt, bool ctrl) {
    if (!awaiting_ || !(shift || alt || ctrl)) return false;
    // The modifier code is one more than the bits Shift 1, Alt 2, Ctrl 4.
    column_ = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
    awaiting_ = false;
    part_ = Part::Start;
    return true;
}

CursorReportReader::Verdict CursorReportReader::step(char32_t character) {
    switch (part_) {
    case Part::Start:
        if (character != U'\x1b') return Verdict::NotAnswer;
        part_ = Part::Bracket;
        return Verdict::Held;
    case Part::Bracket:
        if (character != U'[') return Verdict::NotAnswer;
        part_ = Part::Numbers;
        parameters_ = {};
        return Verdict::Held;
    case Part::Numbers:
        if (character == U'R') {
            // Both numbers are needed: ESC [ 12 R is refused, ESC [ 1 ; 3 R gives column 3.
            if (!parameters_.wellFormed() || parameters_.count() != 2) return Verdict::NotAnswer;
            column_ = static_cast<int>(parameters_[1]);
            awaiting_ = false;
            part_ = Part::Start;
            return Verdict::Answer;
        }
        // Only the row ends with ';'.
        if (character == U';' && (parameters_.count() != 1 || !parameters_.wellFormed())) return Verdict::NotAnswer;
        if (character != U';' && (character < U'0' || character > U'9')) return Verdict::NotAnswer;
        parameters_.add(static_cast<std::uint8_t>(character));
        // Checked at each digit, so one that makes 100000 is refused at once and the column fits
        // an int.
        if (character != U';' && (!parameters_.wellFormed() || parameters_[parameters_.count() - 1] > kLargest)) {
            return Verdict::NotAnswer;
        }
        return Verdict::Held;
    }
    return Verdict::NotAnswer;
}

}  // namespace quorl
