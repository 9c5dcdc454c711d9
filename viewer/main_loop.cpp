// Start-up, the key loop and the exit.

#include "viewer.h"

namespace quorl {
namespace {

struct KeyBinding {
    bool extended;  // told by scan code; otherwise by character
    unsigned char code;
    void (*action)(Viewer&);
};

// Ordinary keys and extended keys are looked up apart: the character "H"
// (72) is not the Up arrow (scan code 72), and Esc is only the character 27.
constexpr KeyBinding kKeyTable[] = {
    {true, 72, [](Viewer& v) { v.stepUp(); }},         // Up arrow
    {true, 77, [](Viewer& v) { v.stepUp(); }},         // Right arrow
    {true, 75, [](Viewer& v) { v.stepDown(); }},       // Left arrow
    {true, 80, [](Viewer& v) { v.stepDown(); }},       // Down arrow
    {true, 71, [](Viewer& v) { v.resetAddress(); }},   // Home
    {true, 59, [](Viewer& v) { v.toggleReadout(); }},  // F1
    {true, 73, [](Viewer& v) { v.jumpUp(); }},         // PgUp
    {true, 81, [](Viewer& v) { v.jumpDown(); }},       // PgDn
    {true, 82, [](Viewer& v) { v.jumpDirection.assign(1, '+'); v.changeJumpSize(); }},  // Ins
    {true, 83, [](Viewer& v) { v.jumpDirection.assign(1, '-'); v.changeJumpSize(); }},  // Del
    {false, '+', [](Viewer& v) { v.toggleReadout(); }},
    {false, 27, [](Viewer& v) { v.exitProgram(); }},  // Esc
};

constexpr int kBeepHertz = 125;
constexpr int kBeepTicks = 2;

}  // namespace

Viewer::Ending Viewer::run(std::optional<StartAt> start) {
    startUp();
    if (start) startAtAddress(*start);
    mainLoop();
    return running_ ? Ending::HungUp : Ending::Exited;
}

void Viewer::startUp() {
    DisplayKind = console_.isMonochromeAdapter() ? "MON" : "COL";
    if (colour()) console_.setColors(15, 1, 1);
    console_.clearScreen();
    readoutMode = "Decimal";
    initJumpSize();
    nodeAddress = 0;
    drawStaticScreen();
    drawKeyLegend();
    drawNodeAddressLine();
    running_ = true;
}

bool Viewer::handleKey(const std::string& key) {
    // One character is an ordinary key; otherwise the scan code is the last.
    if (key.empty()) return false;
    const bool extended = key.size() != 1;
    pendingKey = extended ? key.substr(key.size() - 1) : key;
    const auto code = static_cast<unsigned char>(pendingKey[0]);
    for (const KeyBinding& binding : kKeyTable) {
        if (binding.extended == extended && binding.code == code) {
            binding.action(*this);
            return true;
        }
    }
    return false;
}

void Viewer::mainLoop() {
    while (running_) {
        showReadoutMode();
        pendingKey = console_.pollKey();
        while (pendingKey.empty()) {
            // Sleeps in the operating system between polls rather than
            // spinning: the wait costs no processor time.
            if (!console_.waitForInput()) return;
            pendingKey = console_.pollKey();
        }
        if (!handleKey(pendingKey)) {
            console_.beep(kBeepHertz, kBeepTicks);
            continue;
        }
        if (!running_) return;
        showReadout();
    }
}

void Viewer::exitProgram() {
    console_.setColors(7, 0, 0);
    console_.clearScreen();
    console_.closeConsole();
    running_ = false;
}

}  // namespace quorl
