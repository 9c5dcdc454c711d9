// poll() as macOS has it, for a test build of the program on Linux: a
// terminal device cannot be watched, and poll() answers POLLNVAL for it at
// once. Linked into the program by QUORL_POLL_REFUSES_TERMINALS, it takes
// the place of the C library's poll(), so that any wait on the terminal that
// does not go through select() breaks the tests here as it would break the
// program on a Mac. Other descriptors are waited on by ppoll(), which the C
// library does not route through poll().
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
    int refused = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        if (fds[i].fd >= 0 && ::isatty(fds[i].fd) != 0) {
            fds[i].revents = POLLNVAL;
            ++refused;
        }
    }
    if (refused > 0) return refused;
    timespec limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
    return ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit, nullptr);
}
