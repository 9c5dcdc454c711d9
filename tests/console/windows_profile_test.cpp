// The Windows consoles' virtual-terminal output, replayed on the model
// terminal: the real viewer drawn as the Windows device draws it on that
// path (the way in, a frame for each show, a full repaint after a window
// size change, the way out), every frame checked cell for cell in the exact
// VGA colours; and every sequence sent is one the console host of Windows
// 10 and the pseudo-console both implement.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <utility>

#include "size_notice.h"
#include "support/screen_model.h"
#include "support/shows_screen.h"
#include "text_console.h"
#include "viewer.h"
#include "virtual_terminal_screen.h"
#include "windows_console_profile.h"

namespace quorl {
namespace {

using test::ScreenModel;
using test::showsScreen;

constexpr char kUserScreen[] = "C:\\Users\\pc> quorl-switches";

struct Step {
    const char* label;
    std::vector<Key> keys;
    TerminalSize window{25, 80};  // the window when the keys come
};

// What the window must show: the exact VGA colours, or the console's own.
TerminalProfile exactColours(bool monochrome) {
    TerminalProfile profile;
    profile.colorMode = monochrome ? ColorMode::Monochrome : ColorMode::TrueColor;
    profile.monochromeAdapter = monochrome;
    return profile;
}

// The Windows device's virtual-terminal path with the model terminal as its
// console: what it writes, when it writes it.
class ModelConsoleDevice final : public ConsoleDevice {
public:
    ModelConsoleDevice(std::deque<Step> steps, bool monochrome)
        : profile_(exactColours(monochrome)),
          screen_(monochrome, true),
          model_(25, 80),
          steps_(std::move(steps)) {
        model_.feed(kUserScreen);
        send(VirtualTerminalScreen::kEnter);
    }

    [[nodiscard]] bool monochromeAdapter() const override { return profile_.monochromeAdapter; }

    void show(const ScreenBuffer& screen) override {
        send(screen_.frame(screen, window_));
        ++frames_;
        SCOPED_TRACE(label_);
        EXPECT_TRUE(model_.fullyPainted()) << "frame " << frames_;
        if (window_.rows < kScreenRows || window_.columns < kScreenColumns) {
            for (const NoticeLine& line : sizeNotice(window_.columns, window_.rows)) {
                EXPECT_EQ(model_.rowText(line.row).substr(static_cast<std::size_t>(line.column - 1), line.text.size()),
                          line.text);
            }
            return;
        }
        const ScreenOrigin origin = screenOrigin(window_.columns, window_.rows);
        EXPECT_TRUE(showsScreen(model_, screen, profile_, origin.row, origin.column)) << "frame " << frames_;
        const std::string border = test::shownColour(profile_, screen.border, true);
        for (int row = 1; row <= window_.rows; ++row) {
            for (int column = 1; column <= window_.columns; ++column) {
                const bool inside = row >= origin.row && row < origin.row + kScreenRows && column >= origin.column &&
                                    column < origin.column + kScreenColumns;
                if (!inside) {
                    ASSERT_EQ(model_.at(row, column).background, border) << row << "," << column;
                }
            }
        }
    }

    void startTone(int, std::chrono::milliseconds) override { ++tones_; }

    void read(std::optional<std::chrono::milliseconds>, DeviceInput& input) override {
        // Each step a burst of its own: a read with nothing between them.
        if (std::exchange(burstGiven_, false)) return;
        burstGiven_ = true;
        if (steps_.empty()) {
            input.closed = true;
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        label_ = step.label;
        if (step.window != window_) {
            // The console reports a window size change; what the window
            // showed may be gone.
            window_ = step.window;
            model_.resize(window_.rows, window_.columns);
            screen_.invalidate();
        }
        input.keys = std::move(step.keys);
    }

    [[nodiscard]] Clock::time_point now() const override { return Clock::time_point{}; }

    void release() override {
        if (released_) return;
        released_ = true;
        send(VirtualTerminalScreen::kLeave);
    }

    [[nodiscard]] const ScreenModel& model() const { return model_; }
    [[nodiscard]] const std::string& sent() const { return sent_; }
    [[nodiscard]] int frames() const { return frames_; }

private:
    void send(std::string_view bytes) {
        sent_ += bytes;
        model_.feed(bytes);
    }

    TerminalProfile profile_;
    VirtualTerminalScreen screen_;
    ScreenModel model_;
    std::deque<Step> steps_;
    TerminalSize window_{25, 80};
    std::string label_ = "start-up";
    std::string sent_;
    int frames_ = 0;
    int tones_ = 0;
    bool burstGiven_ = false;
    bool released_ = false;
};

Key ext(std::uint8_t scanCode) { return Key::extended(scanCode); }
Key ord(std::uint8_t character) { return Key::ordinary(character); }

struct WindowsRun {
    explicit WindowsRun(std::deque<Step> steps, bool monochrome = false)
        : device(std::move(steps), monochrome), console(device), viewer(console) {
        ending = viewer.run(std::nullopt);
        device.release();
    }
    ModelConsoleDevice device;
    TextConsole console;
    Viewer viewer;
    Viewer::Ending ending{};
};

TEST(WindowsConsoleProfile, OnlyWhatBothHostsKnow) {
    const TerminalProfile colour = windowsConsoleProfile(false, true);
    EXPECT_EQ(colour.colorMode, ColorMode::TrueColor);
    EXPECT_FALSE(colour.monochromeAdapter);
    EXPECT_FALSE(colour.repeatCharacter) << "REP: not in the Windows 10 releases before 2019";
    EXPECT_FALSE(colour.linuxConsole);
    EXPECT_TRUE(colour.eraseInColour && colour.eraseCharacters);
    const TerminalProfile mono = windowsConsoleProfile(true, false);
    EXPECT_EQ(mono.colorMode, ColorMode::Monochrome);
    EXPECT_TRUE(mono.monochromeAdapter);
    EXPECT_FALSE(mono.unicode);
}

TEST(WindowsConsoleProfile, EveryFrameCellForCellThroughKeysAResizeAndTheExit) {
    const WindowsRun run({
        {"Up", {ext(72)}},
        {"PgUp, Ins, F1", {ext(73), ext(82), ext(59)}},
        {"a key that beeps", {ord('x')}},
        {"the window grown to 100x31", {ext(80)}, {31, 100}},
        {"Home", {ext(71)}, {31, 100}},
        {"the window shrunk to 60x20", {ext(72)}, {20, 60}},
        {"back to 80x25", {ext(81)}, {25, 80}},
        {"Esc", {ord(27)}},
    });
    EXPECT_EQ(run.ending, Viewer::Ending::Exited);
    EXPECT_GE(run.device.frames(), 8);
    const ScreenModel& model = run.device.model();
    EXPECT_TRUE(model.errors().empty()) << model.errors().front();
    EXPECT_FALSE(model.alternate());
    EXPECT_TRUE(model.cursorVisible());
    EXPECT_EQ(model.foreground(), "default");
    EXPECT_EQ(model.background(), "default");
}

TEST(WindowsConsoleProfile, StartUpAndExitGiveTheUsersScreenBack) {
    const WindowsRun run({{"Esc", {ord(27)}}});
    const ScreenModel& model = run.device.model();
    EXPECT_FALSE(model.alternate());
    EXPECT_TRUE(model.cursorVisible());
    EXPECT_EQ(model.rowText(1).substr(0, sizeof kUserScreen - 1), kUserScreen);
    EXPECT_EQ(model.scrolls(), 0);
}

TEST(WindowsConsoleProfile, NoColorDrawsInTheConsolesOwnColours) {
    const WindowsRun run({{"Up", {ext(72)}}, {"Esc", {ord(27)}}}, true);
    EXPECT_EQ(run.device.sent().find("38;2;"), std::string::npos);
    EXPECT_EQ(run.device.sent().find("48;2;"), std::string::npos);
}

// Each control sequence sent, by its final byte (and its private mode),
// against those documented for the Windows 10 console host: cursor
// position and moves, SGR, ED, EL, ECH, DECSET of the alternate screen,
// the cursor and autowrap; and synchronized output, which the current hosts
// implement and older ones read past as a mode they do not know.
TEST(WindowsConsoleProfile, SendsOnlySequencesBothHostsImplement) {
    const WindowsRun run({
        {"steps", {ext(72), ext(73), ext(82), ext(59), ext(81), ext(83), ext(71), ext(80)}},
        {"resized", {ext(72)}, {30, 90}},
        {"Esc", {ord(27)}},
    });
    const std::string& sent = run.device.sent();
    const std::set<std::string> known = {"H", "A", "B", "C", "D", "G", "m", "J", "K", "X",
                                         "?1049h", "?1049l", "?25h", "?25l", "?7h", "?7l", "?2026h", "?2026l"};
    test::ScreenModel terminal(25, 80);
    terminal.keepEscapeSequences();
    terminal.feed(sent);
    std::size_t sequences = 0;
    for (const test::ScreenModel::EscapeSequence& sequence : terminal.escapeSequences()) {
        const std::string name = sequence.introducer != '[' ? std::string("ESC ") + sequence.introducer
                                 : sequence.marker == '?' ? "?" + sequence.params + sequence.final
                                 : sequence.marker != 0   ? std::string(1, sequence.marker) + sequence.final
                                                          : std::string(1, sequence.final);
        EXPECT_TRUE(known.count(name) == 1) << "sent " << name;
        ++sequences;
    }
    EXPECT_GT(sequences, 50U);
    // Nothing else that starts with Esc: every Esc begins one of those; and
    // of the other control characters only those the console processes as
    // a terminal does: backspace, line feed (with DISABLE_NEWLINE_AUTO_RETURN
    // it only moves down) and carriage return.
    std::size_t escapes = 0;
    for (const char c : sent) {
        escapes += c == '\x1b' ? 1 : 0;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            EXPECT_TRUE(c == '\x1b' || c == '\b' || c == '\n' || c == '\r') << int{byte};
        }
    }
    EXPECT_EQ(escapes, sequences);
}

}  // namespace
}  // namespace quorl
