// What a user would see on the terminal the program draws on, rebuilt from
// the bytes it sent: cursor movement (CUP, CUU/CUD/CUF/CUB, CHA, CR, LF, BS),
// the alternate screen, clearing the screen, cursor visibility, autowrap,
// UTF-8 glyphs. Colours and the Linux console's bell settings are read past. A cell nobody drew since the alternate screen was entered
// or the terminal resized shows kUnpainted, so a repaint that misses cells
// shows; any sequence the model does not know is recorded as an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl::test {

class ScreenModel {
public:
    // Not in code page 437, so the program can never draw it.
    static constexpr const char* kUnpainted = "\u00a4";

    ScreenModel(int rows, int columns);

    void feed(std::string_view bytes);
    // The new size, with every cell of both screens unknown.
    void resize(int rows, int columns);

    // Row 1 first, each row its glyphs as UTF-8.
    [[nodiscard]] std::vector<std::string> rows() const;
    [[nodiscard]] bool fullyPainted() const;
    [[nodiscard]] bool alternate() const { return alternate_; }
    [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
    [[nodiscard]] int bells() const { return bells_; }
    [[nodiscard]] const std::vector<std::string>& errors() const { return errors_; }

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
    void lineFeed();
    std::vector<std::string>& cells() { return alternate_ ? alternateCells_ : mainCells_; }
    [[nodiscard]] const std::vector<std::string>& cells() const { return alternate_ ? alternateCells_ : mainCells_; }

    int rows_;
    int columns_;
    std::vector<std::string> mainCells_;
    std::vector<std::string> alternateCells_;
    bool alternate_ = false;
    Cursor cursor_;
    Cursor savedCursor_;
    bool cursorVisible_ = true;
    bool autowrap_ = true;
    bool wrapPending_ = false;
    int bells_ = 0;
    std::vector<std::string> errors_;
    std::string pending_;  // a sequence or character cut off at the end of a feed
};

}  // namespace quorl::test
