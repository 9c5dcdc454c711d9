// The switch viewer: for a node address 0..255 it draws which of the eight
// address switches of a Quorl adapter are up and which are down, and writes
// the address in decimal or hexadecimal. The program-wide values live here
// as members; the operations, which take no arguments, are member
// functions, each file of viewer/ holding one concern.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "text_console.h"

namespace quorl {

class Viewer {
public:
    enum class Ending {
        Exited,  // Esc: the screen cleared, the terminal given back
        HungUp,  // the terminal went away; nothing more could be shown
    };

    // An address to show from the start, instead of 0.
    struct StartAt {
        int address = 0;  // 0..255
        bool hexadecimal = false;  // given in hexadecimal: the readout starts so
    };

    // Presses on the screen (a click, a tap) flip the switch pressed, as the
    // keys keysToFlip names (switch_flip.cpp), for as long as the viewer lives.
    explicit Viewer(TextConsole& console);
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Start-up, then the key loop until Esc or a hang-up; with `start`, the
    // key loop begins at that address.
    Ending run(std::optional<StartAt> start = std::nullopt);

    // Start-up and key loop (main_loop.cpp)
    void startUp();
    void mainLoop();
    void exitProgram();
    // Runs the action of a key as pollKey gives it (one character, or NUL
    // and a scan code); false for a key that selects nothing.
    bool handleKey(const std::string& key);

    // Node address and stepping (address_stepping.cpp)
    void stepUp();
    void stepDown();
    void jumpUp();
    void jumpDown();
    void resetAddress();

    // Start at an address (start_address.cpp)
    void startAtAddress(const StartAt& start);

    // Static screen and key legend (static_screen.cpp)
    void drawStaticScreen();
    void drawKeyLegend();

    // Switch rendering (switch_rendering.cpp)
    void renderSwitches();
    void drawSwitchRow();

    // Node-address readout (readout.cpp)
    void drawNodeAddressLine();
    void showReadoutMode();
    void showReadout();
    void toggleReadout();

    // A press on the screen's cell (row, column), as keys (switch_flip.cpp)
    [[nodiscard]] std::vector<Key> keysForPress(int row, int column) const;

    // Jump size (jump_size.cpp)
    void initJumpSize();
    void changeJumpSize();

    // "COL" for a colour display, "MON" for a monochrome one; fixed at start-up.
    std::string DisplayKind;
    // The address shown, always 0..255.
    int nodeAddress = 0;
    // The PgUp/PgDn step: 8, 16, 32 or 64, always the number in jumpLabels[jumpIndex].
    int jumpSize = 32;
    int jumpIndex = 2;
    std::array<std::string, 4> jumpLabels;
    // "+" (Ins) or "-" (Del), set just before changeJumpSize.
    std::string jumpDirection;
    // "Decimal" or "  Hex  ": seven characters either way.
    std::string readoutMode;
    // The key read in this pass: one character, or NUL and a scan code.
    std::string pendingKey;
    // The blanks that fill the panel interior, one row at a time.
    std::string interiorBlank;
    // Bit k of the address, shown by switch k+1.
    std::array<int, 8> switchBits{};
    // The knob row being drawn: index 0 for a 0 bit, 1 for a 1 bit.
    std::array<std::string, 2> knobPatterns;
    // The cell drawSwitchRow writes next.
    int switchRow = 0;
    int switchColumn = 0;

private:
    [[nodiscard]] bool colour() const { return DisplayKind == "COL"; }

    TextConsole& console_;
    bool running_ = false;
};

}  // namespace quorl
