// The console's services: number formats, writes into the cell buffer,
// keys as pollKey gives them, the tone queue on a fake clock, and the
// repaint after a resize or a resume.
#include <gtest/gtest.h>

#include "memory_terminal.h"
#include "support/screen_model.h"
#include "terminal_device.h"
#include "text_console.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// The first half checks the two formatting functions, which need no console. The second writes
// numbers through a console and reads them back from its cells.
TEST(NumberFormats, FreeFixedAndHexadecimal) {
    struct Case {
        long number;
        const char* fixed;
        const char* hex;
    };
    // The fixed form is right-aligned in three places, and the minus sign takes one of them. A
    // number that does not fit is written in full behind a "%": 1000 has four digits, and -100
    // needs four places with its sign. Hexadecimal is a sign and the magnitude, not two's
    // complement, so -100 gives "-64".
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
    // Eleven columns hold the three numbers: " 0 " takes 3, " 255 " takes 5 and "-7 " takes 3.
    // Each begins with a space or its minus sign and ends with a space, which leaves the cursor in
    // column 12.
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
    // The far corner shows that clearing fills the whole buffer with the current colours, not only
    // the part near the cursor.
    EXPECT_EQ(console.screen().at(25, 80), (Cell{' ', 14, 1}));
    EXPECT_EQ(console.screen().border, 1);
    console.setColors(7, 4);
    EXPECT_EQ(console.screen().border, 1) << "the border changes only when given";
    console.moveCursor(9, 21);
    // These are the codes of four arrow glyphs, and 27 is also ESC. Each must land in a cell of
    // its own, columns 21 to 24, so the cursor ends at 25.
    console.writeText(std::string{24, 25, 26, 27});
    EXPECT_EQ(console.screen().at(9, 21), (Cell{24, 7, 4}));
    EXPECT_EQ(console.screen().at(9, 24), (Cell{27, 7, 4}));
    EXPECT_EQ(console.cursorRow(), 9) << "arrows are glyphs, not cursor movements";
    EXPECT_EQ(console.cursorColumn(), 25);
}

// Text past column 80 is dropped: nothing wraps to column 1 of the same or
// the next row, and the bottom row never scrolls. Every other cell stays.
TEST(TextConsoleWrites, TextPastColumn80IsDropped) {
    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    console.moveCursor(10, 78);
    console.writeText("abcdef");
    // This text ends in column 79, one short of the edge. Column 80 of row 24 must stay blank,
    // which would show text from a neighbouring row going astray.
    console.moveCursor(24, 70);
    console.writeText("0123456789");
    console.moveCursor(25, 70);
    console.writeText("ABCDEFGHIJKLMNOP");
    // 81 means one past the last column. Only A to K fit from column 70, and the cursor stops
    // there instead of counting the dropped letters.
    EXPECT_EQ(console.cursorColumn(), 81);

    // The expected screen is filled cell by cell without the console, so a mistake in writeText()
    // cannot appear on both sides. Colour 7 on 0 is what a console writes with before any
    // setColors().
    ScreenBuffer expected;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) expected.at(row, column) = Cell{' ', 7, 0};
    }
    // Changes only the glyph and does not cut anything off, so the texts given to it must already
    // end by column 80.
    const auto put = [&expected](int row, int column, std::string_view text) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            expected.at(row, column + static_cast<int>(k)).glyph = static_cast<std::uint8_t>(text[k]);
        }
    };
    put(10, 78, "abc");
    put(24, 70, "0123456789");
    put(25, 70, "ABCDEFGHIJK");
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            // ASSERT stops at the first wrong cell; a shifted row would otherwise report a failure
            // for each of its cells.
            ASSERT_EQ(console.screen().at(row, column), expected.at(row, column)) << row << "," << column;
        }
    }
}

TEST(PollKey, OrdinaryAndExtendedKeysInTheOrderTyped) {
    MemoryTerminal terminal;
    terminal.addInput("a\x1b[A\x03+\x1b[6~");
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    EXPECT_EQ(console.pollKey(), "a");
    // An extended key is a zero byte followed by its code: "H" for the up arrow, "Q" for Page
    // Down. The length has to be given, because a plain literal would end at the zero byte and
    // look like the empty answer that means no key.
    EXPECT_EQ(console.pollKey(), std::string("\0H", 2));
    EXPECT_EQ(console.pollKey(), "\x03");
    EXPECT_EQ(console.pollKey(), "+");
    EXPECT_EQ(console.pollKey(), std::string("\0Q", 2));
    EXPECT_EQ(console.pollKey(), "");
}

TEST(PollKey, NeverWaitsAndALoneEscIsDecidedByTheWait) {
    MemoryTerminal terminal;
    // The ESC arrives 5 ms after the start. The first wait runs up to that moment, the second for
    // the 25 ms in which a sequence could still follow, so the key is given out at 30 ms or a
    // little later.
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
    // The end of the input counts as something to wake up for, so this wait still succeeds. Only
    // after the poll that follows does waitForInput() answer false, which lets a loop built on it
    // finish.
    EXPECT_TRUE(console.waitForInput());
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_TRUE(console.inputClosed());
    EXPECT_FALSE(console.waitForInput());
}

// Counts over the whole output so far, so the expected numbers are running totals and not the
// bells since the last check.
int bells(const MemoryTerminal& terminal) {
    return static_cast<int>(std::count(terminal.output().begin(), terminal.output().end(), '\a'));
}

TEST(Beep, TonesSoundOneAfterAnother) {
    MemoryTerminal terminal;
    // Empty input brings no key; it only makes waitForInput() return while a tone is still
    // sounding.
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
    // Closing must let the queued tones finish: the second has only just begun here, and the clock
    // has to reach 220 ms before the end.
    console.closeConsole();
    EXPECT_TRUE(terminal.released());
    // Two ticks are about 110 ms: both tones have sounded in full.
    EXPECT_GE(terminal.now() - MemoryTerminal::kStart, milliseconds(2 * 110));
    // The narrow upper limit shows that the second tone follows the first without a gap and that
    // closing adds no wait of its own.
    EXPECT_LE(terminal.now() - MemoryTerminal::kStart, milliseconds(2 * 110 + 5));
}

TEST(Beep, AFullQueueMakesTheNextBeepWaitForRoom) {
    MemoryTerminal terminal;
    TerminalDevice device(terminal, TerminalProfile{});
    TextConsole console(device);
    // The loop runs once more than the queue holds, because the first tone starts to sound and
    // leaves its place free.
    for (std::size_t i = 0; i <= TextConsole::kMaxQueuedTones; ++i) console.beep(125, 2);
    EXPECT_EQ(terminal.now(), MemoryTerminal::kStart) << "one sounding and 32 waiting fit";
    // This one has to wait until the first tone ends, at about 110 ms. The oldest waiting tone
    // then begins and frees one place, so the queue is full again and less than two tones' time
    // has passed.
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
    // The keys arrive 10 ms into the wait of the next beep, so it is that wait which reads them.
    // They have to be kept for pollKey() in their order.
    terminal.addInput("ab", milliseconds(10));
    console.beep(125, 2);
    EXPECT_EQ(console.pollKey(), "a");
    EXPECT_EQ(console.pollKey(), "b");
}

// Gives its batches of keys one per read, on a clock that a read moves on
// by its whole timeout: the device of a page or a terminal with a pointer.
class ScriptedKeys final : public ConsoleDevice {
public:
    explicit ScriptedKeys(std::vector<std::vector<Key>> batches) : batches_(std::move(batches)) {}
    [[nodiscard]] bool monochromeAdapter() const override { return false; }
    void show(const ScreenBuffer&) override {}
    void startTone(int, std::chrono::milliseconds) override {}
    // Without a timeout the clock stands still. The keys of a batch replace what the caller had in
    // input.keys, and once the batches are used up input is left untouched, so the end of input is
    // never reported.
    void read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& input) override {
        if (timeout) now_ += *timeout;
        if (next_ < batches_.size()) input.keys = batches_[next_++];
    }
    [[nodiscard]] Clock::time_point now() const override { return now_; }
    void release() override {}

private:
    std::vector<std::vector<Key>> batches_;
    std::size_t next_ = 0;
    Clock::time_point now_{};
};

TEST(PointerPress, ItsKeysComeWholeWhenItsTurnComesEvenWhileABeepWaits) {
    // 20 keys, a press, 3 keys, all typed while a beep waits for room: the
    // oldest typed keys go, the press stays, and its keys come after the
    // keys before it, all of them, before the keys after it.
    std::vector<Key> typed(20, Key::ordinary('x'));
    typed.push_back(Key::pointer(12, 58));
    // 24 entries are typed and 16 remain: 12 x, the press and 3 y. The press takes one place
    // however many keys it later turns into, so 8 of the x are dropped.
    typed.insert(typed.end(), 3, Key::ordinary('y'));
    ScriptedKeys device({typed});
    TextConsole console(device);
    int asked = 0;
    console.onPointerPress([&](int row, int column) {
        ++asked;
        EXPECT_EQ(row, 12);
        EXPECT_EQ(column, 58);
        return std::vector<Key>{Key::extended(82), Key::extended(73), Key::extended(73), Key::extended(83)};
    });
    // Two more than the queue holds: one tone sounds, the queue fills, and the last beep has to
    // wait, which is when the device hands over its batch.
    for (std::size_t i = 0; i <= TextConsole::kMaxQueuedTones + 1; ++i) console.beep(125, 2);
    std::string polled;
    for (std::string key = console.pollKey(); !key.empty(); key = console.pollKey()) {
        // Turns an extended key into one printable character so that the whole order fits in a
        // string: code 82 gives '0' + 12, which is '<'. Ordinary keys are added unchanged.
        polled += key[0] == '\0' ? std::string(1, static_cast<char>('0' + key[1] - 70)) : key;
    }
    // Ins 82, PgUp 73, Del 83 as '<', '3', '='.
    EXPECT_EQ(polled, std::string(12, 'x') + "<33=" + "yyy");
    EXPECT_EQ(asked, 1) << "the press is asked once, at its turn";
}

TEST(PointerPress, APressOnNothingIsNoKey) {
    ScriptedKeys device({{Key::ordinary('a'), Key::pointer(1, 1), Key::ordinary('b')}});
    TextConsole console(device);
    console.onPointerPress([](int, int) { return std::vector<Key>{}; });
    EXPECT_EQ(console.pollKey(), "a");
    // The press between the two keys must be skipped within this one call. An empty answer here
    // would tell the caller that no key is waiting although "b" is.
    EXPECT_EQ(console.pollKey(), "b");
    EXPECT_EQ(console.pollKey(), "");
}

TEST(Beep, LinuxConsoleSetsPitchAndLength) {
    MemoryTerminal terminal;
    TerminalProfile profile;
    profile.linuxConsole = true;
    TerminalDevice device(terminal, profile);
    TextConsole console(device);
    console.beep(125, 2);
    console.present();
    // On the Linux console the first sequence sets the bell's pitch in hertz and the second its
    // length in milliseconds, two ticks being about 110. Both have to come before the BEL they
    // apply to.
    EXPECT_NE(terminal.output().find("\x1b[10;125]\x1b[11;110]\a"), std::string::npos);
}

// After a resize, and after a resume at the same size, the terminal's
// screen can no longer be trusted: the repaint alone, on a terminal that
// lost all it showed, draws every cell from the cell buffer.
TEST(Present, ResizeAndResumeRepaintEveryCell) {
    // The two names lead to different ways of drawing: the profile tests allow a borrowed xterm
    // name ED, EL and ECH, and GNU screen's names no erase at all. The repaint has to be complete
    // either way.
    for (const char* term : {"xterm", "screen"}) {
        SCOPED_TRACE(term);
        Environment environment;
        environment.term = term;
        MemoryTerminal terminal;
        terminal.addResize({30, 100}, milliseconds(1));
        terminal.addResize({30, 100}, milliseconds(1));  // a resume: same size, screen unknown
        TerminalDevice device(terminal, profileFor(environment));
        TextConsole console(device);
        console.setColors(14, 1, 2);
        console.clearScreen();
        console.writeText("hello");
        console.present();
        const std::size_t first = terminal.output().size();
        // Also shows that the bytes measured in the loop below come from the resize or the resume
        // and not from a frame left unfinished.
        console.present();
        EXPECT_EQ(terminal.output().size(), first) << "nothing changed, nothing sent";

        for (int repaint = 0; repaint < 2; ++repaint) {
            SCOPED_TRACE(repaint == 0 ? "resize" : "resume");
            const std::size_t before = terminal.output().size();
            ASSERT_TRUE(console.waitForInput());
            console.present();
            // A new model for each repaint knows nothing of earlier frames, so a cell that the
            // repaint skips cannot pass by being right already. Only the output after `before` is
            // fed to it, and the alternate screen is therefore entered by hand.
            test::ScreenModel shown(30, 100);
            shown.feed("\x1b[?1049h");
            shown.feed(terminal.output().substr(before));
            ASSERT_TRUE(shown.errors().empty()) << shown.errors().front();
            EXPECT_TRUE(shown.fullyPainted());
            // The 80 by 25 cells sit in the middle of 100 by 30: 10 columns on each side, 2 rows
            // above and 3 below. Cell 1,1 is thus at row 3, column 11, which is offset 10 in the
            // text, and cell 25,80 is at 27,90.
            EXPECT_EQ(shown.rowText(3).substr(10, 80), "hello" + std::string(75, ' '));
            // The console's colour numbers have red and blue in each other's place compared with
            // the terminal's. Foreground 14 is therefore shown as 11 and background 1 as 4, while
            // the border's 2 stays 2.
            EXPECT_EQ(shown.at(3, 11).foreground, "16:11");
            for (const auto& [row, column] : {std::pair{3, 11}, {27, 90}}) {
                EXPECT_EQ(shown.at(row, column).background, "16:4") << row << "," << column;
            }
            // Two corners of the border's reach, a point on the bottom row, and the columns
            // directly left and right of the cells, 10 and 91, where an error of one in the
            // centring would show.
            for (const auto& [row, column] : {std::pair{1, 1}, {2, 100}, {30, 50}, {15, 10}, {15, 91}}) {
                EXPECT_EQ(shown.at(row, column).background, "16:2") << "green border at " << row << "," << column;
            }
        }
    }
}

}  // namespace
}  // namespace quorl
