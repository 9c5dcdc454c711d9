// The one wait on descriptors that every terminal path uses: keys, room to
// write a frame, the restore's bounded write. Two builds of it exist, over
// poll() and over select(); the build picks one for the host, since macOS's
// poll() cannot watch a terminal device (it answers POLLNVAL), and Linux
// can be built with either so that both are tested.
#pragma once

#include <span>
#include <string>

namespace quorl {

struct WaitTarget {
    enum class For { Reading, Writing };

    // A negative descriptor is left out of the wait and never ready, so
    // that a target can be switched off where it stands.
    int fd = -1;
    For wanted = For::Reading;
    // Set by the wait: a read or write on `fd` would not block now. That
    // includes a hang-up or an error, which the read or write then reports.
    bool ready = false;
};

// Waits until one of `targets` is ready or `timeoutMs` passes (-1: no
// limit). Returns how many are ready, 0 on a timeout, or -1 with errno set:
// EINTR when a signal handler ran, EINVAL for a descriptor the wait cannot
// watch. Async-signal-safe: the restore calls it from signal handlers.
int waitForDescriptors(std::span<WaitTarget> targets, int timeoutMs) noexcept;

// "poll" or "select": which build this is, for the tests and --version.
const char* descriptorWaitName() noexcept;

// Whether the wait can watch `fd`: any descriptor over poll(), only those
// below FD_SETSIZE over select(). A descriptor is always opened at the
// lowest free number, so one the wait cannot watch means every lower
// number is taken (a parent that leaked a thousand descriptors): no
// F_DUPFD can move it lower, and the program refuses to start.
bool waitCanWatch(int fd) noexcept;

// The one line that refuses to start on such a descriptor.
inline std::string unwatchableDescriptor(int fd) {
    return "cannot wait on descriptor " + std::to_string(fd) + " with " + descriptorWaitName() +
           "(): every lower one is taken (too many descriptors inherited)";
}

}  // namespace quorl
