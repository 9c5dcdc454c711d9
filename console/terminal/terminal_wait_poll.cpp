// The wait over poll(): any number of descriptors, of any value.
#include <cerrno>
#include <poll.h>

#include "terminal_wait.h"

namespace quorl {

int waitForDescriptors(std::span<WaitTarget> targets, int timeoutMs) noexcept {
    // The program waits on two descriptors at most.
    constexpr std::size_t kMostTargets = 4;
    if (targets.size() > kMostTargets) {
        errno = EINVAL;
        return -1;
    }
    pollfd fds[kMostTargets] = {};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        fds[i].fd = targets[i].fd;
        fds[i].events = targets[i].wanted == WaitTarget::For::Reading ? POLLIN : POLLOUT;
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(targets.size()), timeoutMs);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // A hang-up, an error or a descriptor poll() cannot watch: the read
        // or write that follows says which, and does not block.
        const int answered = fds[i].events | POLLHUP | POLLERR | POLLNVAL;
        targets[i].ready = ready > 0 && (fds[i].revents & answered) != 0;
    }
    return ready;
}

bool waitCanWatch(int fd) noexcept { return fd >= 0; }

const char* descriptorWaitName() noexcept { return "poll"; }

}  // namespace quorl
