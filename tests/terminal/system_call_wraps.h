// The terminal tests link with -Wl,--wrap for tcsetattr, open, poll and
// select: every call the terminal code makes to them comes here first, so
// that a test can see how the modes were set, refuse to open /dev/tty, and
// have a signal come just before a wait.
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

// When set to a signal, the next wait (poll() or select()) that watches for
// room to write raises it first, as a signal that came just before the
// wait, its handler run and its byte already in the pipe; then it is reset.
extern volatile std::sig_atomic_t gRaiseBeforeWaitToWrite;

}  // namespace quorl::test
