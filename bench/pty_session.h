// A program run under a fresh pseudo-terminal and measured from outside:
// it is spawned at a given size and environment, keys are written to it,
// its answers are read back with the time each byte arrived, its counters
// are read from /proc while it runs, and its exit is timed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quorl::bench {

using Clock = std::chrono::steady_clock;

// What /proc tells about a running process; -1 where it could not be read.
struct ProcessCounters {
    std::int64_t cpuNanoseconds = -1;  // schedstat: time spent on a processor
    long cpuTicks = -1;                // stat: utime + stime, in clock ticks
    long voluntarySwitches = -1;       // status: the times it went to sleep
    long involuntarySwitches = -1;     // status: the times it was preempted
    long peakRssKib = -1;              // status: VmHWM
    long rssKib = -1;                  // status: VmRSS
    long writeCalls = -1;              // io: syscw
    long readCalls = -1;               // io: syscr
};

ProcessCounters readCounters(pid_t pid);

// Bytes the program sent, between the arrival of the first and of the last.
struct Answer {
    std::string bytes;
    Clock::time_point firstByte{};
    Clock::time_point lastByte{};
    std::size_t reads = 0;  // read() calls that returned bytes
    bool hungUp = false;    // the program closed its side meanwhile
};

struct Exit {
    Clock::time_point at{};
    int status = 0;  // as waitpid gives it
};

struct SpawnOptions {
    std::vector<std::string> argv;         // argv[0] is the path run
    std::vector<std::string> environment;  // the whole environment, NAME=value
    int rows = 25;
    int columns = 80;
    // Stops the program at its exit, before its memory is gone, so that
    // runToExit() can read its counters there: for a program too short-lived
    // to be read while it runs.
    bool stopAtExit = false;
};

class PtySession {
public:
    // Spawns the program; nullptr and `error` when that fails.
    static std::unique_ptr<PtySession> spawn(const SpawnOptions& options, std::string& error);
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    // Kills a program that is still running and reaps it.
    ~PtySession();

    [[nodiscard]] pid_t pid() const { return pid_; }
    // Just before the fork.
    [[nodiscard]] Clock::time_point started() const { return started_; }

    // Writes all of `bytes`; what the program answers meanwhile is kept for
    // the next collect, so a large paste cannot deadlock on a full pty.
    bool send(std::string_view bytes);

    // Reads until no byte has come for `quiet` after the last one, waiting at
    // most `firstWait` for the first. The quiet time is not part of the
    // answer: its end is the arrival of its last byte.
    Answer collect(std::chrono::microseconds firstWait, std::chrono::microseconds quiet);

    // Reads until `complete` holds for everything read so far, then until
    // `quiet` passes with no byte; gives up at `deadline`.
    Answer collectUntil(const std::function<bool(const std::string&)>& complete, std::chrono::microseconds quiet,
                        Clock::time_point deadline);

    // Waits for the program to end, reading and dropping its output; the
    // time is taken when the kernel reports the exit.
    bool waitExit(std::chrono::milliseconds timeout, Exit& exit);

    // For a program spawned with stopAtExit: lets it run to its exit stop,
    // reads its counters there, then lets it finish and reaps it.
    bool runToExit(std::chrono::milliseconds timeout, ProcessCounters& atExit, Exit& exit);

private:
    PtySession(pid_t pid, int master, int pidFd, Clock::time_point started)
        : pid_(pid), master_(master), pidFd_(pidFd), started_(started) {}
    // Reads everything available now into `into`; false on hang-up.
    bool drain(Answer& into);
    void reap(Exit& exit);

    pid_t pid_;
    int master_;
    int pidFd_;
    Clock::time_point started_;
    Answer early_;  // bytes that arrived while sending
    bool reaped_ = false;
};

// Each byte visible: printable ASCII as it is, "\e" for ESC, \r \n \b \a,
// and \xNN for every other byte.
std::string visibleBytes(std::string_view bytes);

}  // namespace quorl::bench
