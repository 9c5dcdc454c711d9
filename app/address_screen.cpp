#include "address_screen.h"

#include "console_device.h"
#include "text_console.h"
#include "viewer.h"

namespace quorl {
namespace {

// A device that shows nothing and has no keys: the key loop ends as soon as
// it would wait, leaving the screen in the cell buffer.
class NoDisplay final : public ConsoleDevice {
public:
    [[nodiscard]] bool monochromeAdapter() const override { return false; }
    void show(const ScreenBuffer&) override {}
    void startTone(int, std::chrono::milliseconds) override {}
    DeviceInput read(std::optional<std::chrono::milliseconds>) override { return {{}, true}; }
    [[nodiscard]] Clock::time_point now() const override { return {}; }
    void release() override {}
};

}  // namespace

ScreenBuffer screenForAddress(const AddressArgument& address) {
    NoDisplay device;
    TextConsole console(device);
    Viewer viewer(console);
    viewer.run(Viewer::StartAt{address.value, address.hexadecimal});
    return console.screen();
}

}  // namespace quorl
