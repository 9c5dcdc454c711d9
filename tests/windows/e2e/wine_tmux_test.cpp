// The Windows program under wine in a tmux pane of 80x25: glyphs as the
// pane shows them, colours as the console buffer holds them (wine's
// terminal output mis-draws grey text, its buffer is right), keys typed in
// the pane and key records written exactly, and the console as it was
// after Esc. The pane runs console_probe, which starts the program and
// reports on the console when it has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "support/golden_screen.h"
#include "tmux_session.h"
#include "wine_run.h"

namespace quorl::test {
namespace {

using std::chrono::milliseconds;

int sessions = 0;

struct Pane {
    int columns = 80;
    int rows = 25;
    std::string environment;  // for the program, as env takes it
    std::string shell;        // shell commands run first
    std::string arguments;    // the program's
};

// quorl-switches.exe in a pane of its own, started by console_probe.
class WineProgram {
public:
    explicit WineProgram(const Pane& pane = Pane{})
        : files_("/tmp/quorl-wine-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions)),
          session_(pane.shell + " env NO_COLOR= " + pane.environment + " " +
                       underWine(std::string(QUORL_CONSOLE_PROBE) + " run '" + windowsPath(files_ + ".pid") + "' '" +
                                 windowsPath(QUORL_BINARY) + "' " + pane.arguments) +
                       "; echo \"exit status $?\"; sleep 600",
                   pane.columns, pane.rows) {
        session_.recordOutput(files_ + ".out");
    }
    ~WineProgram() {
        std::remove((files_ + ".pid").c_str());
        std::remove((files_ + ".out").c_str());
    }
    WineProgram(const WineProgram&) = delete;
    WineProgram& operator=(const WineProgram&) = delete;

    TmuxSession& pane() { return session_; }

    // The program's process id as wine numbers it, once it has started.
    std::string pid() { return startedProcessId(files_ + ".pid"); }

    // The console window's colours: "window WxH", then per row W foreground
    // digits, a blank and W background digits.
    std::vector<std::string> colours() { return probeLines("colours " + pid()); }

    // The glyphs of the console window, a row a line.
    std::vector<std::string> glyphs() { return probeLines("text " + pid()); }

    // Polls the console's own buffer, which holds what the program last
    // wrote whatever the pane shows yet, until `ready` holds of its colours
    // and glyphs or a few seconds pass.
    bool bufferShows(
        const std::function<bool(const std::vector<std::string>& colours, const std::vector<std::string>& glyphs)>&
            ready,
        milliseconds within = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready(colours(), glyphs())) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }

    // Sets the window's size as a user's drag of its frame does.
    void window(int columns, int rows) {
        probe("window " + pid() + " " + std::to_string(columns) + " " + std::to_string(rows));
    }

    // "input X output X codepage N", the modes in hexadecimal.
    std::string modes() {
        const std::vector<std::string> lines = probeLines("modes " + pid());
        return lines.empty() ? "" : lines[0];
    }

    // Waits until the program has set the console's modes for the run
    // (line input off) and returns them.
    std::string modesOfTheRun() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string now;
        while (std::chrono::steady_clock::now() < deadline) {
            now = modes();
            unsigned long input = 0;
            if (std::sscanf(now.c_str(), "input %lx", &input) == 1 && (input & 0x2) == 0) return now;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return now;
    }

    void keys(const std::string& records) { write("keys " + pid() + " " + records); }
    void mouse(const std::string& records) { write("mouse " + pid() + " " + records); }
    void disturb() { probe("disturb " + pid()); }
    void crash() { probe("crash " + pid()); }

    // Everything the pane's programs have written to it so far.
    std::string written() const {
        std::ifstream file(files_ + ".out", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // Polls until what is written from `from` on holds `wanted`.
    bool writes(const std::string& wanted, std::size_t from = 0) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string bytes = written();
            if (bytes.size() > from && bytes.find(wanted, from) != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }

    // Under wine a beep is the terminal's bell.
    int bells() const {
        const std::string bytes = written();
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\a'));
    }

    std::string text() const { return session_.text(); }

private:
    // Records into the program's console; the probe tried again where it
    // could not attach or write, as may happen on a loaded machine.
    void write(const std::string& arguments) {
        std::string said;
        for (int attempt = 0; attempt < 5; ++attempt) {
            said = probe(arguments);
            if (said.find("console_probe:") == std::string::npos) return;
            std::this_thread::sleep_for(milliseconds(50));
        }
        ADD_FAILURE() << said;
    }

    std::vector<std::string> probeLines(const std::string& arguments) {
        std::istringstream stream(probe(arguments));
        std::vector<std::string> lines;
        for (std::string line; std::getline(stream, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();  // the C runtime's text mode
            lines.push_back(line);
        }
        return lines;
    }

    std::string files_;
    TmuxSession session_;
};

// The golden colour rows (the file's first line is the border) against the
// 80x25 part of the window's colours at `top`, `left` (1-based).
std::vector<std::string> screenColours(const std::vector<std::string>& window, int top, int left) {
    std::vector<std::string> out;
    const auto width = window.empty() ? 0 : window[1].size() / 2;
    for (int row = top; row < top + 25 && static_cast<std::size_t>(row) < window.size(); ++row) {
        const std::string& line = window[static_cast<std::size_t>(row)];
        out.push_back(line.substr(static_cast<std::size_t>(left - 1), 80) + " " +
                      line.substr(width + 1 + static_cast<std::size_t>(left - 1), 80));
    }
    return out;
}

std::vector<std::string> goldenColourRows(const std::string& name) {
    std::vector<std::string> lines = goldenLines(name);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

bool ended(const TmuxSession& pane) {
    return pane.waitFor([](const ScreenModel& s) {
        std::string all;
        for (const std::string& row : s.rows()) all += row + "\n";
        return all.find("exit status") != std::string::npos;
    });
}

bool stillRunningAfter(const TmuxSession& pane, milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (pane.text().find("exit status") != std::string::npos) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// The program has ended with `status` (as the shell sees it, the low byte)
// and left the console as it found it.
void expectEnded(WineProgram& program, int status) {
    ASSERT_TRUE(ended(program.pane())) << program.text();
    const std::string text = program.text();
    EXPECT_NE(text.find("console as before"), std::string::npos) << text;
    EXPECT_NE(text.find("exit status " + std::to_string(status) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Quorl"), std::string::npos) << "the program's screen is gone:\n" << text;
}

void expectCleanExit(WineProgram& program) {
    program.pane().sendKeys("Escape");
    expectEnded(program, 0);
}

TEST(WineTmux, StartupScreenInGlyphsAndColours) {
    WineProgram program;
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); })) << program.text();
    // Keys and mouse as records, Quick Edit off; the cells need no mode of the output.
    EXPECT_EQ(program.modesOfTheRun().substr(0, 9), "input b8 ");
    const std::vector<std::string> window = program.colours();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window[0], "window 80x25");
    EXPECT_TRUE(sameRows(goldenColourRows("startup_colour.colors"), screenColours(window, 1, 1)));
    expectCleanExit(program);
}

// Polls until `expected` bells have rung, then watches a while longer that
// no more come (a key taken twice rings twice, a moment later).
bool rang(const WineProgram& program, int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (program.bells() < expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    const auto quietUntil = std::chrono::steady_clock::now() + milliseconds(300);
    while (program.bells() == expected && std::chrono::steady_clock::now() < quietUntil) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    return program.bells() == expected;
}

struct TypedKey {
    const char* label;
    const char* names;  // tmux key names
    const char* hex;    // or raw bytes
    const char* row20;  // columns 24 to 54 afterwards
    int bells;
};

// wine reads the pane as a terminal and makes key records of what it sends.
const TypedKey kTypedKeys[] = {
    {"Up", "Up", nullptr, " Node Address (Decimal) =   1  ", 0},
    {"Right", "Right", nullptr, " Node Address (Decimal) =   1  ", 0},
    {"Down", "Down", nullptr, " Node Address (Decimal) = 255  ", 0},
    {"Left", "Left", nullptr, " Node Address (Decimal) = 255  ", 0},
    {"PgUp", "PageUp", nullptr, " Node Address (Decimal) =  32  ", 0},
    {"PgDn", "PageDown", nullptr, " Node Address (Decimal) = 224  ", 0},
    {"Home as its raw sequence", nullptr, "1b 5b 41 1b 5b 48", " Node Address (Decimal) =   0  ", 0},
    {"Ins then PgUp", "Insert PageUp", nullptr, " Node Address (Decimal) =  64  ", 0},
    {"Del then PgUp", "Delete PageUp", nullptr, " Node Address (Decimal) =  16  ", 0},
    {"F1", "Down F1", nullptr, " Node Address (  Hex  ) = FF   ", 0},
    {"plus", "Down +", nullptr, " Node Address (  Hex  ) = FF   ", 0},
    {"Shift+Up acts as Up", "S-Up", nullptr, " Node Address (Decimal) =   1  ", 0},
    {"H (72, Up's scan code) beeps", "H Up", nullptr, " Node Address (Decimal) =   1  ", 1},
    {"x beeps", "x Up", nullptr, " Node Address (Decimal) =   1  ", 1},
    {"Ctrl+Left beeps", "C-Left Up", nullptr, " Node Address (Decimal) =   1  ", 1},
    {"Alt+x beeps", "M-x Up", nullptr, " Node Address (Decimal) =   1  ", 1},
    {"F2 beeps", "F2 Up", nullptr, " Node Address (Decimal) =   1  ", 1},
    {"three unknown keys, three tones", "a b c Up", nullptr, " Node Address (Decimal) =   1  ", 3},
};

TEST(WineTmux, KeysTypedInThePane) {
    for (const TypedKey& key : kTypedKeys) {
        SCOPED_TRACE(key.label);
        WineProgram program;
        ASSERT_TRUE(program.pane().ok());
        ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
        if (key.names != nullptr) program.pane().sendKeys(key.names);
        if (key.hex != nullptr) program.pane().sendBytes(key.hex);
        const std::string expected = key.row20;
        EXPECT_TRUE(program.pane().waitFor([&](const ScreenModel& s) { return row20(s) == expected; }))
            << "row 20: |" << row20(program.pane().capture()) << "|";
        expectCleanExit(program);
        EXPECT_TRUE(rang(program, key.bells)) << program.bells() << " bells";
    }
}

struct KeyRecords {
    const char* label;
    const char* records;  // vk:scan:char:state, each pressed and released
    const char* row20;
};

// Records as Windows itself writes them, which wine's terminal input never
// makes: grey keys with ENHANCED_KEY (0x100), Esc with its character,
// Ctrl+C as a key.
const KeyRecords kRecordSteps[] = {
    {"enhanced Up", "26:48:0:100", " Node Address (Decimal) =   1  "},
    {"enhanced PgUp", "21:49:0:100", " Node Address (Decimal) =  33  "},
    {"enhanced Home", "24:47:0:100", " Node Address (Decimal) =   0  "},
    {"enhanced Del, then PgUp", "2e:53:0:100 21:49:0:100", " Node Address (Decimal) =  16  "},
    {"enhanced Ins, then PgDn", "2d:52:0:100 22:51:0:100", " Node Address (Decimal) = 240  "},
    {"keypad Up without NumLock", "26:48:0:0", " Node Address (Decimal) = 241  "},
    {"Ctrl+C beeps, Right steps", "43:2e:3:8 27:4d:0:100", " Node Address (Decimal) = 242  "},
    {"Ctrl+Up beeps, F1 toggles", "26:48:0:108 70:3b:0:0", " Node Address (  Hex  ) = F2   "},
    {"e acute beeps, enhanced Left steps", "0:0:e9:0 25:4b:0:100", " Node Address (  Hex  ) = F1   "},
    {"Shift alone, NumLock alone, Down", "10:2a:0:10 90:45:0:20 28:50:0:100", " Node Address (  Hex  ) = F0   "},
};

TEST(WineTmux, KeyRecordsWrittenExactly) {
    WineProgram program;
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
    for (const KeyRecords& step : kRecordSteps) {
        SCOPED_TRACE(step.label);
        program.keys(step.records);
        const std::string expected = step.row20;
        EXPECT_TRUE(program.pane().waitFor([&](const ScreenModel& s) { return row20(s) == expected; }))
            << "row 20: |" << row20(program.pane().capture()) << "|";
    }
    // Esc as Windows reports it, with its character.
    program.keys("1b:1:1b:0");
    expectEnded(program, 0);
    EXPECT_TRUE(rang(program, 3)) << program.bells() << " bells";
}

struct RecordsThenUp {
    const char* label;
    const char* records;  // as for kRecordSteps; an enhanced Up follows
    int bells;
};

const RecordsThenUp kRecordsThenUp[] = {
    // Alt held while keypad 1, 3, 0 are typed with NumLock off: the console
    // reports End, PgDn and Ins without ENHANCED_KEY, digits of the code of
    // the character that comes with the release of Alt (e acute, which beeps).
    {"Alt+keypad 1 3 0, NumLock off, composed: one character", "23:4f:0:2 22:51:0:2 2d:52:0:2 12:38:e9:2", 1},
    // Records that are no key the user typed ring nothing; a dead key and the
    // letter after it are one character (one tone); Alt with keypad End and
    // PgDn and NumLock off, which nothing made a character of, are two keys.
    {"a dead key then e, Pause, volume, an input method's key, Alt+keypad 1 3 not composed",
     "dd:1a:0:0 45:12:ea:0 13:45:0:0 ae:2e:0:100 19:1d:0:0 23:4f:0:2 22:51:0:2 12:38:0:2", 3},
};

TEST(WineTmux, KeyRecordsThatAreOneCharacterOrNoKey) {
    for (const RecordsThenUp& step : kRecordsThenUp) {
        SCOPED_TRACE(step.label);
        WineProgram program;
        ASSERT_TRUE(program.pane().ok());
        ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
        program.keys(std::string(step.records) + " 26:48:0:100");
        EXPECT_TRUE(
            program.pane().waitFor([](const ScreenModel& s) { return row20(s) == " Node Address (Decimal) =   1  "; }))
            << "row 20: |" << row20(program.pane().capture()) << "|";
        EXPECT_TRUE(rang(program, step.bells)) << program.bells() << " bells";
        expectCleanExit(program);
    }
}

// --print with standard output on the console: the glyphs as the console
// counts one box glyph (written at the cursor, the cursor read back, the
// glyph taken away), not as the code page has it: wine's console counts it
// one cell on a Chinese code page too, so the PC's glyphs there, written as
// UTF-16 whatever the code page. The sheet starts where the cursor was.
TEST(WineTmux, PrintToTheConsoleShowsTheGlyphsItMeasures) {
    for (const char* codePage : {"437", "936"}) {
        SCOPED_TRACE(codePage);
        Pane pane;
        pane.arguments = "--print 5";
        pane.environment = std::string("QUORL_PROBE_CURSOR=3 QUORL_PROBE_CODEPAGE=") + codePage;
        WineProgram program(pane);
        ASSERT_TRUE(program.pane().ok());
        ASSERT_TRUE(ended(program.pane())) << program.text();
        const std::string text = program.text();
        EXPECT_NE(text.find("\nQuorl Node Address Switch Settings"), std::string::npos) << text;
        EXPECT_NE(text.find("\nNode address 5, hexadecimal 5"), std::string::npos) << text;
        EXPECT_NE(text.find("\u2554\u2550\u2557  \u2554\u2550\u2557"), std::string::npos) << text;
        EXPECT_NE(text.find("\u2551N\u2551 \u2551  \u2551\u2580\u2551"), std::string::npos) << text;
        EXPECT_NE(text.find("exit status 0\n"), std::string::npos) << text;
    }
}

// The virtual-terminal path, asked for under wine, ended by Esc and by a
// crash: the console's modes, code page, window and cursor come back as
// they were. wine's console has no alternate screen and keeps the
// sequences as characters on the user's own, so the screen is the one
// thing not held to it here.
TEST(WineTmux, VirtualTerminalPathGivesTheConsoleBack) {
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "a crash" : "Esc");
        Pane pane;
        pane.environment = "QUORL_CONSOLE_OUTPUT=vt";
        WineProgram program(pane);
        ASSERT_TRUE(program.pane().ok());
        // During the run: keys as records (no line input, echo or
        // processing), Quick Edit off, virtual-terminal output without
        // autowrap or the return after a line feed, UTF-8.
        EXPECT_EQ(program.modesOfTheRun(), "input b8 output d codepage 65001");
        if (crash) {
            program.crash();
        } else {
            program.keys("1b:1:1b:0");
        }
        ASSERT_TRUE(ended(program.pane())) << program.text();
        const std::string text = program.text();
        const auto verdict = text.find("console ");
        ASSERT_NE(verdict, std::string::npos) << text;
        const std::string line = text.substr(verdict, text.find('\n', verdict) - verdict);
        EXPECT_TRUE(line == "console as before" || line == "console changed: screen") << line;
        EXPECT_NE(text.find(crash ? "exit status 5\n" : "exit status 0\n"), std::string::npos) << text;
    }
}

bool anyRowHolds(const std::vector<std::string>& glyphs, const std::string& text) {
    return std::any_of(glyphs.begin(), glyphs.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// The answer to CSI 6 n as the console host gives it: a record for each
// character, naming no key.
std::string cursorReport(int row, int column) {
    const std::string text = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
    std::string records;
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        records += std::string(records.empty() ? "" : " ") + "0:0:" + kHex[byte >> 4] + kHex[byte & 15] + ":0";
    }

    return records;
}

// The first frame waits for the answer, which tmux gives through wine a
// few milliseconds after the question, as a terminal behind a
// pseudo-console does: on a Chinese code page, whose rule alone would give
// the stand-ins, tmux's one cell is in force from the first frame, and no
// frame ever draws the stand-ins, in the buffer or through wine to the pane.
TEST(WineTmux, VirtualTerminalPathDrawsTheFirstFrameWithTheGlyphsAnswered) {
    Pane pane;
    pane.environment = "QUORL_CONSOLE_OUTPUT=vt QUORL_PROBE_CODEPAGE=936";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_EQ(program.modesOfTheRun(), "input b8 output d codepage 65001");
    std::string boxEdge;
    for (int i = 0; i < 8; ++i) boxEdge += "\u2550";
    EXPECT_TRUE(program.bufferShows([&](const std::vector<std::string>&, const std::vector<std::string>& glyphs) {
        return anyRowHolds(glyphs, boxEdge);
    }));
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(program.written().find("========"), std::string::npos);
    EXPECT_FALSE(anyRowHolds(program.glyphs(), "========"));
    program.keys("1b:1:1b:0");
    ASSERT_TRUE(ended(program.pane())) << program.text();
}

// The virtual-terminal path asks how wide the console draws a box glyph and
// takes the answer out of the keys: two cells turn to the ASCII stand-ins,
// one cell to the glyphs, whatever the code page says. The answer as the
// console host gives it (records of characters naming no key, its ESC no
// Esc key) is waiting before the program starts; tmux's own answer comes
// through wine as Shift+F3, as a Windows 10 pseudo-console gives it. wine
// keeps what the program writes as characters on its screen: the panel's
// top edge among them is what the frame drew.
TEST(WineTmux, VirtualTerminalPathTakesTheGlyphWidthFromTheConsole) {
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "two cells, as records of characters: ASCII"
                          : "one cell, as Shift+F3 from tmux: glyphs, on a Chinese code page");
        Pane pane;
        pane.environment = "QUORL_CONSOLE_OUTPUT=vt ";
        pane.environment += wide ? "'QUORL_PROBE_KEYS=" + cursorReport(2, 3) + "'" : "QUORL_PROBE_CODEPAGE=936";
        WineProgram program(pane);
        ASSERT_TRUE(program.pane().ok());
        ASSERT_EQ(program.modesOfTheRun(), "input b8 output d codepage 65001");
        std::string edge = "========";
        if (!wide) {
            edge.clear();
            for (int i = 0; i < 8; ++i) edge += "\u2550";
        }
        EXPECT_TRUE(program.bufferShows([&](const std::vector<std::string>&, const std::vector<std::string>& glyphs) {
            return std::any_of(glyphs.begin(), glyphs.end(),
                               [&](const std::string& row) { return row.find(edge) != std::string::npos; });
        }));
        EXPECT_TRUE(stillRunningAfter(program.pane(), milliseconds(300))) << program.text();
        program.keys("1b:1:1b:0");
        ASSERT_TRUE(ended(program.pane())) << program.text();
        EXPECT_NE(program.text().find("exit status 0\n"), std::string::npos) << program.text();
    }
}


// Keys typed before the answer to the glyph question, which the start
// reads while it waits for it, are keys all the same: an Esc there ends the
// program.
TEST(WineTmux, VirtualTerminalPathKeepsTheKeysTypedBeforeTheAnswer) {
    Pane pane;
    pane.environment = "QUORL_CONSOLE_OUTPUT=vt 'QUORL_PROBE_KEYS=1b:1:1b:0 " + cursorReport(2, 2) + "'";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(ended(program.pane())) << program.text();
    EXPECT_NE(program.text().find("exit status 0\n"), std::string::npos) << program.text();
}

// The virtual-terminal path draws the screen for the window's size as the
// console gives it (80 columns by 25 rows, no notice), and all of it again
// after a window size event. wine keeps what the program writes as
// characters on its screen: the panel's top edge among them is the frame.
TEST(WineTmux, VirtualTerminalPathDrawsForTheWindowAndAgainAfterASizeEvent) {
    Pane pane;
    pane.environment = "QUORL_CONSOLE_OUTPUT=vt";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    std::string edge;
    for (int i = 0; i < 8; ++i) edge += "\u2550";
    const auto showsEdge = [&](const std::vector<std::string>&, const std::vector<std::string>& glyphs) {
        return anyRowHolds(glyphs, edge);
    };
    EXPECT_TRUE(program.bufferShows(showsEdge));
    EXPECT_FALSE(anyRowHolds(program.glyphs(), "needs a terminal")) << "the size notice";
    program.disturb();
    EXPECT_TRUE(program.bufferShows(showsEdge));
    program.keys("1b:1:1b:0");
    ASSERT_TRUE(ended(program.pane())) << program.text();
}

// The classic path counts a box glyph's cells as the console does, on its
// own buffer before the first frame: wine's console counts one on a Chinese
// code page too, so the PC's glyphs there, not the stand-ins the code page
// alone would give.
TEST(WineTmux, ClassicPathMeasuresTheGlyphsOnAChineseCodePage) {
    Pane pane;
    pane.environment = "QUORL_PROBE_CODEPAGE=936";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    EXPECT_TRUE(program.bufferShows([](const std::vector<std::string>&, const std::vector<std::string>& glyphs) {
        return glyphs.size() == 25 && glyphs[7].substr(19, 8 * 3) == "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550";
    })) << program.text();
    expectCleanExit(program);
}

TEST(WineTmux, CtrlCTypedInThePaneBeepsAndEndsNothing) {
    // wine leaves the terminal's interrupt key on and tells the program of
    // Ctrl+C as a console event; the shell keeps running on a trap.
    Pane pane;
    pane.shell = "trap : INT;";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
    program.pane().sendKeys("C-c Up");
    EXPECT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return row20(s) == " Node Address (Decimal) =   1  "; }))
        << program.text();
    expectCleanExit(program);
    EXPECT_TRUE(rang(program, 1)) << program.bells() << " bells";
}

// The console's input mode as an earlier program left it, without the
// private flags (Quick Edit and the others in force, unseen): the run sets
// none of them, and the mode comes back as it was.
TEST(WineTmux, UnseenPrivateFlagsAreLeftAsTheyWere) {
    Pane pane;
    pane.environment = "QUORL_PROBE_INPUT_MODE=7";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); })) << program.text();
    EXPECT_EQ(program.modesOfTheRun().substr(0, 9), "input 18 ");
    expectCleanExit(program);
    EXPECT_NE(program.text().find("input mode 7\n"), std::string::npos) << program.text();
}

TEST(WineTmux, ACrashGivesTheConsoleBackFirst) {
    WineProgram program;
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
    program.crash();
    expectEnded(program, 0x05);  // STATUS_ACCESS_VIOLATION, 0xC0000005
}

TEST(WineTmux, LargerWindowCentresTheScreenInTheBorderColour) {
    Pane pane;
    pane.columns = 100;
    pane.rows = 30;
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s, 3, 11); }))
        << program.text();
    const std::vector<std::string> window = program.colours();
    ASSERT_EQ(window.size(), 31U);
    EXPECT_EQ(window[0], "window 100x30");
    EXPECT_TRUE(sameRows(goldenColourRows("startup_colour.colors"), screenColours(window, 3, 11)));
    for (const auto& [row, column] : {std::pair{1, 1}, {2, 100}, {29, 50}, {30, 1}, {10, 10}, {10, 91}}) {
        const std::string& line = window[static_cast<std::size_t>(row)];
        EXPECT_EQ(line[101 + static_cast<std::size_t>(column - 1)], '1') << "border at " << row << "," << column;
    }
    expectCleanExit(program);
}

TEST(WineTmux, SmallerWindowShowsTheSizeNeeded) {
    Pane pane;
    pane.columns = 60;
    pane.rows = 20;
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    EXPECT_TRUE(program.pane().waitFor([](const ScreenModel& s) {
        return s.rowText(10).find("This program needs a terminal of 80x25.") != std::string::npos &&
               s.rowText(11).find("This one is 60x20.") != std::string::npos;
    })) << program.text();
    expectCleanExit(program);
}

bool anyScribble(const std::vector<std::string>& glyphs) {
    return std::any_of(glyphs.begin(), glyphs.end(), [](const std::string& row) { return row.find('#') != std::string::npos; });
}

// The scribble is in the buffer once disturb returns, but the pane shows it
// only when wine gets round to it: the repaint is awaited in the buffer,
// the pane looked at only after.
TEST(WineTmux, AWindowSizeEventDrawsTheScreenAgain) {
    WineProgram program;
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
    program.disturb();
    const std::vector<std::string> golden = goldenColourRows("startup_colour.colors");
    EXPECT_TRUE(program.bufferShows([&](const std::vector<std::string>& colours, const std::vector<std::string>& glyphs) {
        return colours.size() == 26 && screenColours(colours, 1, 1) == golden && glyphs.size() == 25 && !anyScribble(glyphs);
    }));
    EXPECT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); })) << program.text();
    expectCleanExit(program);
}

bool showsNotice(const std::vector<std::string>& glyphs, const std::string& size) {
    bool needs = false;
    bool thisOne = false;
    for (const std::string& row : glyphs) {
        needs = needs || row.find("This program needs a terminal of 80x25.") != std::string::npos;
        thisOne = thisOne || row.find("This one is " + size + ".") != std::string::npos;
    }
    return needs && thisOne;
}

// The probe's report of the user's buffer after the run: "WxH, buffer WxH,
// top N, cursor row N".
std::string windowAfter(const std::string& text) {
    const auto at = text.find("window after ");
    return at == std::string::npos ? "" : text.substr(at + 13, text.find(", input", at) - at - 13);
}

// A window resized by its frame during the run: the console tells the
// program nothing, since its buffer keeps its size. The notice comes without
// a key, and after Esc the user's buffer has the size the user chose: as
// narrow as the window where it was as wide as it at the start (the pane's
// buffer is), and scrolled so that the cursor's row is in the window.
TEST(WineTmux, AWindowResizedDuringTheRunShowsTheNoticeAndStays) {
    struct Case {
        const char* label;
        const char* cursorRow;  // where the probe leaves the cursor
        int columns;
        int rows;
        const char* after;
    };
    const Case cases[] = {
        {"shorter", "2", 80, 20, "80x20, buffer 80x25, top 0, cursor row 2"},
        {"shorter, the cursor on the last row", "24", 80, 20, "80x20, buffer 80x25, top 5, cursor row 24"},
        {"narrower", "2", 60, 25, "60x25, buffer 60x25, top 0, cursor row 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pane pane;
        pane.environment = std::string("QUORL_PROBE_CURSOR=") + c.cursorRow;
        WineProgram program(pane);
        ASSERT_TRUE(program.pane().ok());
        ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
        program.window(c.columns, c.rows);
        const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        EXPECT_TRUE(program.bufferShows([&](const std::vector<std::string>&, const std::vector<std::string>& glyphs) {
            return showsNotice(glyphs, size);
        }));
        program.pane().sendKeys("Escape");
        ASSERT_TRUE(ended(program.pane())) << program.text();
        EXPECT_EQ(windowAfter(program.text()), c.after) << program.text();
        EXPECT_NE(program.text().find("exit status 0\n"), std::string::npos) << program.text();
    }
}

TEST(WineTmux, NoColorShowsTheConsolesOwnColours) {
    Pane pane;
    pane.environment = "NO_COLOR=1";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); })) << program.text();
    EXPECT_TRUE(sameRows(goldenColourRows("startup_mono.colors"), screenColours(program.colours(), 1, 1)));
    expectCleanExit(program);
}

// A click as the console reports it: where on the screen (1-based) and the
// address the readout shows afterwards, from address 0 and each step after
// the one before.
struct Click {
    const char* label;
    int row;
    int column;
    const char* kind;  // "click", "double" (press, release, DOUBLE_CLICK press, release), "right", "wheel"
    const char* address;
};

const Click kClicks[] = {
    {"switch 4's upper knob row", 11, 38, "click", "  8"},
    {"switch 4 again", 11, 38, "click", "  0"},
    {"switch 8's lower knob row", 12, 58, "click", "128"},
    {"switch 1's left edge", 11, 22, "click", "129"},
    {"switch 1's right edge", 12, 24, "click", "128"},
    {"a double click on switch 2: two presses", 11, 28, "double", "128"},
    {"a right click on switch 2", 11, 28, "right", "128"},
    {"the wheel on switch 2", 11, 28, "wheel", "128"},
    {"beside the panel", 11, 5, "click", "128"},
    {"the panel's left edge", 11, 20, "click", "128"},
    {"the panel's top edge over switch 4", 8, 38, "click", "128"},
    {"right of switch 3's body, on the panel's last row inside", 14, 35, "click", "132"},
    {"switch 2, once", 11, 28, "click", "134"},
};

// The records of `click` at the buffer cell of screen cell (row, column)
// where the screen's top left is the buffer's (top, left), 0-based.
std::string clickRecords(const Click& click, int top, int left) {
    const std::string at = std::to_string(left + click.column - 1) + ":" + std::to_string(top + click.row - 1) + ":";
    const std::string kind = click.kind;
    if (kind == "double") return at + "1:0 " + at + "0:0 " + at + "1:2 " + at + "0:0";
    if (kind == "right") return at + "2:0 " + at + "0:0";
    if (kind == "wheel") return at + "780000:4";
    return at + "1:0 " + at + "0:0";
}

// Clicks written into the console as the console window reports them, on
// the classic path: the screen at the window's top left, and centred in a
// larger window (from row 3, column 11). Only the left button's presses on
// a switch flip it; nothing else beeps.
TEST(WineTmux, InjectedClicksFlipTheSwitchesUnderThem) {
    for (const auto& [columns, rows] : {std::pair{80, 25}, {100, 30}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        Pane pane;
        pane.columns = columns;
        pane.rows = rows;
        WineProgram program(pane);
        const int top = (rows - 25) / 2 + 1;
        const int left = (columns - 80) / 2 + 1;
        ASSERT_TRUE(program.pane().ok());
        ASSERT_TRUE(program.pane().waitFor([&](const ScreenModel& s) { return showsStartup(s, top, left); }));
        unsigned long input = 0;
        ASSERT_EQ(std::sscanf(program.modesOfTheRun().c_str(), "input %lx", &input), 1);
        EXPECT_NE(input & 0x10, 0U) << "no mouse records asked for";
        for (const Click& click : kClicks) {
            SCOPED_TRACE(click.label);
            program.mouse(clickRecords(click, top - 1, left - 1));
            // Up and Down after each: the step is taken once the click has been.
            program.keys("26:48:0:100 28:50:0:100");
            const std::string readout = std::string(" Node Address (Decimal) = ") + click.address + "  ";
            EXPECT_TRUE(program.pane().waitFor([&](const ScreenModel& s) {
                return paneRows(s, top + 19, 1, left + 23, 31)[0] == readout;
            })) << "|" << paneRows(program.pane().capture(), top + 19, 1, left + 23, 31)[0] << "|";
        }
        EXPECT_TRUE(rang(program, 0)) << program.bells() << " bells";
        expectCleanExit(program);
    }
}

// Clicks on the virtual-terminal path, with the screen at the window's top
// left, centred in a larger window, and in a window down its buffer (the
// cursor on the buffer's last row keeps wine's window there): the click's
// buffer cell is taken from where the window stands. wine draws no
// virtual-terminal output and keeps much of it as characters, so a flip
// shows only as a change of those characters, and a click beside the panel
// as none. The click is on switch 4's last row inside the panel: taken from
// the buffer's top left instead of the window's, or without the centring,
// it lands below the panel and flips nothing.
TEST(WineTmux, VirtualTerminalPathClicksLandOnTheSwitchUnderThem) {
    struct Case {
        const char* label;
        int columns;
        int rows;
        const char* environment;
        int top;  // the buffer cell of the screen's top left, 0-based
        int left;
    };
    const Case cases[] = {
        {"at the window's top left", 80, 25, "", 0, 0},
        {"centred in a larger window", 100, 30, "", 2, 10},
        {"in a window down its buffer", 80, 30, "QUORL_PROBE_CURSOR=29 'QUORL_PROBE_WINDOW=0 5 80 25'", 5, 0},
    };
    std::string edge;
    for (int i = 0; i < 8; ++i) edge += "\u2550";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pane pane;
        pane.columns = c.columns;
        pane.rows = c.rows;
        pane.environment = std::string("QUORL_CONSOLE_OUTPUT=vt ") + c.environment;
        WineProgram program(pane);
        ASSERT_TRUE(program.pane().ok());
        ASSERT_EQ(program.modesOfTheRun(), "input b8 output d codepage 65001");
        ASSERT_TRUE(program.bufferShows([&](const std::vector<std::string>&, const std::vector<std::string>& glyphs) {
            return anyRowHolds(glyphs, edge);
        }));
        std::this_thread::sleep_for(milliseconds(200));
        const std::vector<std::string> before = program.glyphs();
        // wine repaints the question it keeps as characters, tmux answers
        // it again, and that late Shift+F3 may beep: only the clicks' bells
        // are counted.
        const int bells = program.bells();
        program.mouse(clickRecords(Click{"beside the panel", 14, 5, "click", ""}, c.top, c.left));
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(program.glyphs(), before) << "a click beside the panel drew something";
        program.mouse(clickRecords(Click{"switch 4's last row", 14, 38, "click", ""}, c.top, c.left));
        EXPECT_TRUE(program.bufferShows(
            [&](const std::vector<std::string>&, const std::vector<std::string>& glyphs) { return glyphs != before; }))
            << "the click on switch 4 flipped nothing";
        EXPECT_EQ(program.bells(), bells);
        program.keys("1b:1:1b:0");
        ASSERT_TRUE(ended(program.pane())) << program.text();
    }
}

// QUORL_SWITCHES_MOUSE=off leaves the clicks to the console: no mouse
// records, Quick Edit as the user had it (cmd's mode, 1f7, has it on), and a
// click flips nothing.
TEST(WineTmux, MouseOffLeavesTheClicksToTheConsole) {
    Pane pane;
    pane.environment = "QUORL_SWITCHES_MOUSE=off QUORL_PROBE_INPUT_MODE=1f7";
    WineProgram program(pane);
    ASSERT_TRUE(program.pane().ok());
    ASSERT_TRUE(program.pane().waitFor([](const ScreenModel& s) { return showsStartup(s); }));
    EXPECT_EQ(program.modesOfTheRun().substr(0, 9), "input e8 ");
    program.mouse(clickRecords(kClicks[0], 0, 0));
    program.keys("26:48:0:100");
    EXPECT_TRUE(program.pane().waitFor(
        [](const ScreenModel& s) { return row20(s) == " Node Address (Decimal) =   1  "; }))
        << "row 20: |" << row20(program.pane().capture()) << "|";
    expectCleanExit(program);
    EXPECT_NE(program.text().find("input mode 1f7\n"), std::string::npos) << program.text();
}

}  // namespace
}  // namespace quorl::test
