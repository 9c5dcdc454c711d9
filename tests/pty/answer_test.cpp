// The question the program asks at start-up (where the glyphs may be drawn
// wide, a cursor position report) and every way out while its answer is
// out, on a pty that plays the terminal: its answer cut after the ESC, sent
// a byte at a time, late, from a terminal of one row, never; Esc typed
// ahead, signals and a stop before it comes; output stopped; a stop from
// outside and a kill while stopped. The program never ends by itself,
// never beeps without a key, never leaves the answer for the next program,
// and Esc or the signal ends it.
#include <algorithm>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"
#include "terminal_device.h"

namespace quorl::test {
namespace {

using namespace std::chrono_literals;
using pty::AnswerPiece;
using pty::Clock;

// Long enough for every wait of the program (the answer's, the exit's)
// under a sanitizer build; a program that does not end waits for ever.
constexpr std::chrono::milliseconds kEndsWithin = 4s;

pty::SpawnOptions answering(std::vector<AnswerPiece> answer) {
    pty::SpawnOptions options = programOptions();
    options.cursorReport = std::move(answer);
    options.keepInput = true;
    return options;
}

// A byte at a time, `gap` apart, as a serial line paces them.
std::vector<AnswerPiece> paced(const std::string& bytes, std::chrono::milliseconds gap) {
    std::vector<AnswerPiece> pieces;
    for (const char byte : bytes) pieces.push_back({gap, std::string(1, byte)});
    return pieces;
}

bool asked(ScreenSession& session) {
    return session.readUntil([&] { return session.questions() >= 1; });
}

bool allAscii(const ScreenModel& screen) {
    for (const std::string& row : screen.rows()) {
        for (const char c : row) {
            if ((static_cast<unsigned char>(c) & 0x80) != 0) return false;
        }
    }
    return true;
}

struct Ended {
    std::string status;
    std::chrono::milliseconds after{};  // from the last thing the test did
};

Ended endOf(ScreenSession& session, Clock::time_point since) {
    const auto end = session.waitForEnd(kEndsWithin);
    if (!end) return {"still running", {}};
    return {describeStatus(end->status), std::chrono::duration_cast<std::chrono::milliseconds>(end->at - since)};
}

// Esc, and how the program ended after it.
Ended endByEsc(ScreenSession& session) {
    const auto sent = Clock::now();
    session.send("\x1b");
    return endOf(session, sent);
}

// However the answer comes, no byte of it is a key: the program does not
// end, does not beep, and reads the wide answer as wide.
TEST(Answer, HoweverItComesItIsNoKey) {
    const struct {
        const char* label;
        std::vector<AnswerPiece> answer;
        int rows;
        bool wide;
    } cases[] = {
        {"cut after its ESC, the rest 60 ms later", {{0ms, "\x1b"}, {60ms, "[2;3R"}}, 25, true},
        {"cut after its ESC, the rest 100 ms later", {{0ms, "\x1b"}, {100ms, "[2;2R"}}, 25, false},
        {"a byte every 9 ms (1200 baud)", paced("\x1b[2;3R", 9ms), 25, true},
        {"a byte every 35 ms (300 baud)", paced("\x1b[2;2R", 35ms), 25, false},
        {"a terminal of one row: row 1, which is also Shift+F3", {{0ms, "\x1b[1;2R"}}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pty::SpawnOptions options = answering(c.answer);
        options.rows = c.rows;
        ScreenSession session(options);
        ASSERT_TRUE(asked(session));
        // Every piece sent, and time for an Esc wait, a sequence wait and a beep.
        EXPECT_EQ(session.leftInput(600ms), "");
        EXPECT_FALSE(session.nextChange(100ms)) << "the program ended by itself";
        EXPECT_EQ(session.screen().bells(), 0) << "a beep with no key typed";
        if (c.rows == 25) {
            EXPECT_TRUE(session.readUntil([&] { return allAscii(session.screen()) == c.wide; }, 2s));
            if (!c.wide) {
                EXPECT_TRUE(showsScreen(session, startupScreen()));
            }
        }
        const Ended ended = endByEsc(session);
        EXPECT_EQ(ended.status, "exited 0");
        EXPECT_EQ(session.leftInput(), "");
    }
}

// A VTE terminal (known by its variable to answer soon): the first frame
// waits for no answer, and sends no glyph outside ASCII but the question's
// own, which it blanks again; they follow once the answer says how wide
// they are: the PC's glyphs for a narrow answer, the stand-ins for a wide
// one, and the PC's glyphs for none.
TEST(Answer, InVteNoGlyphIsSentBeforeTheAnswerSaysHowWide) {
    const struct {
        const char* label;
        std::vector<AnswerPiece> answer;
        bool wide;
    } cases[] = {
        {"narrow, answered in 20 ms", {{20ms, "\x1b[2;2R"}}, false},
        {"wide, answered in 25 ms", {{25ms, "\x1b[2;3R"}}, true},
        {"never answered", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pty::SpawnOptions options = answering(c.answer);
        options.environment.emplace_back("VTE_VERSION=7006");
        ScreenSession session(options);
        ASSERT_TRUE(asked(session));
        EXPECT_TRUE(session.readUntil([&] { return allAscii(session.screen()) == c.wide; }, 2s));
        if (c.wide) {
            EXPECT_TRUE(session.readUntil([&] { return session.screen().rows()[7].find("+====") != std::string::npos; }));
            std::string sent = session.output();
            const std::string question = "\x1b[2H\u2550\x1b[6n";
            ASSERT_NE(sent.find(question), std::string::npos);
            sent.erase(sent.find(question), question.size());
            EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](char b) { return (b & 0x80) == 0; }))
                << "a glyph outside ASCII before the wide answer";
        } else {
            EXPECT_TRUE(showsScreen(session, startupScreen()));
        }
        EXPECT_EQ(session.screen().bells(), 0);
        EXPECT_EQ(endByEsc(session).status, "exited 0");
        EXPECT_EQ(session.leftInput(), "");
    }
}

// Esc typed ahead, a signal that ends the program and a stop, each before a
// late answer (a link with a 100 ms round trip, and one later than Esc's
// own wait): the answer is read before the terminal goes back to the
// shell, and never reaches it.
TEST(Answer, NoWayOutLeavesItForTheShell) {
    const struct {
        const char* label;
        int signal;  // 0: Esc
        const char* status;
        std::chrono::milliseconds answerAfter;
    } cases[] = {
        {"Esc", 0, "exited 0", 100ms},
        {"SIGTERM", SIGTERM, "killed by signal 15", 100ms},
        {"SIGHUP", SIGHUP, "killed by signal 1", 100ms},
        {"SIGTSTP", SIGTSTP, "stopped by signal 20", 100ms},
        {"Esc, the answer later than its wait", 0, "exited 0", 800ms},
        {"SIGTERM, the answer later", SIGTERM, "killed by signal 15", 800ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScreenSession session(answering({{c.answerAfter, "\x1b[2;2R"}}));
        ASSERT_TRUE(asked(session));
        const auto sent = Clock::now();
        if (c.signal == 0) {
            session.send("\x1b");
        } else {
            session.signal(c.signal);
        }
        if (c.signal == SIGTSTP) {
            const auto stopped = session.nextChange(kEndsWithin);
            EXPECT_EQ(stopped ? describeStatus(stopped->status) : "running", c.status);
            EXPECT_EQ(session.leftInput(), "") << "the shell reads the answer";
            session.signal(SIGCONT);
            EXPECT_TRUE(showsScreen(session, startupScreen()));
            session.send("\x1b");
            EXPECT_EQ(endOf(session, Clock::now()).status, "exited 0");
        } else {
            const Ended ended = endOf(session, sent);
            EXPECT_EQ(ended.status, c.status);
            EXPECT_LT(ended.after, kEndsWithin);
            EXPECT_EQ(session.leftInput(), "") << "the shell reads the answer";
        }
        EXPECT_EQ(session.screen().bells(), 0);
    }
}

// Only the answer to the question counts: the same bytes pasted after it,
// or after its wait, are a key (a beep) and change no glyph; while no
// answer has come, Alt+[ is decided by its own wait, and a paste of an
// endless answer is bounded and Esc still ends the program.
TEST(Answer, BytesThatOnlyLookLikeItAreKeys) {
    const std::string endless = "\x1b[2;" + std::string(8 << 20, '7');
    const struct {
        const char* label;
        std::vector<AnswerPiece> answer;
        std::string keys;
        int bells;
    } cases[] = {
        {"a paste of a wide answer after the narrow one", pty::narrowAnswer(), "\x1b[2;3R", 1},
        {"a paste of a wide answer, no answer", {}, "\x1b[2;3R", -1},
        {"Alt+[, no answer", {}, "\x1b[", 1},
        {"a paste of ESC [ 2 ; and 8 MB of digits, no answer", {}, endless, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScreenSession session(answering(c.answer));
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        session.send(c.keys);
        if (c.bells >= 0) {
            EXPECT_TRUE(session.readUntil([&] { return session.screen().bells() >= c.bells; }, 2s));
            EXPECT_FALSE(session.readUntil([&] { return session.screen().bells() > c.bells; }, 200ms));
            EXPECT_FALSE(allAscii(session.screen())) << "taken for the answer";
        }
        const Ended ended = endByEsc(session);
        EXPECT_EQ(ended.status, "exited 0");
        EXPECT_EQ(session.leftInput(), "");
    }
}

// Output stopped, then Up typed twice: neither frame can reach the screen.
// Returns the writes tried for the second key's frame: none, as the first
// one's drop has made a full repaint due once output flows.
long typeUpTwiceWhileOutputIsStopped(ScreenSession& session) {
    session.holdOutput(true);
    long writesBefore = 0;
    for (int key = 0; key < 2; ++key) {
        writesBefore = session.counters().writeCalls;
        session.send("\x1b[A");
        EXPECT_FALSE(session.nextChange(300ms));
    }
    return session.counters().writeCalls - writesBefore;
}

// Output stopped (flow control, a paused pane) holds no key hostage: a
// frame (or, after a stop, the sequence that takes the terminal again)
// that cannot be written in time is dropped, Esc is read and ends the
// program; let go again, the terminal gets everything the dropped output
// missed.
TEST(Answer, StoppedOutputHoldsNoKeyHostage) {
    {
        SCOPED_TRACE("Up, Up, then Esc while output is stopped");
        ScreenSession session(answering(pty::narrowAnswer()));
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        EXPECT_EQ(typeUpTwiceWhileOutputIsStopped(session), 0) << "a frame waited for room after a dropped one";
        const Ended ended = endByEsc(session);
        session.holdOutput(false);
        EXPECT_EQ(ended.status, "exited 0");
        EXPECT_EQ(session.leftInput(), "");
    }
    {
        SCOPED_TRACE("Up, Up while output is stopped, then let go");
        ScreenSession session;
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        typeUpTwiceWhileOutputIsStopped(session);
        session.holdOutput(false);
        EXPECT_TRUE(session.readUntil([&] {
            std::string value = session.screen().rows()[19].substr(48, 6);
            std::erase(value, ' ');
            return value == "2" && session.screen().rows()[10] != startupScreen()[10];
        }));
        expectEscEndsWithTheModes(session, session.modesAtStart());
    }
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "continued while output is stopped, then let go"
                           : "continued while output is stopped, then Esc");
        ScreenSession session;
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        session.signal(SIGTSTP);
        ASSERT_TRUE(session.nextChange());
        session.holdOutput(true);
        session.signal(SIGCONT);
        ASSERT_TRUE(session.nextChange());
        EXPECT_FALSE(session.nextChange(300ms));
        if (letGo) {
            session.holdOutput(false);
            EXPECT_TRUE(showsScreen(session, startupScreen())) << "taken over and painted again";
            expectEscEndsWithTheModes(session, session.modesAtStart());
        } else {
            const Ended ended = endByEsc(session);
            session.holdOutput(false);
            EXPECT_EQ(ended.status, "exited 0");
        }
    }
}

// Once the answer is in, nothing is owed: a stop or an ending signal in the
// question's first second acts at once, not when that second is up. So too
// when the answer comes while the stop waits for it, and when the program
// is killed in the background (after SIGSTOP), where nothing may be read.
TEST(Answer, AnAnswerInOrOutOfReachHoldsNoWayOut) {
    const struct {
        const char* label;
        std::vector<AnswerPiece> answer;
        bool keyFirst;  // a key read (after the answer) before the signal
        bool fromTheBackground;
        int signal;
        const char* status;
    } cases[] = {
        {"answered, then SIGTSTP", pty::narrowAnswer(), true, false, SIGTSTP, "stopped by signal 20"},
        {"answered, then SIGTERM", pty::narrowAnswer(), true, false, SIGTERM, "killed by signal 15"},
        {"SIGTSTP, answered meanwhile", {{200ms, pty::kNarrowAnswerBytes}}, false, false, SIGTSTP, "stopped by signal 20"},
        {"SIGTERM, answered meanwhile", {{200ms, pty::kNarrowAnswerBytes}}, false, false, SIGTERM, "killed by signal 15"},
        {"no answer, kill %1 after SIGSTOP", {}, false, true, SIGTERM, "killed by signal 15"},
    };
    // Far below the question's second, which a way out that waited it out
    // would take.
    constexpr auto kAtOnce = TerminalDevice::kAnswerWait * 3 / 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pty::SpawnOptions options = answering(c.answer);
        options.foregroundBackOnStop = c.fromTheBackground;
        ScreenSession session(options);
        ASSERT_TRUE(asked(session));
        const auto askedAt = Clock::now();
        if (c.keyFirst) {
            const std::string readoutRow = startupScreen().at(19);
            session.send("\x1b[A");
            ASSERT_TRUE(session.readUntil([&] { return session.screen().rows().at(19) != readoutRow; }));
        }
        if (c.fromTheBackground) {
            session.signal(SIGSTOP);
            ASSERT_TRUE(session.nextChange());
            // Typed at the shell's prompt meanwhile: input a read would find.
            session.send("x");
            session.signal(c.signal);
            session.signal(SIGCONT);
        } else {
            session.signal(c.signal);
        }
        auto change = session.nextChange(kEndsWithin);
        if (change && describeStatus(change->status) == "continued") change = session.nextChange(kEndsWithin);
        ASSERT_TRUE(change);
        EXPECT_EQ(describeStatus(change->status), c.status);
        EXPECT_LT(change->at - askedAt, kAtOnce) << "the way out waited out the question's second";
        if (c.signal == SIGTSTP) session.signal(SIGKILL);
    }
}

// Stopped from outside (SIGSTOP: nothing given back), its shell takes the
// terminal again; `kill %1` then sends SIGTERM and SIGCONT. Continued in
// the background, the program ends by the signal without touching the
// terminal, as a program started in the background does, and is not
// stopped again by SIGTTOU.
TEST(Answer, KilledAfterAStopFromOutsideEndsWithoutTouchingTheTerminal) {
    pty::SpawnOptions options = programOptions();
    options.foregroundBackOnStop = true;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    session.signal(SIGSTOP);
    const auto stopped = session.nextChange();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(describeStatus(stopped->status), "stopped by signal 19");
    const termios modes = session.modes();
    const auto sent = Clock::now();
    session.signal(SIGTERM);
    session.signal(SIGCONT);
    EXPECT_EQ(endOf(session, sent).status, "killed by signal 15");
    EXPECT_TRUE(sameModes(modes, session.modes())) << "the modes were touched";
}

}  // namespace
}  // namespace quorl::test
