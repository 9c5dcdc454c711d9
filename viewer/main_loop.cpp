// Start-up, the key loop and the exit.

#include "viewer.h"

#include <cstdint>

#include "key.h"
#include "pc_keyboard.h"

namespace quorl {
namespace {

struct KeyBinding {
    Key key;
    void (*action)(Viewer&);
};

constexpr std::uint8_t kEsc = 27;

// Ordinary keys and extended keys are looked up apart: the character "H"
// (72) is not the Up arrow (scan code 72), and Esc is only the character 27.
constexpr KeyBinding kKeyTable[] = {
    {Key::extended(pc::Up), [](Viewer& v) { v.stepUp(); }},
    {Key::extended(pc::Right), [](Viewer& v) { v.stepUp(); }},
    {Key::extended(pc::Left), [](Viewer& v) { v.stepDown(); }},
    {Key::extended(pc::Down), [](Viewer& v) { v.stepDown(); }},
    {Key::extended(pc::Home), [](Viewer& v) { v.resetAddress(); }},
    {Key::extended(pc::F1), [](Viewer& v) { v.toggleReadout(); }},
    {Key::extended(pc::PgUp), [](Viewer& v) { v.jumpUp(); }},
    {Key::extended(pc::PgDn), [](Viewer& v) { v.jumpDown(); }},
    {Key::extended(pc::Ins), [](Viewer& v) { v.jumpDirection.assign(1, '+'); v.changeJumpSize(); }},
    {Key::extended(pc::Del), [](Viewer& v) { v.jumpDirection.assign(1, '-'); v.changeJumpSize(); }},
    {Key::ordinary('+'), [](Viewer& v) { v.toggleReadout(); }},
    {Key::ordinary(kEsc), [](Viewer& v) { v.exitProgram(); }},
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
    const auto code = static_cast<std::uint8_t>(pendingKey[0]);
    const Key pressed = extended ? Key::extended(code) : Key::ordinary(code);
    for (const KeyBinding& binding : kKeyTable) {
        if (binding.key == pressed) {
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
