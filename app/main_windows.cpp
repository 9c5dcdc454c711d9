// quorl-switches.exe: joins the Windows console to the switch viewer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "text_console.h"
#include "version.h"
#include "viewer.h"
#include "windows_console_device.h"

namespace {

std::terminate_handler gDefaultTerminate = nullptr;

// An uncaught exception: the console first, so that the message about it
// lands on the user's own screen buffer.
[[noreturn]] void restoreThenTerminate() noexcept {
    quorl::WindowsConsoleDevice::restoreNow();
    if (gDefaultTerminate != nullptr) gDefaultTerminate();
    std::abort();
}

bool noColorRequested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("quorl-switches %s\n", quorl::kVersion);
            return 0;
        }
        if (std::strcmp(argv[1], "--help") == 0) {
            std::printf("Usage: quorl-switches\n"
                        "Shows the node-address switch settings of a Quorl network adapter.\n"
                        "Keys: arrows step by 1, PgUp/PgDn jump, Ins/Del change the jump, Home resets,\n"
                        "F1 or + toggles decimal/hexadecimal, Esc exits.\n");
            return 0;
        }
        std::fprintf(stderr, "quorl-switches: takes no arguments (try --help)\n");
        return 2;
    }

    std::string error;
    auto device = quorl::WindowsConsoleDevice::open({.monochrome = noColorRequested()}, error);
    if (!device) {
        std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
        return 1;
    }
    gDefaultTerminate = std::set_terminate(restoreThenTerminate);
    quorl::TextConsole console(*device);
    quorl::Viewer viewer(console);
    const quorl::Viewer::Ending ending = viewer.run();
    device->release();
    return ending == quorl::Viewer::Ending::Exited ? 0 : 1;
}
