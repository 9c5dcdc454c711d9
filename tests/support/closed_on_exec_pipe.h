// A pipe whose ends close on exec: pipe2() where the host has it, else
// pipe() and fcntl() (macOS). The tests start no threads of their own that
// could exec in between.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace quorl::test {

inline bool openClosedOnExecPipe(int ends[2]) {
#if defined(__APPLE__)
    if (::pipe(ends) != 0) return false;
    return ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
#else
    return ::pipe2(ends, O_CLOEXEC) == 0;
#endif
}

}  // namespace quorl::test
