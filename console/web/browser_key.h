// A key as a browser reports it (KeyboardEvent.key and the modifiers held),
// read as the PC keyboard would report the same key, through the shared
// PC keyboard tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "key.h"

namespace quorl {

// `modifiers` are pc::kShift, pc::kAlt and pc::kCtrl. Nothing for a key
// that is no key of its own on the PC (Shift, Ctrl, a dead key, an IME's
// composing); every other key the PC has no code for is the unknown key.
std::optional<Key> browserKey(std::string_view keyName, std::uint8_t modifiers);

}  // namespace quorl
