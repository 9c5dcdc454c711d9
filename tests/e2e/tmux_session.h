// The built program in a real terminal emulator: a detached tmux session on
// a private socket. Keys go in with send-keys. The screen is seen through a
// tmux client attached from a pane of a second server, as a user would see
// it: capture-pane leaves out the cells at the end of a line that an erase
// filled, whatever their colour, while the client paints every cell (its
// terminal, screen-256color, claims no erase in colour). That pane is
// captured and replayed on the model terminal, so glyphs and colours can be
// compared cell by cell. Waits poll with a deadline.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/screen_model.h"

namespace quorl::test {

class TmuxSession {
public:
    // Runs `command` in a pane of `columns` x `rows`.
    TmuxSession(const std::string& command, int columns, int rows);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Key names as tmux knows them ("Up", "PageUp", "F1", "Escape", "x").
    void sendKeys(const std::string& names);
    // Raw bytes in hexadecimal, e.g. "1b 5b 41", as a terminal would send them.
    void sendBytes(const std::string& hex);
    // Raw bytes in hexadecimal as the terminal under the attached client
    // sends them: tmux reads them there (a mouse report, say) and passes on
    // what the pane asked for, in the pane's own coordinates and form.
    void sendFromClientTerminal(const std::string& hex);
    // A format of the pane's, as `display -p` expands it ("#{mouse_any_flag}").
    [[nodiscard]] std::string paneFormat(const std::string& format) const;
    void resize(int columns, int rows);
    // Appends everything the pane's program writes from now on to `path`.
    void recordOutput(const std::string& path);

    [[nodiscard]] ScreenModel capture() const;
    [[nodiscard]] std::string text() const;  // the visible rows, blanks trimmed

    // Polls the screen until `ready` holds or a few seconds pass.
    bool waitFor(const std::function<bool(const ScreenModel&)>& ready) const;

    [[nodiscard]] bool ok() const { return ok_; }

private:
    std::string tmux(const std::string& arguments) const;
    std::string viewer(const std::string& arguments) const;

    std::string socket_;
    std::string viewerSocket_;
    int columns_;
    int rows_;
    bool ok_ = false;
};

// The program under test, started with a colour terminal and UTF-8 glyphs
// and the arguments given, its exit status printed when it ends.
// The program these tests run: the one built with them, or the one named by
// QUORL_SWITCHES_UNDER_TEST (a packaged build, or one for another machine
// behind an emulator's command).
std::string programUnderTest();

std::string programCommand(const std::string& environment = "", const std::string& arguments = "");

// The glyphs of `count` rows from `first` on, `width` cells from `column`.
std::vector<std::string> paneRows(const ScreenModel& screen, int first, int count, int column, int width);

// The readout's row as an 80x25 screen at the top left shows it: columns 24
// to 54 of row 20, e.g. " Node Address (Decimal) =   1  ".
std::string row20(const ScreenModel& screen);

// The golden start-up screen, its top-left cell at (top, left).
bool showsStartup(const ScreenModel& screen, int top = 1, int left = 1);

// A file's whole text ("" when it cannot be read).
std::string fileText(const std::string& path);

// Bytes as two hexadecimal digits and a blank each, for a failure message.
std::string hexOf(const std::string& bytes);

}  // namespace quorl::test
