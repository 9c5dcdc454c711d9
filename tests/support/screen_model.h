// What a user would see on the terminal the program draws on, rebuilt from
// the bytes it sent: cursor movement (CUP, CUU/CUD/CUF/CUB, CHA, CR, LF, BS),
// the alternate screen, erasing (ED, EL, ECH: in the current background, or
// in the default colours as GNU screen does), repeating (REP, which like
// tmux's repeats only an ASCII character written just before), cursor
// visibility, autowrap, UTF-8 glyphs, SGR colours in their 16, 256 and
// 24-bit forms. The Linux console's bell settings are read past. A cell
// nobody drew since the alternate screen was entered or the terminal resized
// shows kUnpainted, so a repaint that misses cells shows; any sequence the
// model does not know, or a REP it would not obey, is recorded as an error.
// A window of a huge terminal can be kept in place of all of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl::test {

class ScreenModel {
public:
    // Not in code page 437, so the program can never draw it.
    static constexpr const char* kUnpainted = "\u00a4";

    struct Cell {
        std::string glyph = " ";
        // "16:n" (the ANSI colour number), "256:n", "rgb:r,g,b" or "default".
        std::string foreground = "default";
        std::string background = "default";
    };

    // Rows and columns of the terminal that are kept, in its coordinates.
    struct Window {
        int top = 1;
        int left = 1;
        int rows = 0;
        int columns = 0;
    };

    ScreenModel(int rows, int columns);
    ScreenModel(int rows, int columns, Window window);

    // An escape sequence as the model read it: the byte after Esc ('[' for
    // CSI), and for a CSI its private marker (or 0), parameters and final byte.
    struct EscapeSequence {
        char introducer = 0;
        char marker = 0;
        std::string params = {};
        char final = 0;
    };

    // GNU screen's default: erased cells take the default colours.
    void eraseInDefaultColours() { eraseInColour_ = false; }
    // Every escape sequence fed from now on is kept, in order; abandoned
    // ones (CAN, SUB) are not.
    void keepEscapeSequences() { keepSequences_ = true; }
    // As a terminal set up for Chinese, Japanese or Korean: every character
    // outside ASCII takes two cells (its right half shows as nothing in a
    // row's text), and writing or erasing either half blanks the other.
    void drawOutsideAsciiWide() { outsideAsciiWide_ = true; }
    // As mlterm does: erasing the whole screen leaves the right half of a
    // wide character as it was, in its own colours.
    void eraseScreenKeepsWideRightHalves() { keepsWideRightHalves_ = true; }

    void feed(std::string_view bytes);
    // The new size, with every cell of both screens unknown.
    void resize(int rows, int columns);

    // The window's rows, first first, each its glyphs as UTF-8.
    [[nodiscard]] std::vector<std::string> rows() const;
    [[nodiscard]] std::string rowText(int row) const;
    // 1-based, row first, in the terminal's coordinates, inside the window.
    [[nodiscard]] const Cell& at(int row, int column) const;
    // Line feeds on the last row, which move everything up.
    [[nodiscard]] int scrolls() const { return scrolls_; }
    [[nodiscard]] bool fullyPainted() const;
    [[nodiscard]] bool alternate() const { return alternate_; }
    [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
    // Clicks reported (mode 1000), and in the SGR form (1006).
    [[nodiscard]] bool clicksReported() const { return clicksReported_; }
    [[nodiscard]] bool sgrMouse() const { return sgrMouse_; }
    // Alternate scroll (mode 1007): on the alternate screen the wheel is
    // sent as arrow keys. On at first, as VTE, Konsole and alacritty have it.
    [[nodiscard]] bool alternateScroll() const { return alternateScroll_; }
    // Synchronized output begun and not ended: a terminal that honours it
    // shows nothing new until it ends or times out.
    [[nodiscard]] bool synchronizedOutput() const { return synchronized_; }
    [[nodiscard]] int cursorRow() const { return cursor_.row; }
    [[nodiscard]] int cursorColumn() const { return cursor_.column; }
    // False once a character went into the last column with autowrap off,
    // until the column is set again: terminals disagree on it.
    [[nodiscard]] bool cursorColumnCertain() const { return columnCertain_; }
    // The colours the next character or erase takes, named as a cell's.
    [[nodiscard]] const std::string& foreground() const { return foreground_; }
    [[nodiscard]] const std::string& background() const { return background_; }
    [[nodiscard]] int bells() const { return bells_; }
    [[nodiscard]] const std::vector<std::string>& errors() const { return errors_; }
    [[nodiscard]] const std::vector<EscapeSequence>& escapeSequences() const { return sequences_; }

private:
    struct Cursor {
        int row = 1;
        int column = 1;
    };

    std::size_t consume(std::string_view bytes);
    std::size_t consumeEscape(std::string_view bytes);
    void control(char byte);
    void csi(char final, char marker, const std::string& params);
    void setMode(int mode, bool on);
    void put(const std::string& glyph);
    void repeat(int count);
    void sgr(const std::vector<int>& n);
    void lineFeed();
    // Erases columns first..last of a row of the terminal.
    void erase(int row, int first, int last);
    // Before `column` of `row` changes: the other half of a wide character
    // there becomes a blank.
    void breakWide(int row, int column);
    [[nodiscard]] Cell* cell(int row, int column);
    std::vector<Cell>& cells() { return alternate_ ? alternateCells_ : mainCells_; }
    [[nodiscard]] const std::vector<Cell>& cells() const { return alternate_ ? alternateCells_ : mainCells_; }

    int rows_;
    int columns_;
    Window window_;
    std::vector<Cell> mainCells_;
    std::vector<Cell> alternateCells_;
    std::string foreground_ = "default";
    std::string background_ = "default";
    int scrolls_ = 0;
    bool alternate_ = false;
    Cursor cursor_;
    Cursor savedCursor_;
    bool cursorVisible_ = true;
    bool clicksReported_ = false;
    bool sgrMouse_ = false;
    bool synchronized_ = false;
    bool autowrap_ = true;
    bool wrapPending_ = false;
    bool columnCertain_ = true;
    bool eraseInColour_ = true;
    bool outsideAsciiWide_ = false;
    bool keepsWideRightHalves_ = false;
    bool alternateScroll_ = true;
    // The character just written, for a REP right after it; empty after
    // anything else.
    std::string lastGlyph_;
    int bells_ = 0;
    std::vector<std::string> errors_;
    bool keepSequences_ = false;
    std::vector<EscapeSequence> sequences_;
    std::string pending_;  // a sequence or character cut off at the end of a feed
};

}  // namespace quorl::test
