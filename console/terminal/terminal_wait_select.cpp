// The wait over select(): for hosts whose poll() cannot watch a terminal.
// select() marks a hung-up or failed descriptor as ready, as the read or
// write on it would not block. It cannot watch a descriptor of FD_SETSIZE or
// more: the program refuses to start on one (waitCanWatch).
#include <cerrno>
#include <sys/select.h>

#include "terminal_wait.h"

namespace quorl {

int waitForDescriptors(std::span<WaitTarget> targets, int timeoutMs) noexcept {
    fd_set reading;
    fd_set writing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    int highest = -1;
    for (const WaitTarget& target : targets) {
        if (target.fd < 0) continue;
        if (target.fd >= FD_SETSIZE) {
            errno = EINVAL;
            return -1;
        }
        FD_SET(target.fd, target.wanted == WaitTarget::For::Reading ? &reading : &writing);
        if (target.fd > highest) highest = target.fd;
    }
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(timeoutMs % 1000) * 1000;
    const int answer = ::select(highest + 1, &reading, &writing, nullptr, timeoutMs < 0 ? nullptr : &limit);
    // select() counts each ready descriptor once per set, as poll() counts
    // each descriptor once: a descriptor is in one set only.
    for (WaitTarget& target : targets) {
        const fd_set& set = target.wanted == WaitTarget::For::Reading ? reading : writing;
        target.ready = answer > 0 && target.fd >= 0 && FD_ISSET(target.fd, &set);
    }
    return answer;
}

bool waitCanWatch(int fd) noexcept { return fd >= 0 && fd < FD_SETSIZE; }

const char* descriptorWaitName() noexcept { return "select"; }

}  // namespace quorl
