// The self-pipe that signal handlers write to: both ends close on exec and
// never block. pipe2() sets both at once where the host has it; elsewhere
// (macOS) pipe() and fcntl() do, which is safe here since the program
// starts no other thread that could exec in between.
#pragma once

namespace quorl {

// False, with errno set, when the pipe cannot be made; nothing is left open.
bool openSignalPipe(int ends[2]) noexcept;

}  // namespace quorl
