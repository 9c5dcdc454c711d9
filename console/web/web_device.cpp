#include "web_device.h"

#include <emscripten.h>

#include <string_view>

#include "browser_key.h"
#include "cp437.h"
#include "vga_palette.h"

// The page's side of the device lives in the page script, as `quorlPage`.

// NOLINTBEGIN: the bodies are JavaScript.
EM_JS(void, quorl_show, (const std::uint32_t* cells, int count, int border), {
    quorlPage.show(HEAPU32.subarray(cells >> 2, (cells >> 2) + count), border);
});
EM_JS(void, quorl_tone, (int hertz, int milliseconds), { quorlPage.tone(hertz, milliseconds); });
EM_JS(void, quorl_release, (), { quorlPage.ended(); });
// Resolves once input waits or after `milliseconds` (never when negative).
EM_ASYNC_JS(void, quorl_wait_input, (int milliseconds), { await quorlPage.waitInput(milliseconds); });
// The next input: 0 none; 1 a key, its name written to `name` and the
// modifiers in bits 8-15 of the result; 2 a tap on the screen, its cell's
// row in bits 8-15 and column in bits 16-23.
EM_JS(int, quorl_next_input, (char* name, int size), { return quorlPage.nextInput(name, size); });
// NOLINTEND

EM_JS(void, quorl_press_areas, (const std::uint8_t* areas, int count), {
    quorlPage.pressAreas(HEAPU8.subarray(areas, areas + count));
});
EM_JS(void, quorl_palette, (const std::uint8_t* rgb), { quorlPage.palette(HEAPU8.subarray(rgb, rgb + 48)); });

namespace quorl {

static_assert(sizeof(Rgb) == 3, "the palette goes to the page as 48 bytes");

WebDevice::WebDevice() { quorl_palette(&kVgaPalette[0].red); }

void WebDevice::pressAreas(const Areas& areas) { quorl_press_areas(areas.data(), static_cast<int>(areas.size())); }

void WebDevice::show(const ScreenBuffer& screen) {
    if (released_) return;
    std::size_t index = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = screen.at(row, column);
            frame_[index++] = static_cast<std::uint32_t>(cp437ToUnicode(cell.glyph) & 0xFFFF) |
                              static_cast<std::uint32_t>(cell.foreground & 15) << 16 |
                              static_cast<std::uint32_t>(cell.background & 15) << 20;
        }
    }
    quorl_show(frame_.data(), static_cast<int>(frame_.size()), screen.border);
    if (afterShow_) afterShow_();
}

void WebDevice::startTone(int hertz, std::chrono::milliseconds length) {
    quorl_tone(hertz, static_cast<int>(length.count()));
}

void WebDevice::read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& input) {
    if (released_) {
        input.closed = true;
        return;
    }
    quorl_wait_input(timeout ? static_cast<int>(timeout->count()) : -1);
    char name[32];
    for (;;) {
        const int next = quorl_next_input(name, sizeof name);
        const int kind = next & 0xFF;
        const auto detail = static_cast<std::uint8_t>((next >> 8) & 0xFF);
        if (kind == 0) break;
        if (kind == 1) {
            if (const auto key = browserKey(std::string_view(name), detail)) input.keys.push_back(*key);
        } else if (kind == 2) {
            input.keys.push_back(Key::pointer(detail, static_cast<std::uint8_t>((next >> 16) & 0xFF)));
        }
    }
}

void WebDevice::release() {
    if (released_) return;
    released_ = true;
    quorl_release();
}

}  // namespace quorl
