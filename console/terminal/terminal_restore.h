// What may run in a signal handler: the terminal's modes as the program
// found them, the bytes that give its screen back, and the one routine that
// restores both. Everything is fixed before the terminal is taken over; the
// restore uses write(), the wait of terminal_wait.h, sigprocmask() and the
// tc*() calls only, nothing that allocates or takes a lock.
#pragma once

#include <string_view>
#include <termios.h>

namespace quorl {

// How long a restore waits for a terminal too full to take its bytes: not
// at all from a signal or a crash, which must end at once; a while on a
// normal exit.
inline constexpr int kRestoreAtOnce = 0;
inline constexpr int kRestoreWaitMs = 1000;

// The modes go back through `modesFd`, the bytes out through `outFd` (each
// cut to 256 bytes): `bytes` in the terminal's foreground, `backgroundBytes`
// out of it.
void prepareRestore(int modesFd, int outFd, std::string_view bytes, std::string_view backgroundBytes);

// Reads the modes to give back from the terminal as it is now: at start,
// and on continuing after a stop, when the shell has put back its own.
// False, with errno set, when they cannot be read; the saved ones stay.
bool saveTerminalModes();
const termios& savedTerminalModes();

// The terminal is the program's from now on: the next restore gives it back.
void armRestore();

// Whether the program's process group is the terminal's foreground one (or
// the terminal, hung up, cannot say). Out of the foreground, touching the
// terminal's modes or reading it stops the program (SIGTTOU, SIGTTIN).
bool inTerminalForeground() noexcept;

// Gives the terminal back: the saved modes at once, then the restore bytes,
// waiting at most `waitMs` for room; a terminal that took nothing for that
// long has its queued output discarded, and the restore goes out after it
// (a terminal that is only busy, another writer holding it, gets a moment).
// Does nothing unless armed, and disarms: every way out may call it, from a
// handler or not, as often as it likes. Out of the foreground (continued in
// the background after a stop from outside) the modes are the shell's now
// and stay as they are; only the background bytes are written, which turn
// the mouse off, show the cursor and leave the alternate screen. Keeps
// errno.
void restoreTerminal(int waitMs) noexcept;

}  // namespace quorl
