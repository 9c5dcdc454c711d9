// Whether the tests run under a user-mode emulator (qemu-user, for a build
// for another processor). A few checks cannot hold there, for reasons of
// the emulator's own, and are skipped with that reason:
// - it has no host signal left to stand for the target's last real-time
//   signal: that one cannot be sent;
// - /proc/PID/syscall shows the emulator's own system calls, numbered for
//   the build machine;
// - a target that dies of a crash signal gets the emulator's report of it
//   printed on its terminal.
#pragma once

namespace quorl::test {

#if defined(QUORL_TESTS_UNDER_EMULATOR)
inline constexpr bool kUnderEmulator = true;
#else
inline constexpr bool kUnderEmulator = false;
#endif

}  // namespace quorl::test
