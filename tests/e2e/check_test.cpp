// quorl-switches --check in tmux, its report redirected to a file: each
// prompt answered as it comes (keys as tmux sends them, the click as the
// SGR report of the cell it names, y to each question), the report read
// back, and the terminal as the check leaves it.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tmux_session.h"

namespace quorl::test {
namespace {

// Two tests drive the check from a script of prompt and key pairs. answerThePrompts walks the
// script in step with the screen: it sends an answer only once the matching prompt stands on
// kPromptRow, so keys can't run ahead of the program. The tests then wait for the exit status row
// before they open the report, because the file is complete only when the program has ended. The
// report is split into lines and matched whole, or by its start where the rest varies.
constexpr int kPromptRow = 17;

// Strips spaces at both ends and keeps those between words: "  Press Up " has its first other
// character at 2 and its last at 9, so 9 - 2 + 1 = 8 characters are kept. A row of spaces gives
// npos, handled apart because substr would throw on it.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The newline that ends the text adds no empty last entry, so back() on the result is the last
// line written. Empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
}

bool hasLine(const std::vector<std::string>& report, const std::string& line) {
    return std::find(report.begin(), report.end(), line) != report.end();
}

bool hasLineStarting(const std::vector<std::string>& report, const std::string& start) {
    return std::any_of(report.begin(), report.end(), [&](const std::string& l) { return l.starts_with(start); });
}

struct Answer {
    const char* prompt;  // as shown; a click's is matched by its start
    std::string keys;    // tmux key names, or "click"
};

// The order is the order of asking, and the first test replaces entry 0, the one for Up. These 16
// answers and the question after the exit make the 17 of the tally. IC and DC are tmux's names for
// Insert and Delete.
std::vector<Answer> answersAsAsked() {
    return {{"Press Up", "Up"},       {"Press Down", "Down"}, {"Press Left", "Left"},   {"Press Right", "Right"},
            {"Press PgUp", "PageUp"}, {"Press PgDn", "PageDown"}, {"Press Ins", "IC"},  {"Press Del", "DC"},
            {"Press Home", "Home"},   {"Press F1", "F1"},     {"Press +", "+"},
            {"Click the knob of switch 4 at row ", "click"},
            {"Do the box lines of the panel join, with no gaps? [y/n]", "y"},
            {"Does the row below show 16 different colours? [y/n]", "y"},
            {"Are the title's row and the readout's row blue all the way across? [y/n]", "y"},
            {"Press Esc", "Escape"}};
}

// Answers each prompt once it shows; then, where `toTheEnd`, the question
// on the shell's screen. False, with the screen, where a prompt did not come.
::testing::AssertionResult answerThePrompts(TmuxSession& session, const std::vector<Answer>& answers,
                                            bool toTheEnd = true) {
    for (const Answer& answer : answers) {
        const std::string wanted = answer.prompt;
        std::string shown;
        // The lambda leaves the row it last saw in `shown`, so after a successful wait that holds
        // the full click prompt, cell included, for the parsing below.
        const bool came = session.waitFor([&](const ScreenModel& s) {
            shown = trimmed(s.rowText(kPromptRow));
            return answer.keys == "click" ? shown.starts_with(wanted) : shown == wanted;
        });
        if (!came) return ::testing::AssertionFailure() << "no prompt \"" << wanted << "\":\n" << session.text();
        if (answer.keys == "click") {
            // "... at row R, column C"
            int row = 0;
            int column = 0;
            // The npos test comes first, so the offset is added to the pointer only when the text
            // was found. Both numbers must be read, or no click is sent.
            const std::size_t at = shown.rfind(" at row ");
            if (at == std::string::npos ||
                std::sscanf(shown.c_str() + at, " at row %d, column %d", &row, &column) != 2) {
                return ::testing::AssertionFailure() << "no cell in \"" << shown << "\"";
            }
            // The prompt names the row first, the SGR report the column first: "at row 11, column
            // 38" becomes 0;38;11, sent once with M for the press and once with m for the release.
            const std::string report = "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row);
            session.sendFromClientTerminal(hexOf(report + "M" + report + "m"));
        } else {
            session.sendKeys(answer.keys);
        }
    }
    if (!toTheEnd) return ::testing::AssertionSuccess();
    // This question comes after the program has left its own screen, so it is looked for on row 1
    // and not on kPromptRow.
    if (!session.waitFor([](const ScreenModel& s) {
            return s.rowText(1).starts_with("Is your screen back as it was before the check? [y/n]");
        })) {
        return ::testing::AssertionFailure() << "no question after the exit:\n" << session.text();
    }
    // Unlike the y answers before it, this one is sent with Enter.
    session.sendKeys("y Enter");
    return ::testing::AssertionSuccess();
}

TEST(CheckInTmux, AReportOfEveryPromptAnsweredOnATerminalGivenBack) {
    struct Case {
        const char* label;
        std::string upKey;
        int status;
        std::string upLine;
        std::string tally;
    };
    // A wrong key doesn't stop the check: with x for Up the remaining prompts are still answered,
    // one answer fewer counts, and the exit status turns from 0 to 1.
    const Case cases[] = {
        {"every prompt answered as asked", "Up", 0, "Up: as expected (\"\\x1b[A\": Up)", "17 of 17 as expected"},
        {"x for Up", "x", 1, "Up: \"x\": 'x', not Up", "16 of 17 as expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The process id keeps test processes running at the same time off each other's file, and
        // the removal keeps an old report from being read as this one.
        const std::string path = "/tmp/quorl-e2e-check-" + std::to_string(::getpid()) + ".txt";
        std::remove(path.c_str());
        TmuxSession session(programCommand("", "--check > " + path), 80, 25);
        ASSERT_TRUE(session.ok());
        std::vector<Answer> answers = answersAsAsked();
        answers[0].keys = c.upKey;
        ASSERT_TRUE(answerThePrompts(session, answers));
        const std::string ended = "exit status " + std::to_string(c.status);
        // The status stands on row 2 here because the question after the exit takes row 1.
        ASSERT_TRUE(session.waitFor([&](const ScreenModel& s) { return s.rowText(2).starts_with(ended); }))
            << session.text();

        // Given back: the shell's screen, the cursor shown, no mouse mode.
        EXPECT_EQ(session.paneFormat("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 0 0");

        const std::vector<std::string> report = lines(fileText(path));
        // Stops the test before back() is called on an empty vector.
        ASSERT_FALSE(report.empty());
        EXPECT_TRUE(hasLine(report, "TERM: \"xterm-256color\"")) << fileText(path);
        EXPECT_TRUE(hasLineStarting(report, "locale: LC_ALL=\"C.UTF-8\"")) << fileText(path);
        EXPECT_TRUE(hasLineStarting(report, "build: ")) << fileText(path);
        EXPECT_NE(fileText(path).find("waits with " + std::string(QUORL_EXPECTED_WAIT) + "()"), std::string::npos);
        EXPECT_TRUE(hasLineStarting(report, "start-up question: answered \"\\x1b[")) << fileText(path);
        EXPECT_TRUE(hasLine(report, c.upLine)) << fileText(path);
        // The doubled backslashes are meant: the report spells the Esc byte out as the four
        // characters \x1b, so these lines hold no control bytes.
        for (const char* line : {"Down: as expected (\"\\x1b[B\": Down)", "PgUp: as expected (\"\\x1b[5~\": PgUp)",
                                 "Ins: as expected (\"\\x1b[2~\": Ins)", "Home: as expected (\"\\x1b[1~\": Home)",
                                 "F1: as expected (\"\\x1bOP\": F1)", "+: as expected (\"+\": '+')",
                                 "Esc: as expected (\"\\x1b\": Esc)", "Screen after Esc: as expected (\"y\": 'y')"}) {
            EXPECT_TRUE(hasLine(report, line)) << line << "\n" << fileText(path);
        }
        EXPECT_TRUE(hasLineStarting(report, "Click on switch 4: as expected (")) << fileText(path);
        EXPECT_EQ(report.back(), c.tally);
        std::remove(path.c_str());
    }
}

// Ctrl+C, the check's other way out: the program's own exit, no question
// after it, and the report of what was not asked.
TEST(CheckInTmux, CtrlCEndsTheCheckOnATerminalGivenBack) {
    const std::string path = "/tmp/quorl-e2e-check-ctrl-c-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    TmuxSession session(programCommand("", "--check > " + path), 80, 25);
    ASSERT_TRUE(session.ok());
    // Up is answered as asked and Ctrl+C is sent at the Down prompt. The false skips the wait for
    // the question after the exit, which doesn't come on this way out.
    ASSERT_TRUE(answerThePrompts(session, {{"Press Up", "Up"}, {"Press Down", "C-c"}}, false));
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(1).starts_with("exit status 1"); }))
        << session.text();
    EXPECT_EQ(session.paneFormat("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 0 0");
    const std::vector<std::string> report = lines(fileText(path));
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(hasLine(report, "Down: \"\\x03\": Ctrl+C, which ended the check")) << fileText(path);
    EXPECT_TRUE(hasLine(report, "Screen after Esc: not asked: the check was ended before")) << fileText(path);
    // Up is the one answer that counts; prompts not reached still belong to the 17.
    EXPECT_EQ(report.back(), "1 of 17 as expected");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace quorl::test
