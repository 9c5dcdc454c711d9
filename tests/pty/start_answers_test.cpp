// Keys typed around the start-up answers, on a pty that plays the terminal:
// the cursor report (asked on row 2) and the device attributes asked after
// it. Esc before a click, Esc and a key while the answers are owed, Ctrl+F3
// and Alt+F3 before the answer each do what a user typed; the device
// attributes end the wait at once; an answer past its wait is no key and no
// beep; st's editing keys, as st sends them in either keypad mode, are keys.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"

namespace quorl::test {
namespace {

using namespace std::chrono_literals;
using pty::AnswerPiece;
using pty::Clock;

constexpr char kEsc[] = "\x1b";
constexpr char kBothAnswers[] = "\x1b[2;2R\x1b[?62;22c";
// Runs that show a timing fault only now and then are repeated.
constexpr int kRuns = 5;

pty::SpawnOptions terminalAnswering(std::vector<AnswerPiece> answer, const char* term = "xterm-256color") {
    pty::SpawnOptions options = programOptions();
    options.cursorReport = std::move(answer);
    options.keepInput = true;
    for (std::string& variable : options.environment) {
        if (variable.starts_with("TERM=")) variable = std::string("TERM=") + term;
    }
    return options;
}

// The address the readout shows, and in which base.
std::string readout(const ScreenSession& session) {
    const std::string row = session.screen().rows().at(19);
    std::string value = row.substr(48, 6);
    std::erase(value, ' ');
    return (row.find("(Decimal)") != std::string::npos ? "decimal " : "hex ") + value;
}

bool drawnInAscii(const ScreenSession& session) {
    for (const std::string& row : session.screen().rows()) {
        if (std::ranges::any_of(row, [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; })) return false;
    }
    return true;
}

// The program ended on its own Esc, within the time its waits allow, and
// left nothing for the shell.
void expectEndedByEsc(ScreenSession& session) {
    const auto end = session.waitForEnd(4s);
    ASSERT_TRUE(end) << "still running";
    EXPECT_EQ(pty::describeStatus(end->status), "exited 0");
    EXPECT_EQ(session.leftInput(), "");
}

TEST(StartAnswers, EscBeforeAClickIsEscThenTheClick) {
    const struct {
        const char* label;
        std::vector<std::string> writes;  // 10 ms apart
    } cases[] = {
        {"in one read", {std::string(kEsc) + "\x1b[<0;38;12M\x1b[<0;38;12m"}},
        {"within the Esc wait", {kEsc, "\x1b[<0;38;12M\x1b[<0;38;12m"}},
        {"before a legacy report", {std::string(kEsc) + "\x1b[M #,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (int run = 0; run < kRuns; ++run) {
            pty::SpawnOptions options = terminalAnswering({{0ms, kBothAnswers}});
            options.environment.push_back("QUORL_SWITCHES_MOUSE=on");
            ScreenSession session(options);
            ASSERT_TRUE(showsScreen(session, startupScreen()));
            for (const std::string& bytes : c.writes) {
                session.send(bytes);
                session.readUntil([] { return false; }, 10ms);
            }
            expectEndedByEsc(session);
            EXPECT_EQ(session.screen().bells(), 0);
        }
    }
}

// A terminal that answers half a second late: till then everything is
// owed. Esc and then any key past the Esc wait is Esc; so is Esc twice.
TEST(StartAnswers, EscWhileTheAnswersAreOwedIsEsc) {
    for (const char* then : {"x", "\r", kEsc, "OP"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(then)));
        for (int run = 0; run < (then[0] == 'x' ? kRuns : 1); ++run) {
            ScreenSession session(terminalAnswering({{500ms, kBothAnswers}}));
            ASSERT_TRUE(session.readUntil([&] { return session.questions() >= 1; }));
            session.send(kEsc);
            session.readUntil([] { return false; }, 100ms);
            session.send(then);
            expectEndedByEsc(session);
            EXPECT_EQ(session.screen().bells(), 0);
        }
    }
}

// Ctrl+F3 and Alt+F3 typed before the answer are keys (unhandled, a beep
// each): the screen keeps its glyphs, and the answer that comes after them
// is no key.
TEST(StartAnswers, CtrlF3AndAltF3BeforeTheAnswerAreKeys) {
    for (int run = 0; run < kRuns; ++run) {
        ScreenSession session(terminalAnswering({{300ms, kBothAnswers}}));
        ASSERT_TRUE(session.readUntil([&] { return session.questions() >= 1; }));
        session.send("\x1b[1;5R\x1b[1;3R");
        EXPECT_TRUE(session.readUntil([&] { return session.screen().bells() >= 2; }, 2s));
        session.leftInput(100ms);  // the answer sent, and read
        EXPECT_TRUE(showsScreen(session, startupScreen())) << "taken for a wide answer";
        EXPECT_FALSE(session.readUntil([&] { return session.screen().bells() > 2; }, 300ms));
        session.send(kEsc);
        expectEndedByEsc(session);
    }
}

// The device attributes' answer says every answer is in: Esc typed just
// before it ends the program then, not at the answers' deadline, and
// neither answer reaches the shell, however late before that deadline it
// comes.
TEST(StartAnswers, TheDeviceAttributesEndTheWaitAtOnce) {
    const struct {
        const char* label;
        std::vector<AnswerPiece> answer;
    } cases[] = {
        {"both at once", {{150ms, kBothAnswers}}},
        {"the second 200 ms after the first", {{100ms, "\x1b[2;2R"}, {200ms, "\x1b[?62;22c"}}},
        {"the device attributes only", {{150ms, "\x1b[?6c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScreenSession session(terminalAnswering(c.answer));
        ASSERT_TRUE(session.readUntil([&] { return session.questions() >= 1; }));
        const auto asked = Clock::now();
        session.send(kEsc);
        const auto end = session.waitForEnd(4s);
        ASSERT_TRUE(end) << "still running";
        EXPECT_EQ(pty::describeStatus(end->status), "exited 0");
        EXPECT_LT(end->at - asked, 800ms) << "waited for the deadline";
        EXPECT_EQ(session.leftInput(), "");
        EXPECT_EQ(session.screen().bells(), 0);
    }
}

// Answers that come past their wait (a link with a round trip of more than
// a second), or with a pause inside them longer than any key's, are read
// as answers: no beep, no key, and a wide one still brings the ASCII
// stand-ins.
TEST(StartAnswers, AnAnswerLateOrCutIsNoKey) {
    const struct {
        const char* label;
        std::vector<AnswerPiece> answer;
        bool ascii;
    } cases[] = {
        {"narrow", {{1300ms, kBothAnswers}}, false},
        {"cut after its ESC for 600 ms", {{0ms, "\x1b"}, {600ms, "[2;3R\x1b[?62;22c"}}, true},
        {"cut inside its numbers for 600 ms", {{0ms, "\x1b[2"}, {600ms, ";2R\x1b[?62;22c"}}, false},
        {"wide", {{1300ms, "\x1b[2;3R\x1b[?62;22c"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScreenSession session(terminalAnswering(c.answer));
        ASSERT_TRUE(session.readUntil([&] { return session.questions() >= 1; }));
        EXPECT_EQ(session.leftInput(200ms), "");
        EXPECT_FALSE(session.nextChange(100ms)) << "the program ended by itself";
        EXPECT_EQ(session.screen().bells(), 0) << "a beep with no key typed";
        session.send("\x1b[A");
        EXPECT_TRUE(session.readUntil([&] { return readout(session) == "decimal 1"; }, 2s));
        EXPECT_EQ(drawnInAscii(session), c.ascii);
        session.send(kEsc);
        expectEndedByEsc(session);
    }
}

// st, by TERM: Ins doubles the jump, Del halves it, Home resets the
// address, as st sends them with the keypad in normal mode (the program
// leaves it so) and in application mode. No beep, and the readout stays
// decimal.
TEST(StartAnswers, StsEditingKeysAreKeys) {
    const struct {
        const char* label;
        const char* ins;
        const char* del;
        const char* home;
    } modes[] = {
        {"keypad in normal mode", "\x1b[4h", "\x1b[P", "\x1b[H"},
        {"keypad and cursor keys in application mode", "\x1b[2~", "\x1b[3~", "\x1b[1~"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.label);
        ScreenSession session(terminalAnswering({{0ms, kBothAnswers}}, "st-256color"));
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        const struct {
            std::string keys;
            int address;
        } steps[] = {
            {std::string(mode.ins) + "\x1b[5~", 64},
            {std::string(mode.del) + "\x1b[5~", 96},
            {mode.home, 0},
        };
        for (const auto& step : steps) {
            session.send(step.keys);
            const std::string expected = "decimal " + std::to_string(step.address);
            EXPECT_TRUE(session.readUntil([&] { return readout(session) == expected; }, 2s))
                << readout(session);
        }
        EXPECT_FALSE(session.readUntil([&] { return session.screen().bells() > 0; }, 100ms)) << "a beep";
        session.send(kEsc);
        expectEndedByEsc(session);
    }
}

}  // namespace
}  // namespace quorl::test
