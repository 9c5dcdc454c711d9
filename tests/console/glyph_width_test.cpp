// The width of the box glyphs asked of the terminal at start-up, through the
// in-memory terminal with a model that answers the cursor position report as
// a narrow or a wide terminal would, one that cuts its answer in two, and
// one that never answers: a wide terminal gets the ASCII stand-ins, every
// other the PC's glyphs, and no answer ever reaches the program as a key.
#include <gtest/gtest.h>

#include "headless_run.h"
#include "memory_terminal.h"
#include "support/screen_model.h"
#include "terminal_device.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;
using test::ScreenModel;

enum class Answer { Narrow, Wide, WideInTwoReads, Never };

// Answers CSI 6 n with the column the cursor is left in after the glyphs
// written at row 2, column 1, each `width` cells wide; then the keys come.
class AnsweringTerminal final : public Terminal {
public:
    AnsweringTerminal(Answer answer, std::string keys) : answer_(answer), keys_(std::move(keys)) {
        if (answer_ == Answer::Never) inner_.addInput(keys_, milliseconds(1));
    }

    void write(std::string_view bytes) override {
        inner_.write(bytes);
        const std::size_t ask = bytes.find("\x1b[6n");
        const std::size_t at = bytes.find("\x1b[2H");
        if (answer_ == Answer::Never || asked_ || ask == std::string_view::npos || at == std::string_view::npos) return;
        asked_ = true;
        const int width = answer_ == Answer::Narrow ? 1 : 2;
        int column = 1;
        for (const char c : bytes.substr(at + 4, ask - at - 4)) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) column += width;  // a character's first byte
        }
        const std::string report = "\x1b[2;" + std::to_string(column) + "R";
        if (answer_ == Answer::WideInTwoReads) {
            inner_.addInput(report.substr(0, 4), milliseconds(1));
            inner_.addInput(report.substr(4), milliseconds(1));
        } else {
            inner_.addInput(report, milliseconds(1));
        }
        inner_.addInput(keys_, milliseconds(1));
    }
    TerminalInput read(std::optional<milliseconds> timeout) override { return inner_.read(timeout); }
    [[nodiscard]] TerminalSize size() const override { return inner_.size(); }
    [[nodiscard]] Clock::time_point now() const override { return inner_.now(); }
    void release() override { inner_.release(); }
    [[nodiscard]] const std::string& output() const { return inner_.output(); }

private:
    MemoryTerminal inner_;
    Answer answer_;
    std::string keys_;
    bool asked_ = false;
};

bool allAscii(const ScreenModel& screen) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::string& glyph = screen.at(row, column).glyph;
            if (glyph.size() != 1 || static_cast<unsigned char>(glyph[0]) >= 0x80) return false;
        }
    }
    return true;
}

TEST(GlyphWidth, AWideTerminalGetsTheAsciiStandIns) {
    struct Case {
        const char* label;
        Answer answer;
        bool ascii;
    };
    const Case cases[] = {
        {"narrow", Answer::Narrow, false},
        {"wide", Answer::Wide, true},
        {"wide, the answer in two reads", Answer::WideInTwoReads, true},
        {"never answers", Answer::Never, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalProfile profile;
        profile.checkGlyphWidth = true;
        AnsweringTerminal terminal(c.answer, "\x1b[A\x1b[A");
        TerminalDevice device(terminal, profile);
        HeadlessRun(device).run();

        ScreenModel shown(25, 80);
        shown.feed(terminal.output());
        EXPECT_EQ(allAscii(shown), c.ascii);
        EXPECT_EQ(shown.at(8, 20).glyph, c.ascii ? "+" : "\u2554") << "the panel's top-left corner";
        EXPECT_EQ(shown.rowText(20).substr(23, 31), " Node Address (Decimal) =   2  ") << "both keys, nothing else";
        EXPECT_EQ(shown.bells(), 0) << "no answer taken for a key";
        EXPECT_EQ(shown.scrolls(), 0);
    }
}

TEST(GlyphWidth, NotAskedWhereTheGlyphsAreDecided) {
    TerminalProfile profile;
    profile.checkGlyphWidth = false;
    AnsweringTerminal terminal(Answer::Wide, "");
    TerminalDevice device(terminal, profile);
    HeadlessRun(device).run();
    EXPECT_EQ(terminal.output().find("\x1b[6n"), std::string::npos);
}

}  // namespace
}  // namespace quorl
