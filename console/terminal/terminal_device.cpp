#include "terminal_device.h"

#include <algorithm>
#include <variant>

#include "size_notice.h"

namespace quorl {

using std::chrono::milliseconds;

TerminalDevice::TerminalDevice(Terminal& terminal, const TerminalProfile& profile)
    : terminal_(terminal), profile_(profile), presenter_(profile), decoder_(profile.keys) {
    lastInput_ = terminal_.now();
}

void TerminalDevice::show(const ScreenBuffer& screen) {
    if (released_) return;
    if (profile_.checkGlyphWidth && profile_.answersSoon && !probeSent_) {
        if (profile_.answersAtOnce) {
            awaitAnswerBriefly();
        } else {
            glyphsHeld_ = true;
            glyphsHeldUntil_ = terminal_.now() + kGlyphsHeldAtMost;
        }
    }
    shownSize_ = terminal_.size();
    presenter_.render(glyphsHeld_ ? withoutGlyphsOutsideAscii(screen) : screen, shownSize_, frame_);
    if (profile_.checkGlyphWidth && !probeSent_ && !frame_.empty()) ask(frame_);
    frame_ += bells_;
    bells_.clear();
    if (!frame_.empty()) terminal_.write(frame_);
}

void TerminalDevice::startTone(int hertz, milliseconds length) {
    if (profile_.linuxConsole) {
        // The Linux console sounds its bell at a settable pitch and length.
        bells_ += "\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(length.count()) + "]";
    }
    bells_ += '\a';
}

void TerminalDevice::read(std::optional<milliseconds> timeout, DeviceInput& out) {
    const std::optional<milliseconds> prefixWait = decoder_.pendingWait();
    // A prefix that may be the start of an answer owed waits for its rest
    // as long as the answer is waited for: a link may pause inside it.
    const auto waitsForAnswer = [this] { return answersOwed_ && decoder_.mayBeAnswer(); };
    if (prefixWait) {
        const milliseconds left = waitsForAnswer() ? ceilMilliseconds(answerDue_ - terminal_.now())
                                                   : ceilMilliseconds(*prefixWait - (terminal_.now() - lastInput_));
        timeout = timeout ? std::min(*timeout, left) : left;
    }
    if (glyphsHeld_) {
        const milliseconds left = ceilMilliseconds(glyphsHeldUntil_ - terminal_.now());
        timeout = timeout ? std::min(*timeout, left) : left;
    }
    TerminalInput input = terminal_.read(timeout);
    // Past their wait the answers are not waited for any more; one that
    // still comes is read as an answer all the same.
    if (answersOwed_ && terminal_.now() >= answerDue_) answersOverdue();
    if (!input.bytes.empty()) {
        decoder_.feed(input.bytes);
        lastInput_ = terminal_.now();
    }
    takeAnswer();
    // The next frame draws them, as the answer says or, without one, as they are.
    if (glyphsHeld_ && (!decoder_.awaitingReport() || terminal_.now() >= glyphsHeldUntil_)) glyphsHeld_ = false;
    if (input.repaint) presenter_.invalidate();

    if (input.closed) {
        // A key cut short by a hang-up does nothing: a trailing ESC is not
        // the Esc key when no more bytes can ever come.
        decoder_.discard();
        out.closed = true;
    } else if (input.bytes.empty() && prefixWait && !waitsForAnswer() && terminal_.now() - lastInput_ >= *prefixWait) {
        // A prefix is decided only once the terminal has been silent for its
        // whole wait; time spent elsewhere is not silence, hence the read
        // first.
        decoder_.expire();
    }
    while (auto event = decoder_.takeEvent()) {
        if (const Key* key = std::get_if<Key>(&*event)) {
            out.keys.push_back(*key);
        } else {
            addClick(std::get<MouseReport>(*event), out.keys);
        }
    }
}

void TerminalDevice::ask(std::string& frame) {
    frame.insert(0, GlyphWidthProbe::request());
    probeSent_ = true;
    question_.asked = true;
    question_.askedAt = terminal_.now();
    answerDue_ = question_.askedAt + kAnswerWait;
    answersOwed_ = true;
    // A terminal of one row answers row 1, as F3 with modifiers names.
    decoder_.awaitCursorReport(std::min(GlyphWidthProbe::kRow, terminal_.size().rows));
    decoder_.awaitDeviceAttributes();
    terminal_.owe(Terminal::OwedAnswer{answerDue_, [this](std::string_view bytes) {
                                           decoder_.feed(bytes);
                                           lastInput_ = terminal_.now();
                                           return !decoder_.awaitingAnswer();
                                       }});
}

// The question goes out alone, and the first frame waits for the answer a
// short while.
void TerminalDevice::awaitAnswerBriefly() {
    std::string question;
    ask(question);
    terminal_.write(question);
    readUntilAnswered(terminal_.now() + kFirstFrameWait, false);
    takeAnswer();
}

const ScreenBuffer& TerminalDevice::withoutGlyphsOutsideAscii(const ScreenBuffer& screen) {
    held_ = screen;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            std::uint8_t& glyph = held_.at(row, column).glyph;
            if (glyph < 0x20 || glyph > 0x7E) glyph = ' ';
        }
    }
    return held_;
}

// Keys that come meanwhile wait in the decoder.
void TerminalDevice::readUntilAnswered(Clock::time_point until, bool everyAnswer) {
    while (everyAnswer ? decoder_.awaitingAnswer() : decoder_.awaitingReport()) {
        const auto left = until - terminal_.now();
        if (left <= Clock::duration::zero()) return;
        const TerminalInput input = terminal_.read(ceilMilliseconds(left));
        if (!input.bytes.empty()) {
            decoder_.feed(input.bytes);
            lastInput_ = terminal_.now();
        }
        if (input.closed) return;
    }
}

void TerminalDevice::takeAnswer() {
    if (answersOwed_ && !decoder_.awaitingAnswer()) {
        answersOwed_ = false;
        question_.everyAnswerIn = true;
        terminal_.owe(std::nullopt);
    }
    const std::optional<CursorReport> answer = decoder_.takeCursorReport();
    if (!answer) return;
    question_.answer = answer;
    question_.answeredAt = terminal_.now();
    question_.wide = GlyphWidthProbe::wide(*answer);
    // The next frame paints every cell again, in ASCII.
    if (question_.wide) presenter_.drawAscii();
}

void TerminalDevice::awaitAnswer() {
    readUntilAnswered(answerDue_, true);
    takeAnswer();
}

void TerminalDevice::answersOverdue() {
    answersOwed_ = false;
    decoder_.answersOverdue();
    terminal_.owe(std::nullopt);
}

void TerminalDevice::closing() {
    // The answer still out is read before the terminal goes back to the
    // shell; keys that come meanwhile are the program's last and do nothing.
    readUntilAnswered(answerDue_, true);
    takeAnswer();
    decoder_.stopAwaitingReport();
    terminal_.owe(std::nullopt);
    terminal_.closing();
}

void TerminalDevice::addClick(const MouseReport& report, std::vector<Key>& keys) const {
    // Only the reports asked for count: the legacy form cannot say every
    // column, and a report nobody asked for (pasted bytes) is no click.
    if (!profile_.mouseReports || report.form != MouseReport::Form::Sgr || !report.leftPress()) return;
    if (const auto press = pressOnScreen(shownSize_.columns, shownSize_.rows, report.row, report.column)) {
        keys.push_back(*press);
    }
}

void TerminalDevice::release() {
    if (released_) return;
    terminal_.release();
    released_ = true;
}

}  // namespace quorl
