#include "switch_flip.h"

#include "pc_keyboard.h"
#include "screen_layout.h"
#include "switch_bits.h"
#include "viewer.h"

namespace quorl {
namespace {

void repeat(std::vector<Key>& keys, Key key, int times) {
    for (int n = 0; n < times; ++n) keys.push_back(key);
}

}  // namespace

Viewer::Viewer(TextConsole& console) : console_(console) {
    // Asked when the press's turn comes, so the address and jump size are
    // those the keys before it left.
    console_.onPointerPress([this](int row, int column) { return keysForPress(row, column); });
}

Viewer::~Viewer() { console_.onPointerPress(nullptr); }

std::vector<Key> Viewer::keysForPress(int row, int column) const {
    return keysToFlip(switchAtCell(row, column), nodeAddress, jumpIndex);
}

int switchAtCell(int row, int column) {
    using namespace layout;
    if (row <= kPanelTop || row >= kPanelBottom) return 0;
    for (int number = 1; number <= kSwitches; ++number) {
        if (column >= bodyColumn(number) - 1 && column <= bodyColumn(number) + 3) return number;
    }
    return 0;
}

std::vector<Key> keysToFlip(int switchNumber, int address, int jumpIndex) {
    std::vector<Key> keys;
    if (switchNumber < 1 || switchNumber > 8) return keys;
    const int bit = switchNumber - 1;
    const bool set = !switchIsOn(address, switchNumber);  // the switch is down: the flip takes the bit away
    const Key step = Key::extended(set ? pc::Down : pc::Up);
    const Key jump = Key::extended(set ? pc::PgDn : pc::PgUp);
    if (bit <= 2) {
        // 1, 2, 4: that many single steps.
        repeat(keys, step, 1 << bit);
        return keys;
    }
    // 8 to 64: Ins to that jump size, one jump, Del back to the size in
    // force. 128: two jumps of 64 (either way round the ring is the same).
    const int wanted = bit == 7 ? 3 : bit - 3;
    const int forward = (wanted - jumpIndex + 4) % 4;
    repeat(keys, Key::extended(pc::Ins), forward);
    repeat(keys, jump, bit == 7 ? 2 : 1);
    repeat(keys, Key::extended(pc::Del), forward);
    return keys;
}

}  // namespace quorl
