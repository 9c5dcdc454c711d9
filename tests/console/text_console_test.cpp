// The console's services: number formats, writes into the cell buffer,
// keys as pollKey gives them, the tone queue on a fake clock.
#include <gtest/gtest.h>

#include "memory_terminal.h"
#include "terminal_device.h"
#include "text_console.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

TEST(NumberFormats, FreeFixedAndHexadecimal) {
    struct Case {
        long number;
        const char* fixed;
        const char* hex;
    };
    const Case cases[] = {
        {0, "  0", "0"},     {10, " 10", "A"},     {42, " 42", "2A"},       {255, "255", "FF"},
        {999, "999", "3E7"}, {1000, "%1000", "3E8"}, {-5, " -5", "-5"}, {-100, "%-100", "-64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TextConsole::formatFixed3(c.number), c.fixed);
        EXPECT_EQ(TextConsole::hexText(c.number), c.hex);
    }

    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    console.moveCursor(1, 1);
    console.writeNumber(0);
    console.writeNumber(255);
    console.writeNumber(-7);
    std::string row;
    for (int column = 1; column <= 11; ++column) row += static_cast<char>(console.screen().at(1, column).glyph);
    EXPECT_EQ(row, " 0  255 -7 ");
    EXPECT_EQ(console.cursorColumn(), 12);
}

TEST(TextConsoleWrites, TextTakesTheCurrentColoursAndMovesTheCursor) {
    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    console.setColors(14, 1, 1);
    console.clearScreen();
    EXPECT_EQ(console.screen().at(25, 80), (Cell{' ', 14, 1}));
    EXPECT_EQ(console.screen().border, 1);
    console.setColors(7, 4);
    EXPECT_EQ(console.screen().border, 1) << "the border changes only when given";
    console.moveCursor(9, 21);
    console.writeText(std::string{24, 25, 26, 27});
    EXPECT_EQ(console.screen().at(9, 21), (Cell{24, 7, 4}));
    EXPECT_EQ(console.screen().at(9, 24), (Cell{27, 7, 4}));
    EXPECT_EQ(console.cursorRow(), 9) << "arrows are glyphs, not cursor movements";
    EXPECT_EQ(console.cursorColumn(), 25);
}

TEST(TextConsoleWrites, WritingToTheBottomRightNeverScrolls) {
    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    console.moveCursor(24, 70);
    console.writeText("0123456789");
    console.moveCursor(25, 70);
    console.writeText("ABCDEFGHIJKLMNOP");  // runs past column 80
    EXPECT_EQ(console.screen().at(24, 79).glyph, '9');
    EXPECT_EQ(console.screen().at(25, 80).glyph, 'K');
    EXPECT_EQ(console.screen().at(1, 1).glyph, ' ') << "nothing wrapped to the top";
    EXPECT_EQ(console.screen().at(24, 80).glyph, ' ');
}

TEST(PollKey, OrdinaryAndExtendedKeysInTheOrderTyped) {
    MemoryTerminal terminal;
    terminal.addInput("a\x1b[A\x03+\x1b[6~");
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    EXPECT_EQ(console.pollKey(), "a");
    EXPECT_EQ(console.pollKey(), std::string("\0H", 2));
    EXPECT_EQ(console.pollKey(), "\x03");
    EXPECT_EQ(console.pollKey(), "+");
    EXPECT_EQ(console.pollKey(), std::string("\0Q", 2));
    EXPECT_EQ(console.pollKey(), "");
}

TEST(PollKey, NeverWaitsAndALoneEscIsDecidedByTheWait) {
    MemoryTerminal terminal;
    terminal.addInput("\x1b", milliseconds(5));
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    EXPECT_EQ(console.pollKey(), "") << "the key has not arrived yet";
    EXPECT_EQ(terminal.now(), MemoryTerminal::kStart);
    ASSERT_TRUE(console.waitForInput());
    EXPECT_EQ(console.pollKey(), "") << "a lone ESC may begin a sequence";
    ASSERT_TRUE(console.waitForInput());
    EXPECT_EQ(console.pollKey(), "\x1b");
    EXPECT_GE(terminal.now() - MemoryTerminal::kStart, milliseconds(5 + 25));
    EXPECT_LE(terminal.now() - MemoryTerminal::kStart, milliseconds(5 + 50));
}

TEST(PollKey, InputThatEndsClosesTheConsole) {
    MemoryTerminal terminal;
    terminal.addInput("q");
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    EXPECT_EQ(console.pollKey(), "q");
    EXPECT_TRUE(console.waitForInput());
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_TRUE(console.inputClosed());
    EXPECT_FALSE(console.waitForInput());
}

int bells(const MemoryTerminal& terminal) {
    return static_cast<int>(std::count(terminal.output().begin(), terminal.output().end(), '\a'));
}

TEST(Beep, TonesSoundOneAfterAnother) {
    MemoryTerminal terminal;
    terminal.addInput("", milliseconds(60));
    terminal.addInput("", milliseconds(60));
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    console.beep(125, 2);
    console.beep(125, 2);
    console.present();
    EXPECT_EQ(bells(terminal), 1) << "the second tone waits for the first";
    ASSERT_TRUE(console.waitForInput());  // 60 ms: the first still sounds
    console.present();
    EXPECT_EQ(bells(terminal), 1);
    ASSERT_TRUE(console.waitForInput());  // up to the end of the first tone
    ASSERT_TRUE(console.waitForInput());
    console.present();
    EXPECT_EQ(bells(terminal), 2);
    console.closeConsole();
    EXPECT_TRUE(terminal.released());
    // Two ticks are about 110 ms: both tones have sounded in full.
    EXPECT_GE(terminal.now() - MemoryTerminal::kStart, milliseconds(2 * 110));
    EXPECT_LE(terminal.now() - MemoryTerminal::kStart, milliseconds(2 * 110 + 5));
}

TEST(Beep, AFullQueueMakesTheNextBeepWaitForRoom) {
    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    for (std::size_t i = 0; i <= TextConsole::kMaxQueuedTones; ++i) console.beep(125, 2);
    EXPECT_EQ(terminal.now(), MemoryTerminal::kStart) << "one sounding and 32 waiting fit";
    console.beep(125, 2);
    EXPECT_EQ(console.tonesWaiting(), TextConsole::kMaxQueuedTones);
    EXPECT_GE(terminal.now() - MemoryTerminal::kStart, milliseconds(110));
    EXPECT_LT(terminal.now() - MemoryTerminal::kStart, milliseconds(2 * 110));
}

TEST(Beep, KeysTypedWhileABeepWaitsAreKept) {
    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    for (std::size_t i = 0; i <= TextConsole::kMaxQueuedTones; ++i) console.beep(125, 2);
    terminal.addInput("ab", milliseconds(10));
    console.beep(125, 2);
    EXPECT_EQ(console.pollKey(), "a");
    EXPECT_EQ(console.pollKey(), "b");
}

TEST(Beep, LinuxConsoleSetsPitchAndLength) {
    MemoryTerminal terminal;
    TerminalProfile profile;
    profile.linuxConsole = true;
    TerminalDevice device(terminal, profile);
    TextConsole console(device);
    console.beep(125, 2);
    console.present();
    EXPECT_NE(terminal.output().find("\x1b[10;125]\x1b[11;110]\a"), std::string::npos);
}

TEST(Present, ResizeAndRepaintComeFromTheCellBuffer) {
    MemoryTerminal terminal;
    terminal.addResize({30, 100}, milliseconds(1));
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    console.writeText("hello");
    console.present();
    const std::size_t first = terminal.output().size();
    console.present();
    EXPECT_EQ(terminal.output().size(), first) << "nothing changed, nothing sent";
    ASSERT_TRUE(console.waitForInput());
    console.present();
    EXPECT_GT(terminal.output().size() - first, first) << "a resize repaints all 3000 cells";
}

}  // namespace
}  // namespace quorl
