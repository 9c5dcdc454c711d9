// The width of the box glyphs asked of the terminal at start-up, through the
// in-memory terminal with a model that answers the cursor position report as
// a narrow or a wide terminal would, one that cuts its answer in two, and
// one that never answers: a wide terminal gets the ASCII stand-ins, every
// other the PC's glyphs, and no answer ever reaches the program as a key.
#include <gtest/gtest.h>

#include <vector>

#include "headless_run.h"
#include "memory_terminal.h"
#include "support/golden_screen.h"
#include "support/screen_model.h"
#include "terminal_device.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;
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

// A terminal whose every byte of input follows the question: the answer and
// keys as the script gives them, each step `after` the one before.
struct Step {
    milliseconds after;
    std::string bytes;
};

class ScriptedTerminal final : public Terminal {
public:
    ScriptedTerminal(std::vector<Step> script, TerminalSize size = {}, std::string typedAhead = {})
        : inner_(size), script_(std::move(script)) {
        if (!typedAhead.empty()) inner_.addInput(std::move(typedAhead));
    }

    void write(std::string_view bytes) override {
        inner_.write(bytes);
        writes_.push_back(
            {std::chrono::duration_cast<milliseconds>(inner_.now() - MemoryTerminal::kStart), std::string(bytes)});
        if (asked_ || bytes.find("\x1b[6n") == std::string_view::npos) return;
        asked_ = true;
        for (Step& step : script_) inner_.addInput(std::move(step.bytes), step.after);
    }
    TerminalInput read(std::optional<milliseconds> timeout) override { return inner_.read(timeout); }
    [[nodiscard]] TerminalSize size() const override { return inner_.size(); }
    [[nodiscard]] Clock::time_point now() const override { return inner_.now(); }
    void release() override { inner_.release(); }
    [[nodiscard]] const std::string& output() const { return inner_.output(); }
    [[nodiscard]] bool everythingRead() const { return inner_.scriptDone(); }
    // Each write, with when it was made on the terminal's clock.
    [[nodiscard]] const std::vector<Step>& writes() const { return writes_; }

private:
    MemoryTerminal inner_;
    std::vector<Step> script_;
    std::vector<Step> writes_;
    bool asked_ = false;
};

// However the answer comes (cut after its ESC by a slow link, after an Esc
// typed ahead, from a terminal of one row, never), it is never a key, and
// only the answer to the question counts: bytes that look like it are keys
// once it has come; past its wait it is still read as the answer, never as
// a key. When the script runs out the input closes, so a run that did not
// end on Esc ends as a hang-up.
TEST(GlyphWidth, TheAnswerIsNeverAKeyAndNothingElseIsTheAnswer) {
    using Ending = Viewer::Ending;
    const std::string up = "\x1b[A";
    const struct {
        const char* label;
        std::vector<Step> script;
        TerminalSize size;
        std::string typedAhead;  // in the input before the question
        Ending ending;
        bool ascii;
        int bells;
        const char* readout;  // row 20's value after the keys, if they were all read
    } cases[] = {
        {"cut after its ESC, the rest 60 ms later", {{1ms, "\x1b"}, {60ms, "[2;3R"}}, {}, {}, Ending::HungUp, true, 0, "0"},
        {"cut after its ESC, the rest 300 ms later", {{1ms, "\x1b"}, {300ms, "[2;2R"}, {1ms, up}}, {}, {},
         Ending::HungUp, false, 0, "1"},
        {"cut after its ESC, the rest 600 ms later", {{1ms, "\x1b"}, {600ms, "[2;3R"}, {1ms, up}}, {}, {},
         Ending::HungUp, true, 0, "1"},
        {"cut inside its numbers, the rest 600 ms later", {{1ms, "\x1b[2;"}, {600ms, "2R"}, {1ms, up}}, {}, {},
         Ending::HungUp, false, 0, "1"},
        {"a byte at a time, 9 ms apart",
         {{9ms, "\x1b"}, {9ms, "["}, {9ms, "2"}, {9ms, ";"}, {9ms, "3"}, {9ms, "R"}, {9ms, up}}, {}, {}, Ending::HungUp,
         true, 0, "1"},
        {"after Esc typed ahead", {{1ms, "\x1b"}, {100ms, "\x1b[2;2R"}}, {}, {}, Ending::Exited, false, 0, nullptr},
        {"one row: row 1, not Shift+F3", {{1ms, "\x1b[1;2R"}}, {1, 80}, {}, Ending::HungUp, false, 0, nullptr},
        {"a paste that looks like it, after it", {{1ms, "\x1b[2;2R"}, {5ms, "\x1b[2;3R"}, {1ms, up}}, {}, {},
         Ending::HungUp, false, 1, "1"},
        {"an answer past its wait is still the answer", {{2000ms, "\x1b[2;3R"}, {1ms, up}}, {}, {}, Ending::HungUp,
         true, 0, "1"},
        {"no answer; Alt+[ beeps without another key", {{1ms, "\x1b["}}, {}, {}, Ending::HungUp, false, 1, "0"},
        {"a paste that looks like it, typed ahead of the question", {{1ms, "\x1b[2;2R"}, {1ms, up}}, {},
         "\x1b[2;3R", Ending::HungUp, false, 1, "1"},
        {"after the answer, a sequence cut after its ESC [", {{1ms, "\x1b[2;2R"}, {5ms, "\x1b["}, {5ms, "A"}}, {}, {},
         Ending::HungUp, false, 0, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalProfile profile;
        profile.checkGlyphWidth = true;
        ScriptedTerminal terminal(c.script, c.size, c.typedAhead);
        TerminalDevice device(terminal, profile);
        EXPECT_EQ(HeadlessRun(device).run(), c.ending);
        EXPECT_TRUE(terminal.everythingRead());

        ScreenModel shown(c.size.rows, c.size.columns);
        shown.feed(terminal.output());
        EXPECT_EQ(shown.bells(), c.bells);
        if (c.size.rows == 25 && c.ending == Ending::HungUp) {
            EXPECT_EQ(allAscii(shown), c.ascii);
            if (c.readout != nullptr) {
                std::string value = shown.rowText(20).substr(48, 6);
                std::erase(value, ' ');
                EXPECT_EQ(value, c.readout);
            }
        }
    }
}

// Where the terminal is known to answer at once, the question goes out
// alone and the first frame waits for the answer (a short while at most):
// a wide terminal never sees the Unicode glyphs of a first frame, and a
// terminal that does not answer after all gets them once the wait is over.
TEST(GlyphWidth, TheFirstFrameWaitsBrieflyWhereTheAnswerComesAtOnce) {
    const struct {
        const char* label;
        std::vector<Step> script;
        bool ascii;
        milliseconds firstFrameAfter;
    } cases[] = {
        {"wide, answered in 25 ms", {{25ms, "\x1b[2;3R"}}, true, 25ms},
        {"narrow, answered in 2 ms", {{2ms, "\x1b[2;2R"}}, false, 2ms},
        {"no answer", {}, false, TerminalDevice::kFirstFrameWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalProfile profile;
        profile.checkGlyphWidth = true;
        profile.answersSoon = true;
        profile.answersAtOnce = true;
        ScriptedTerminal terminal(c.script);
        TerminalDevice device(terminal, profile);
        TextConsole console(device);
        console.clearScreen();
        console.writeText("\xC9\xCD\xBB");
        const auto start = terminal.now();
        console.present();
        EXPECT_EQ(terminal.now() - start, c.firstFrameAfter);
        const std::string& output = terminal.output();
        const std::size_t asked = output.find("\x1b[6n");
        ASSERT_NE(asked, std::string::npos);
        const std::string frame = output.substr(asked + 4);
        EXPECT_EQ(frame.find("\u2554") == std::string::npos, c.ascii) << "the first frame's glyphs";
        EXPECT_EQ(frame.find("+=+") != std::string::npos, c.ascii);
    }
}

bool anyGlyphOutsideAscii(const ScreenModel& screen) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::string& glyph = screen.at(row, column).glyph;
            if (glyph.empty() || static_cast<unsigned char>(glyph[0]) >= 0x80) return true;
        }
    }
    return false;
}

// Where the terminal is known to answer soon but not at once (VTE), the
// first frame goes out at once with the glyphs outside ASCII left blank, and they follow as the
// answer says (or, with no answer, once the hold is over): a terminal that
// draws them wide never shows one, however its screen is caught between
// writes, and none waits for the answer to see the rest of the screen.
TEST(GlyphWidth, WhereAnAnswerComesSoonTheFirstFrameWaitsForNothing) {
    const struct {
        const char* label;
        std::vector<Step> script;
        bool wide;
        milliseconds glyphsAfter;
    } cases[] = {
        {"wide, answered in 25 ms", {{25ms, "\x1b[2;3R"}}, true, 25ms},
        {"narrow, answered in 20 ms (VTE)", {{20ms, "\x1b[2;2R"}}, false, 20ms},
        {"narrow, answered in 2 ms", {{2ms, "\x1b[2;2R"}}, false, 2ms},
        {"no answer", {}, false, TerminalDevice::kGlyphsHeldAtMost},
    };
    const std::vector<std::string> startup = test::goldenLines("startup.screen");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalProfile profile;
        profile.checkGlyphWidth = true;
        profile.answersSoon = true;
        ScriptedTerminal terminal(c.script);
        TerminalDevice device(terminal, profile);
        HeadlessRun(device).run();

        const std::vector<Step>& writes = terminal.writes();
        ASSERT_GE(writes.size(), 2U);
        EXPECT_EQ(writes.front().after, 0ms) << "the first frame waited";
        EXPECT_NE(writes.front().bytes.find("Node Address"), std::string::npos);
        ScreenModel shown(25, 80);
        shown.feed(writes.front().bytes);
        EXPECT_FALSE(anyGlyphOutsideAscii(shown));
        EXPECT_EQ(shown.rowText(20), startup[19]);
        EXPECT_EQ(writes[1].after, c.glyphsAfter);

        ScreenModel asDrawn(25, 80);
        if (c.wide) asDrawn.drawOutsideAsciiWide();
        for (const Step& write : writes) {
            asDrawn.feed(write.bytes);
            if (c.wide) {
                EXPECT_FALSE(anyGlyphOutsideAscii(asDrawn)) << "after the write at " << write.after.count() << " ms";
            }
        }
        if (c.wide) {
            EXPECT_EQ(asDrawn.at(8, 20).glyph, "+");
        } else {
            EXPECT_TRUE(test::sameRows(startup, asDrawn.rows()));
        }
    }
}

// On a terminal that draws the glyphs two cells wide the first frame
// overflows its rows; the repaint after the wide answer leaves nothing of
// it, at 80x25 and in a larger terminal, with and without erases and REP.
// Nor of the question's own glyph, where the first frame held the glyphs
// back or waited for the answer, on a terminal whose erase of the screen
// leaves the right half of a wide glyph (mlterm --ac=2).
TEST(GlyphWidth, TheRepaintAfterAWideAnswerLeavesNoStrayCell) {
    const struct {
        const char* label;
        TerminalSize size;
        bool erases;
        bool answersSoon = false;
        bool keepsRightHalves = false;
        bool answersAtOnce = false;
    } cases[] = {
        {"80x25, erases and REP", {25, 80}, true},
        {"100x30, erases and REP", {30, 100}, true},
        {"100x30, every cell written", {30, 100}, false},
        {"80x25, glyphs held, an erase that leaves right halves", {25, 80}, true, true, true},
        {"100x30, glyphs held, an erase that leaves right halves", {30, 100}, true, true, true},
        {"80x25, the first frame waiting, an erase that leaves right halves (mlterm)", {25, 80}, true, true, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalProfile profile;
        profile.checkGlyphWidth = true;
        profile.answersSoon = c.answersSoon;
        profile.answersAtOnce = c.answersAtOnce;
        profile.eraseInColour = profile.eraseCharacters = profile.repeatCharacter = c.erases;
        ScriptedTerminal terminal({{1ms, "\x1b[2;3R"}, {1ms, "\x1b[A"}}, c.size);
        TerminalDevice device(terminal, profile);
        HeadlessRun(device).run();

        ScreenModel wide(c.size.rows, c.size.columns);
        wide.drawOutsideAsciiWide();
        if (c.keepsRightHalves) wide.eraseScreenKeepsWideRightHalves();
        wide.feed(terminal.output());
        ScreenModel narrow(c.size.rows, c.size.columns);
        narrow.feed(terminal.output());
        ASSERT_TRUE(allAscii(narrow)) << "repainted in the stand-ins";
        EXPECT_TRUE(test::sameRows(narrow.rows(), wide.rows()));
        for (int column = 1; column <= c.size.columns; ++column) {
            EXPECT_EQ(wide.at(2, column).background, narrow.at(2, column).background) << "row 2, column " << column;
        }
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
