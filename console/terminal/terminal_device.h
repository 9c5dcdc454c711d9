// The text console's device on a terminal: the cell buffer goes out through
// the presenter as escape sequences, keys come in as bytes through the key
// decoder, and a tone is the terminal's bell. A left-button click on the
// 80x25 screen becomes a pointer press on its cell. Works on any Terminal,
// the real one or one in memory.
#pragma once

#include <string>

#include "console_device.h"
#include "glyph_width_probe.h"
#include "key_decoder.h"
#include "presenter.h"
#include "terminal.h"
#include "terminal_profile.h"

namespace quorl {

class TerminalDevice final : public ConsoleDevice {
public:
    TerminalDevice(Terminal& terminal, const TerminalProfile& profile);

    [[nodiscard]] bool monochromeAdapter() const override { return profile_.monochromeAdapter; }
    void show(const ScreenBuffer& screen) override;
    void startTone(int hertz, std::chrono::milliseconds length) override;
    void read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& input) override;
    [[nodiscard]] Clock::time_point now() const override { return terminal_.now(); }
    void closing() override;
    void release() override;

    // The start-up question, as it went: whether it was asked, and the
    // answer and when it came, if it has.
    struct Question {
        bool asked = false;
        Clock::time_point askedAt{};
        std::optional<CursorReport> answer;
        Clock::time_point answeredAt{};
        bool wide = false;  // the answer showed the glyphs two cells wide
        bool everyAnswerIn = false;  // the device attributes' reply, which comes last, came
    };
    [[nodiscard]] const Question& question() const { return question_; }
    // Reads until the answer to the question is in or its wait is over;
    // keys that come meanwhile wait for the next read.
    void awaitAnswer();

    // How long the answer to the question is waited for, from when it is
    // asked; later, bytes that look like it are keys. A way out waits for
    // it as long, so that it does not reach the shell.
    static constexpr std::chrono::milliseconds kAnswerWait{1000};
    // Where the terminal is known to answer at once (xterm, mlterm: about
    // 2 ms), the first frame waits this long at most for the answer, and
    // goes out once, in the right glyphs.
    static constexpr std::chrono::milliseconds kFirstFrameWait{100};
    // Where it is known to answer soon but not at once (VTE: 20 to 50 ms),
    // the first frame goes out at once with every glyph outside ASCII (the
    // box, block and arrow glyphs, which may be two cells wide) left blank,
    // and they follow as the answer says, or as they are if it has not come
    // in this time: nothing is drawn misplaced, and nothing waits.
    static constexpr std::chrono::milliseconds kGlyphsHeldAtMost{100};

private:
    void ask(std::string& frame);
    void awaitAnswerBriefly();
    // `screen` with those glyphs blank, in their cells' colours.
    const ScreenBuffer& withoutGlyphsOutsideAscii(const ScreenBuffer& screen);
    // Reads until the answer has come (or every answer, with the fence's)
    // or `until`.
    void readUntilAnswered(Clock::time_point until, bool everyAnswer);
    void takeAnswer();
    void answersOverdue();
    // A left-button press as a pointer press on the screen's cell under it,
    // where the last frame placed the screen; nothing for any other report,
    // for a press beside the screen, or while the size notice shows.
    void addClick(const MouseReport& report, std::vector<Key>& keys) const;

    Terminal& terminal_;
    TerminalProfile profile_;
    Presenter presenter_;
    KeyDecoder decoder_;
    // Asked with the first frame where the glyphs may be drawn wide; a wide
    // answer turns the presenter to the ASCII stand-ins.
    bool probeSent_ = false;
    Clock::time_point answerDue_{};
    Question question_;
    bool answersOwed_ = false;  // asked, neither all in nor past answerDue_
    bool glyphsHeld_ = false;
    Clock::time_point glyphsHeldUntil_{};
    ScreenBuffer held_;  // kept, as frame_ is
    std::string bells_;  // bell bytes due with the next frame
    std::string frame_;  // kept, so that its buffer serves every frame
    TerminalSize shownSize_{0, 0};  // the terminal's size when the last frame was made
    Clock::time_point lastInput_{};
    bool released_ = false;
};

}  // namespace quorl
