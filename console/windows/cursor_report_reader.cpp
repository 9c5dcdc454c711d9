/*
 * Picks the terminal's cursor report, ESC [ row ; column R, out of the incoming characters and
 * keeps its column. await() arms the reader, then offer() feeds each character to the state
 * machine in step(). A complete report, or an F3 taken as one, disarms it until the next await().
 */
#include "cursor_report_reader.h"

namespace quorl {
namespace {

// Rows and columns of any console fit in five digits.
constexpr int kMaxDigits = 5;

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

void CursorReportReader::await() {
    awaiting_ = true;
    part_ = Part::Start;
    column_.reset();
}

CursorReportReader::Verdict CursorReportReader::offer(char32_t character) {
    if (!awaiting_) return Verdict::NotAnswer;
    // A character that fails at Start would fail there again, so only a broken-off answer is
    // retried. ESC [ 5 ESC gives HeldAfresh: the second ESC is held as a new beginning.
    const bool started = part_ != Part::Start;
    const Verdict verdict = step(character);
    if (verdict != Verdict::NotAnswer) return verdict;
    // The answer fell apart: this character may begin it again.
    part_ = Part::Start;
    if (started && step(character) == Verdict::Held) return Verdict::HeldAfresh;
    part_ = Part::Start;
    return Verdict::NotAnswer;
}

// A report from row 1 looks the same as F3 with modifiers, so the modifiers give the column back:
// Shift and Ctrl make 1 + 1 + 4 = 6.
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
        part_ = Part::Row;
        digits_ = 0;
        return Verdict::Held;
    case Part::Row:
        // The row is only checked for form. A sixth digit falls through to the test below and
        // breaks the answer.
        if (isDigit(character) && digits_ < kMaxDigits) {
            ++digits_;
            return Verdict::Held;
        }
        if (character != U';' || digits_ == 0) return Verdict::NotAnswer;
        part_ = Part::Column;
        digits_ = 0;
        value_ = 0;
        return Verdict::Held;
    case Part::Column:
        if (isDigit(character) && digits_ < kMaxDigits) {
            ++digits_;
            value_ = value_ * 10 + static_cast<int>(character - U'0');
            return Verdict::Held;
        }
        if (character != U'R' || digits_ == 0) return Verdict::NotAnswer;
        // ESC [ 12 ; 34 R leaves 34 here; five digits at most keep the value within an int.
        column_ = value_;
        awaiting_ = false;
        part_ = Part::Start;
        return Verdict::Answer;
    }
    return Verdict::NotAnswer;
}

}  // namespace quorl
