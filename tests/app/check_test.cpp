// --check's run on a terminal in memory, its answers scripted on the fake
// clock: what each prompt holds an answer to, the bound, a hang-up, a
// click named where the knob is on a centred screen, and the report's
// lines and tally.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_list.h"
#include "check_report.h"
#include "check_run.h"
#include "memory_terminal.h"
#include "recording_terminal.h"
#include "support/screen_model.h"
#include "size_notice.h"
#include "terminal_device.h"

namespace quorl::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// What each prompt gets, in order, when every one is answered as asked on
// an 80x25 terminal; the last is the line typed after the exit.
std::vector<std::string> answersAsAsked() {
    return {"\x1b[A",  "\x1b[B",  "\x1b[D",  "\x1b[C",  "\x1b[5~", "\x1b[6~",
            "\x1b[2~", "\x1b[3~", "\x1b[1~", "\x1bOP",  "+",       "\x1b[<0;38;11M\x1b[<0;38;11m",
            "y",       "y",       "y",       "\x1b"};
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct CheckOnMemory {
    explicit CheckOnMemory(TerminalSize size = {})
        : terminal(size), recording(terminal), device(recording, clicking()), screen(size.rows, size.columns) {}

    static TerminalProfile clicking() {
        TerminalProfile profile;
        profile.mouseReports = true;
        return profile;
    }

    // Each answer a second after the one before; `afterExit` is the line
    // typed once the terminal is given back (none: nothing in time).
    CheckReport run(const std::vector<std::string>& answers, std::optional<std::string> afterExit = "y") {
        for (const std::string& answer : answers) terminal.addInput(answer, seconds(1));
        CheckFrontEnd frontEnd;
        frontEnd.takeArrived = [this] {
            // Called as each answer is taken: the prompt it answered is on
            // the screen.
            screen.feed(terminal.output());
            terminal.clearOutput();
            const ScreenOrigin origin = screenOrigin(terminal.size().columns, terminal.size().rows);
            prompts.push_back(trimmed(screen.rowText(origin.row + kPromptRow - 1)));
            const std::string bytes = recording.takeRead();
            return bytes.empty() ? std::string() : escapedBytes(bytes);
        };
        frontEnd.screenOrigin = [this] {
            const ScreenOrigin origin = screenOrigin(terminal.size().columns, terminal.size().rows);
            return ScreenCell{origin.row, origin.column};
        };
        frontEnd.display = [] { return CheckDisplay{}; };
        frontEnd.askAfterExit = [this, afterExit](const std::string& question, milliseconds) {
            releasedBeforeQuestion = terminal.released();
            askedAfterExit.push_back(question);
            return afterExit;
        };
        CheckReport report;
        report.results = runChecks(device, frontEnd);
        return report;
    }

    MemoryTerminal terminal;
    RecordingTerminal recording;
    TerminalDevice device;
    ScreenModel screen;
    std::vector<std::string> prompts;  // the prompt row, as each answer was taken
    std::vector<std::string> askedAfterExit;
    bool releasedBeforeQuestion = false;
};

const CheckResult& resultFor(const CheckReport& report, const std::string& label) {
    for (const CheckResult& result : report.results) {
        if (result.label == label) return result;
    }
    static const CheckResult kMissing{"(missing)", false, "no such line"};
    return kMissing;
}

std::string lastLine(const std::string& text) {
    const std::size_t end = text.size() - 1;  // the final newline
    return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
}

TEST(CheckRun, EveryAnswerAsAskedIsAsExpected) {
    CheckOnMemory check;
    const CheckReport report = check.run(answersAsAsked());
    ASSERT_EQ(report.results.size(), 17u);
    for (const CheckResult& result : report.results) {
        EXPECT_TRUE(result.asExpected) << result.label << ": " << result.detail;
    }
    EXPECT_TRUE(report.allAsExpected());
    EXPECT_EQ(resultFor(report, "Up").detail, "as expected (\"\\x1b[A\": Up)");
    EXPECT_EQ(resultFor(report, "Click on switch 4").detail,
              "as expected (\"\\x1b[<0;38;11M\\x1b[<0;38;11m\": a press at row 11, column 38, on switch 4)");
    EXPECT_EQ(lastLine(report.text()), "17 of 17 as expected");
    // Each prompt was on the screen as its answer came, one at a time; the
    // terminal was given back before the last question, which is asked on
    // the shell's screen.
    const std::vector<std::string> shown(check.prompts.begin() + 1, check.prompts.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Press Up", "Press Down", "Press Left", "Press Right", "Press PgUp",
                                               "Press PgDn", "Press Ins", "Press Del", "Press Home", "Press F1",
                                               "Press +", "Click the knob of switch 4 at row 11, column 38",
                                               "Do the box lines of the panel join, with no gaps? [y/n]",
                                               "Does the row below show 16 different colours? [y/n]",
                                               "Are the title's row and the readout's row blue all the way "
                                               "across? [y/n]",
                                               "Press Esc"}));
    EXPECT_TRUE(check.releasedBeforeQuestion);
    EXPECT_EQ(check.askedAfterExit, std::vector<std::string>{"Is your screen back as it was before the check? [y/n]"});
}

// One answer changed from those asked: the line it gets, and one less in
// the tally.
TEST(CheckRun, AnAnswerOtherThanAskedSaysWhatCame) {
    struct Case {
        const char* label;
        std::size_t prompt;  // the answer replaced
        std::string answer;
        std::string line;  // the label's line
    };
    const Case cases[] = {
        {"a letter for Up", 0, "x", "Up: \"x\": 'x', not Up"},
        {"two keys at once", 0, "\x1b[A\x1b[A", "Up: \"\\x1b[A\\x1b[A\": Up, Up, not Up"},
        {"Ctrl+Up, a key of its own", 0, "\x1b[1;5A", "Up: \"\\x1b[1;5A\": the extended key of scan code 141, not Up"},
        {"the keypad's Home of rxvt for PgUp", 4, "\x1b[7~", "PgUp: \"\\x1b[7~\": Home, not PgUp"},
        {"an unknown sequence for F1", 9, "\x1b[99~", "F1: \"\\x1b[99~\": an unknown key, not F1"},
        {"a click beside the switches", 11, "\x1b[<0;10;11M\x1b[<0;10;11m",
         "Click on switch 4: \"\\x1b[<0;10;11M\\x1b[<0;10;11m\": a press at row 11, column 10, on no switch, not a "
         "press on switch 4"},
        {"a click on the next switch", 11, "\x1b[<0;43;11M",
         "Click on switch 4: \"\\x1b[<0;43;11M\": a press at row 11, column 43, on switch 5, not a press on switch 4"},
        {"a key for the click", 11, "\x1b[A", "Click on switch 4: \"\\x1b[A\": Up, not a press on switch 4"},
        {"no to the box lines", 12, "n", "Box lines: answered n"},
        {"neither y nor n", 13, "\r", "16 colours: \"\\x0d\": Enter, not y or n"},
        {"a letter for Esc", 15, "q", "Esc: \"q\": 'q', not Esc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> answers = answersAsAsked();
        answers[c.prompt] = c.answer;
        CheckOnMemory check;
        const CheckReport report = check.run(answers);
        ASSERT_EQ(report.results.size(), 17u);
        const std::string text = report.text();
        EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << text;
        EXPECT_EQ(lastLine(text), "16 of 17 as expected");
        // Whatever came for Esc, the terminal was given back.
        EXPECT_TRUE(check.terminal.released());
    }
}

TEST(CheckRun, APromptNotAnsweredWithinTheBoundIsRecordedAndTheNextAsked) {
    std::vector<std::string> answers = answersAsAsked();
    CheckOnMemory check;
    // Down comes only after the bound: it is the answer to Left's prompt.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        check.terminal.addInput(answers[i], i == 1 ? kCheckPromptBound + seconds(1) : seconds(1));
    }
    const CheckReport report = check.run({});
    ASSERT_EQ(report.results.size(), 17u);
    EXPECT_EQ(resultFor(report, "Down").detail, "nothing came within 60 s");
    EXPECT_EQ(resultFor(report, "Left").detail, "\"\\x1b[B\": Down, not Left");
    EXPECT_FALSE(report.allAsExpected());
}

TEST(CheckRun, NoLineTypedAfterTheExit) {
    CheckOnMemory check;
    const CheckReport report = check.run(answersAsAsked(), std::nullopt);
    EXPECT_EQ(resultFor(report, "Screen after Esc").detail, "nothing came within 60 s");
    EXPECT_EQ(lastLine(report.text()), "16 of 17 as expected");
}

TEST(CheckRun, AHangUpEndsTheChecksAndGivesTheTerminalBack) {
    CheckOnMemory check;
    check.terminal.addInput("\x1b[A", seconds(1));
    check.terminal.addHangUp(seconds(1));
    const CheckReport report = check.run({});
    ASSERT_EQ(report.results.size(), 17u);
    EXPECT_TRUE(resultFor(report, "Up").asExpected);
    EXPECT_EQ(resultFor(report, "Down").detail, "the display went away");
    EXPECT_EQ(resultFor(report, "Esc").detail, "not asked: the display went away before");
    EXPECT_EQ(resultFor(report, "Screen after Esc").detail, "not asked: the display went away before");
    EXPECT_TRUE(check.askedAfterExit.empty());
    EXPECT_TRUE(check.terminal.released());
    EXPECT_EQ(lastLine(report.text()), "1 of 17 as expected");
}

TEST(CheckRun, CtrlCEndsTheCheckAndGivesTheTerminalBack) {
    std::vector<std::string> answers = answersAsAsked();
    answers[2] = "\x03";
    CheckOnMemory check;
    const CheckReport report = check.run(answers);
    ASSERT_EQ(report.results.size(), 17u);
    EXPECT_EQ(resultFor(report, "Left").detail, "\"\\x03\": Ctrl+C, which ended the check");
    EXPECT_EQ(resultFor(report, "Right").detail, "not asked: the check was ended before");
    EXPECT_EQ(resultFor(report, "Screen after Esc").detail, "not asked: the check was ended before");
    EXPECT_TRUE(check.askedAfterExit.empty());
    EXPECT_TRUE(check.terminal.released());
    EXPECT_EQ(lastLine(report.text()), "2 of 17 as expected");
}

// On a terminal larger than the screen, the click names the knob where the
// centred screen shows it, and a press there is the switch.
TEST(CheckRun, TheClickIsNamedWhereTheCentredScreenShowsTheKnob) {
    std::vector<std::string> answers = answersAsAsked();
    answers[11] = "\x1b[<0;48;13M\x1b[<0;48;13m";
    CheckOnMemory check(TerminalSize{30, 100});
    const CheckReport report = check.run(answers);
    ASSERT_EQ(check.prompts.size(), 17u);
    EXPECT_EQ(check.prompts[12], "Click the knob of switch 4 at row 13, column 48");
    EXPECT_TRUE(resultFor(report, "Click on switch 4").asExpected) << resultFor(report, "Click on switch 4").detail;
}

TEST(CheckRun, TheKnobMovesWithItsBit) {
    EXPECT_EQ(knobCell(4, 0).row, 11);
    EXPECT_EQ(knobCell(4, 0).column, 38);
    EXPECT_EQ(knobCell(4, 8).row, 12);
    EXPECT_EQ(knobCell(1, 1).row, 12);
    EXPECT_EQ(knobCell(1, 1).column, 23);
    EXPECT_EQ(knobCell(8, 127).row, 11);
}

// The questions follow what the display shows; the keys are always asked.
TEST(CheckRun, TheQuestionsFollowTheDisplay) {
    const auto labels = [](const CheckDisplay& display) {
        std::string out;
        for (const CheckPrompt& prompt : checkPrompts(display)) out += prompt.label + "|";
        return out;
    };
    const std::string keys = "Up|Down|Left|Right|PgUp|PgDn|Ins|Del|Home|F1|+|";
    EXPECT_EQ(labels({}), keys + "Click on switch 4|Box lines|16 colours|Blue rows|Esc|Screen after Esc|");
    EXPECT_EQ(labels({.colour = false, .boxGlyphs = false, .clicks = false}), keys + "Esc|Screen after Esc|");
    using AfterExit = CheckDisplay::AfterExit;
    EXPECT_EQ(checkPrompts({.afterExit = AfterExit::Cleared}).back().text,
              "Is the screen cleared, the cursor at its top? [y/n]");
    EXPECT_EQ(checkPrompts({.afterExit = AfterExit::BackOrCleared}).back().text,
              "Is your screen back as before the check, or else cleared, the cursor at its top? [y/n]");
}

TEST(CheckRun, BytesAreEscapedToOneLineOfText) {
    EXPECT_EQ(escapedBytes("\x1b[A"), "\"\\x1b[A\"");
    EXPECT_EQ(escapedBytes("a\"b\\c\n\x7f\xc3\xa9"), "\"a\\\"b\\\\c\\x0a\\x7f\\xc3\\xa9\"");
}

}  // namespace
}  // namespace quorl::test
