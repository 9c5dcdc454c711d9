// quorl-switches.exe --check under wine in a tmux pane, on both output
// paths, its report redirected to a file: each prompt answered with the
// key records Windows itself writes (the click as the console's mouse
// records), y to each question, the question after the exit answered by a
// line typed in the pane; then the report read back and the console as the
// check left it. console_probe starts the program with its own standard
// output, so the probe's verdict on the console follows the report in the
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tmux_session.h"
#include "wine_run.h"

namespace quorl::test {
namespace {

using std::chrono::milliseconds;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        while (!line.empty() && line.back() == '\r') line.pop_back();  // the probe's, in text mode
        out.push_back(line);
    }
    return out;
}

bool hasLine(const std::vector<std::string>& report, const std::string& line) {
    return std::find(report.begin(), report.end(), line) != report.end();
}

bool hasLineStarting(const std::vector<std::string>& report, const std::string& start) {
    return std::any_of(report.begin(), report.end(), [&](const std::string& l) { return l.starts_with(start); });
}

int checks = 0;

// quorl-switches.exe --check > FILE in a pane of its own, started by
// console_probe, whose own verdict lands in FILE too.
class WineCheck {
public:
    explicit WineCheck(const std::string& environment)
        : files_("/tmp/quorl-wine-check-" + std::to_string(::getpid()) + "-" + std::to_string(++checks)),
          session_("env NO_COLOR= " + environment + " " +
                       underWine(std::string(QUORL_CONSOLE_PROBE) + " run '" + windowsPath(files_ + ".pid") + "' '" +
                                 windowsPath(QUORL_BINARY) + "' --check") +
                       " > " + files_ + ".txt; echo \"exit status $?\"; sleep 600",
                   80, 25) {}
    ~WineCheck() {
        std::remove((files_ + ".pid").c_str());
        std::remove((files_ + ".txt").c_str());
    }
    WineCheck(const WineCheck&) = delete;
    WineCheck& operator=(const WineCheck&) = delete;

    TmuxSession& pane() { return session_; }
    std::string report() const { return fileText(files_ + ".txt"); }

    std::string pid() { return startedProcessId(files_ + ".pid"); }

    // What the buffer the console shows holds, whatever the pane shows.
    std::string buffer() { return probe("text " + pid()); }

    bool bufferHolds(const std::string& wanted, std::chrono::seconds within = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            // The rows run on: wine keeps the virtual-terminal path's
            // output as characters, which wrap.
            std::string rows = buffer();
            std::erase(rows, '\n');
            std::erase(rows, '\r');
            if (rows.find(wanted) != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }

    // Writes `records` ("keys" or "mouse" as console_probe takes them),
    // then waits until the program has drawn anew: the next prompt shows
    // only once the answer to this one is taken, and a prompt's answer is
    // all that comes before it.
    bool answer(const std::string& kind, const std::string& records) {
        const std::string before = buffer();
        probe(kind + " " + pid() + " " + records);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (buffer() != before) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }

    // The pane's shell has said how the probe ended; the question after
    // the exit may take wine a few seconds to hand on.
    bool ended() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (session_.text().find("exit status") != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }

private:
    std::string files_;
    TmuxSession session_;
};

struct Answer {
    const char* label;
    std::string kind;     // "keys" or "mouse"
    std::string records;  // as console_probe takes them
};

// Grey keys with ENHANCED_KEY, as a PC keyboard gives them; the click on
// switch 4's knob for address 0 after the keys above (Up, Down, Left,
// Right, PgUp, PgDn, Ins, Del, Home: address 0 again), where the prompt
// names it: row 11, column 38, the buffer's cell 37,10.
std::vector<Answer> answersAsAsked() {
    return {{"Up", "keys", "26:48:0:100"},         {"Down", "keys", "28:50:0:100"},
            {"Left", "keys", "25:4b:0:100"},       {"Right", "keys", "27:4d:0:100"},
            {"PgUp", "keys", "21:49:0:100"},       {"PgDn", "keys", "22:51:0:100"},
            {"Ins", "keys", "2d:52:0:100"},        {"Del", "keys", "2e:53:0:100"},
            {"Home", "keys", "24:47:0:100"},       {"F1", "keys", "70:3b:0:0"},
            {"+", "keys", "bb:d:2b:0"},            {"click", "mouse", "37:10:1:0 37:10:0:0"},
            {"box lines", "keys", "59:15:79:0"},   {"16 colours", "keys", "59:15:79:0"},
            {"blue rows", "keys", "59:15:79:0"},   {"Esc", "keys", "1b:1:1b:0"}};
}

TEST(WineCheck, AReportOfEveryPromptAnsweredOnAConsoleGivenBack) {
    struct Case {
        const char* label;
        std::string environment;
        std::string path;  // the report's path line
        std::string upRecords;
        int status;
        std::string upLine;
        std::string tally;
    };
    const std::string up = "Up: as expected ({down vk 26 scan 48 char U+0000 state 100}: Up)";
    const std::string x = "Up: {down vk 58 scan 2d char 'x' state 0}: 'x', not Up";
    const std::string classic = "path: classic: cells on a buffer of the program's own (under wine)";
    const std::string vt = "path: virtual terminal (QUORL_CONSOLE_OUTPUT)";
    const Case cases[] = {
        {"classic, as asked", "", classic, "26:48:0:100", 0, up, "17 of 17 as expected"},
        {"classic, x for Up", "", classic, "58:2d:78:0", 1, x, "16 of 17 as expected"},
        {"virtual terminal, as asked", "QUORL_CONSOLE_OUTPUT=vt", vt, "26:48:0:100", 0, up, "17 of 17 as expected"},
        {"virtual terminal, x for Up", "QUORL_CONSOLE_OUTPUT=vt", vt, "58:2d:78:0", 1, x, "16 of 17 as expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WineCheck check(c.environment);
        ASSERT_TRUE(check.pane().ok());
        // wine takes seconds over the first frames of the virtual-terminal path.
        ASSERT_TRUE(check.bufferHolds("Press Up", std::chrono::seconds(30))) << check.buffer();
        std::vector<Answer> answers = answersAsAsked();
        answers[0].records = c.upRecords;
        for (const Answer& answer : answers) {
            ASSERT_TRUE(check.answer(answer.kind, answer.records)) << answer.label << "\n" << check.buffer();
        }
        ASSERT_TRUE(check.bufferHolds("Is your screen back as it was before the check? [y/n]")) << check.buffer();
        check.pane().sendKeys("y Enter");
        ASSERT_TRUE(check.ended()) << check.pane().text();
        EXPECT_NE(check.pane().text().find("exit status " + std::to_string(c.status)), std::string::npos)
            << check.pane().text();

        const std::string text = check.report();
        const std::vector<std::string> report = lines(text);
        const auto tally = std::find(report.begin(), report.end(), c.tally);
        ASSERT_NE(tally, report.end()) << text;
        // Then the probe's verdict: the modes, code page, window and cursor
        // as they were; the screen holds the question and its answer.
        ASSERT_GE(report.end() - tally, 3) << text;
        EXPECT_EQ(*(tally + 1), "") << text;
        EXPECT_TRUE(*(tally + 2) == "console as before" || *(tally + 2) == "console changed: screen") << text;

        for (const char* start : {"quorl-switches: ", "system: Windows ", "host: ", "code pages: console input ",
                                  "console modes before: input ", "console modes during: input b8, ", "glyphs: ",
                                  "start-up question: ", "window: 80x25", "standard handles: input the console, "
                                  "output a file"}) {
            EXPECT_TRUE(hasLineStarting(report, start)) << start << "\n" << text;
        }
        EXPECT_NE(text.find("waits with WaitForMultipleObjects()"), std::string::npos) << text;
        EXPECT_TRUE(hasLine(report, c.path)) << text;
        EXPECT_TRUE(hasLine(report, c.upLine)) << text;
        for (const char* line :
             {"Down: as expected ({down vk 28 scan 50 char U+0000 state 100}: Down)",
              "PgUp: as expected ({down vk 21 scan 49 char U+0000 state 100}: PgUp)",
              "Home: as expected ({down vk 24 scan 47 char U+0000 state 100}: Home)",
              "F1: as expected ({down vk 70 scan 3b char U+0000 state 0}: F1)",
              "+: as expected ({down vk bb scan d char '+' state 0}: '+')",
              "Click on switch 4: as expected ({mouse at 37,10 buttons 1 flags 0} {mouse at 37,10 buttons 0 flags 0}: "
              "a press at row 11, column 38, on switch 4)",
              "Box lines: as expected ({down vk 59 scan 15 char 'y' state 0}: 'y')",
              "Esc: as expected ({down vk 1b scan 1 char U+001B state 0}: Esc)",
              "Screen after Esc: as expected (\"y\": 'y')"}) {
            EXPECT_TRUE(hasLine(report, line)) << line << "\n" << text;
        }
    }
}

// Ctrl+C, the check's other way out, as the key record Windows writes with
// processed input off: the program's own exit, no question after it, the
// console as it was and the report of what was not asked.
TEST(WineCheck, CtrlCEndsTheCheckOnAConsoleGivenBack) {
    for (const std::string environment : {"", "QUORL_CONSOLE_OUTPUT=vt"}) {
        SCOPED_TRACE(environment.empty() ? "classic" : "virtual terminal");
        WineCheck check(environment);
        ASSERT_TRUE(check.pane().ok());
        ASSERT_TRUE(check.bufferHolds("Press Up", std::chrono::seconds(30))) << check.buffer();
        ASSERT_TRUE(check.answer("keys", "26:48:0:100"));
        ASSERT_TRUE(check.answer("keys", "43:2e:3:8"));
        ASSERT_TRUE(check.ended()) << check.pane().text();
        EXPECT_NE(check.pane().text().find("exit status 1"), std::string::npos) << check.pane().text();
        const std::string text = check.report();
        const std::vector<std::string> report = lines(text);
        EXPECT_TRUE(hasLine(report, "Down: {down vk 43 scan 2e char U+0003 state 8}: Ctrl+C, which ended the check"))
            << text;
        EXPECT_TRUE(hasLine(report, "Screen after Esc: not asked: the check was ended before")) << text;
        const auto tally = std::find(report.begin(), report.end(), "1 of 17 as expected");
        ASSERT_NE(tally, report.end()) << text;
        ASSERT_GE(report.end() - tally, 3) << text;
        // wine's console has no alternate screen: the virtual-terminal
        // path's output stays on the user's own as characters.
        EXPECT_EQ(*(tally + 2), environment.empty() ? "console as before" : "console changed: screen") << text;
    }
}

}  // namespace
}  // namespace quorl::test
