// What a text console draws and sounds, told as it happens to whoever
// watches it: every write of text with its cell and colours, every change
// of colours, every clear and every beep. The program watches nothing.
#pragma once

#include <optional>
#include <string_view>

namespace quorl {

class ConsoleObserver {
public:
    virtual ~ConsoleObserver() = default;
    // `text` in code page 437, written from (row, column) on.
    virtual void wrote(int row, int column, std::string_view text, int foreground, int background) = 0;
    virtual void coloursSet(int foreground, int background, std::optional<int> border) = 0;
    virtual void cleared(int foreground, int background) = 0;
    virtual void beeped(int hertz, int clockTicks) = 0;
};

}  // namespace quorl
