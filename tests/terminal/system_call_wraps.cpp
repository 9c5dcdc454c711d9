/*
 * Puts a thin layer between the terminal code and four system calls, steered by globals that a
 * test sets beforehand. Each wrapper does its one extra step first and then passes the call on;
 * only a refused open returns without reaching the real function. The two waits share one trigger,
 * so a test need not know which of them the build uses.
 */
#include "terminal/system_call_wraps.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <termios.h>

namespace quorl::test {
TcsetattrLog gTcsetattrLog;
volatile std::sig_atomic_t gRefuseDevTty = 0;
volatile std::sig_atomic_t gRaiseBeforeWaitToWrite = 0;
}  // namespace quorl::test

namespace {

// Disarms before raising, so a wait made by the signal's handler, or a second writable descriptor
// in the same call, does not raise it again.
void raiseIfArmed() {
    const int signal = quorl::test::gRaiseBeforeWaitToWrite;
    if (signal == 0) return;
    quorl::test::gRaiseBeforeWaitToWrite = 0;
    ::raise(signal);
}

}  // namespace

extern "C" {

int __real_tcsetattr(int fd, int actions, const termios* modes);  // NOLINT(bugprone-reserved-identifier)
int __real_open(const char* path, int flags, ...);                 // NOLINT(bugprone-reserved-identifier)
int __real_poll(pollfd* fds, nfds_t count, int timeoutMs);         // NOLINT(bugprone-reserved-identifier)
int __real_select(int count, fd_set* reading, fd_set* writing, fd_set* errors,  // NOLINT(bugprone-reserved-identifier)
                  timeval* timeout);

int __wrap_poll(pollfd* fds, nfds_t count, int timeoutMs) {  // NOLINT(bugprone-reserved-identifier)
    for (nfds_t i = 0; i < count; ++i) {
        // Waits for input alone leave the trigger armed; negative descriptors are skipped because
        // poll() ignores them.
        if (fds[i].fd >= 0 && (fds[i].events & POLLOUT) != 0) raiseIfArmed();
    }
    return __real_poll(fds, count, timeoutMs);
}

int __wrap_select(int count, fd_set* reading, fd_set* writing, fd_set* errors,  // NOLINT(bugprone-reserved-identifier)
                  timeval* timeout) {
    for (int fd = 0; writing != nullptr && fd < count; ++fd) {
        if (FD_ISSET(fd, writing)) raiseIfArmed();
    }
    return __real_select(count, reading, writing, errors, timeout);
}

int __wrap_tcsetattr(int fd, int actions, const termios* modes) {  // NOLINT(bugprone-reserved-identifier)
    auto& log = quorl::test::gTcsetattrLog;
    // Past 64 calls the modes are still set, just not recorded.
    if (static_cast<std::size_t>(log.count) < quorl::test::TcsetattrLog::kCapacity) {
        log.actions[log.count] = actions;
        log.count = log.count + 1;
    }
    return __real_tcsetattr(fd, actions, modes);
}

int __wrap_open(const char* path, int flags, ...) {  // NOLINT(bugprone-reserved-identifier)
    if (quorl::test::gRefuseDevTty != 0 && std::strcmp(path, "/dev/tty") == 0) {
        errno = ENXIO;
        return -1;
    }
    mode_t mode = 0;
    // The mode is read only when the flags promise one, since fetching an absent variadic argument
    // is undefined.
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return __real_open(path, flags, mode);
}

}  // extern "C"
