/*
 * Makes a pipe and marks both descriptors close-on-exec and non-blocking, in one call with pipe2,
 * otherwise flag by flag, closing both at the first failure.
 */
#include "signal_pipe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorl {

bool openSignalPipe(int ends[2]) noexcept {
#if QUORL_HAVE_PIPE2
    return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
#else
    if (::pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        const int status = ::fcntl(ends[i], F_GETFL);
        if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0 || status < 0 ||
            ::fcntl(ends[i], F_SETFL, status | O_NONBLOCK) != 0) {
            // close() may change errno, so the cause is kept across both calls.
            const int error = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            ends[0] = ends[1] = -1;
            errno = error;
            return false;
        }
    }
    return true;
#endif
}

}  // namespace quorl
