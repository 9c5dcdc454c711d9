// A small model of a terminal with autowrap off, enough to replay what the
// presenter sends and see the screen a user would see: cursor movement
// (CUP, CUU/CUD/CUF/CUB, CHA, CR, LF, BS), SGR colours in 16, 256 and 24-bit
// form, UTF-8 glyphs. Anything it does not know is recorded as an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl::test {

class VtScreen {
public:
    struct Cell {
        std::string glyph = " ";
        std::string foreground = "default";  // "16:n", "256:n", "rgb:r,g,b" or "default"
        std::string background = "default";
    };

    VtScreen(int rows, int columns);

    void feed(std::string_view bytes);

    [[nodiscard]] const Cell& at(int row, int column) const;
    [[nodiscard]] std::string rowText(int row) const;
    [[nodiscard]] int bells() const { return bells_; }
    [[nodiscard]] const std::vector<std::string>& errors() const { return errors_; }

private:
    void control(char final, const std::string& params, bool privateMode);
    void sgr(const std::string& params);
    void put(std::string glyph);

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    int row_ = 1;
    int column_ = 1;
    std::string foreground_ = "default";
    std::string background_ = "default";
    int bells_ = 0;
    std::vector<std::string> errors_;
    std::string pending_;  // an escape sequence or UTF-8 character cut off by the end of a feed
};

}  // namespace quorl::test
