// What /proc tells about a running process: processor time, sleeps, memory
// and system calls, read from outside while it runs.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace quorl::pty {

// -1 where a figure could not be read.
struct ProcessCounters {
    std::int64_t cpuNanoseconds = -1;  // schedstat: time spent on a processor
    long cpuTicks = -1;                // stat: utime + stime, in clock ticks
    long voluntarySwitches = -1;       // status: the times it went to sleep
    long involuntarySwitches = -1;     // status: the times it was preempted
    long peakRssKib = -1;              // status: VmHWM
    long rssKib = -1;                  // status: VmRSS
    long writeCalls = -1;              // io: syscw, failed calls included
    long readCalls = -1;               // io: syscr
};

ProcessCounters readCounters(pid_t pid);

}  // namespace quorl::pty
