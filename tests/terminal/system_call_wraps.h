// The terminal tests link with -Wl,--wrap=tcsetattr and -Wl,--wrap=open:
// every call the terminal code makes to either comes here first, so that a
// test can see how the modes were set and refuse to open /dev/tty.
#pragma once

#include <csignal>
#include <cstddef>

namespace quorl::test {

// The `optional_actions` of each tcsetattr call, in order; async-signal-safe,
// as the restore may call it from a handler.
struct TcsetattrLog {
    static constexpr std::size_t kCapacity = 64;
    int actions[kCapacity] = {};
    volatile std::sig_atomic_t count = 0;
};
extern TcsetattrLog gTcsetattrLog;

// When set, opening "/dev/tty" fails with ENXIO, as where the program has no
// /dev/tty to open.
extern volatile std::sig_atomic_t gRefuseDevTty;

}  // namespace quorl::test
