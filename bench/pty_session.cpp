/*
 * Runs a program on a pseudo-terminal and measures it through three channels: the non-blocking
 * master descriptor for its output, a pidfd for its end, and /proc for its counters. spawn()
 * builds the session, and the sending, collecting and waiting methods all rest on pollUntil() for
 * time limits and drain() for reading. Output that arrives during send() is parked in early_, and
 * the next collect() or collectUntil() starts from it. Once the child has been waited for, reaped_
 * is set so that the destructor neither kills nor waits again.
 */
#include "pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace quorl::bench {
namespace {

// A file that cannot be opened gives an empty string, which the callers turn into -1 counters.
std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The number after `name` at the start of a line of /proc/PID/status or io.
long fieldOf(const std::string& text, std::string_view name) {
    std::size_t at = 0;
    while ((at = text.find(name, at)) != std::string::npos) {
        // The line-start test matters because one name can end another: "voluntary_ctxt_switches:"
        // also occurs inside "nonvoluntary_ctxt_switches:". strtol skips the blanks before the
        // number and stops at a unit such as "kB".
        if (at == 0 || text[at - 1] == '\n') return std::strtol(text.c_str() + at + name.size(), nullptr, 10);
        at += name.size();
    }
    return -1;
}

timespec timespecOf(Clock::duration duration) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    // ppoll rejects a negative timespec, so a negative duration becomes zero. For example, 1.5 s
    // becomes 1 second and 500,000,000 nanoseconds.
    const auto clamped = ns < 0 ? 0 : ns;
    return timespec{static_cast<time_t>(clamped / 1'000'000'000), static_cast<long>(clamped % 1'000'000'000)};
}

// Waits for `fds` until `deadline`; the count ppoll gives, 0 once it is past.
int pollUntil(pollfd* fds, nfds_t count, Clock::time_point deadline) {
    for (;;) {
        // The time left is worked out anew on each turn, so a wait interrupted by signals still
        // ends at the same deadline. Once that is past, the descriptors are not looked at, even if
        // data is ready.
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        const timespec wait = timespecOf(left);
        const int ready = ::ppoll(fds, count, &wait, nullptr);
        if (ready < 0 && errno == EINTR) continue;
        return ready;
    }
}

bool isExitStop(int status) {
    // An exit stop carries the event number above the signal: with SIGTRAP 5 and PTRACE_EVENT_EXIT
    // 6, status >> 8 is 0x0605. A plain SIGTRAP stop gives 0x0005 and does not match.
    return WIFSTOPPED(status) && (status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8));
}

void* ptraceData(long value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

}  // namespace

ProcessCounters readCounters(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid) + "/";
    ProcessCounters counters;

    const std::string schedstat = readFile(base + "schedstat");
    if (!schedstat.empty()) counters.cpuNanoseconds = std::strtoll(schedstat.c_str(), nullptr, 10);

    // utime and stime are fields 14 and 15; the name before them, in
    // parentheses, may itself hold blanks and parentheses.
    const std::string stat = readFile(base + "stat");
    // Searching from the end finds the parenthesis that closes the name, even for a name like "a)
    // b". The first field after it is number 3, the state, hence the loop's starting value.
    if (const auto close = stat.rfind(')'); close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 1));
        std::string field;
        long utime = -1;
        long stime = -1;
        for (int number = 3; fields >> field && number <= 15; ++number) {
            if (number == 14) utime = std::strtol(field.c_str(), nullptr, 10);
            if (number == 15) stime = std::strtol(field.c_str(), nullptr, 10);
        }
        if (utime >= 0 && stime >= 0) counters.cpuTicks = utime + stime;
    }

    const std::string status = readFile(base + "status");
    counters.voluntarySwitches = fieldOf(status, "voluntary_ctxt_switches:");
    counters.involuntarySwitches = fieldOf(status, "nonvoluntary_ctxt_switches:");
    counters.peakRssKib = fieldOf(status, "VmHWM:");
    counters.rssKib = fieldOf(status, "VmRSS:");

    const std::string io = readFile(base + "io");
    counters.writeCalls = fieldOf(io, "syscw:");
    counters.readCalls = fieldOf(io, "syscr:");
    return counters;
}

std::unique_ptr<PtySession> PtySession::spawn(const SpawnOptions& options, std::string& error) {
    if (options.argv.empty()) {
        error = "nothing to run";
        return nullptr;
    }
    // Everything the child needs is prepared before the fork: after it, the
    // child only execs.
    std::vector<char*> argv;
    // These pointers refer to the strings inside `options`, which must stay unchanged until the
    // fork; the child then has its own copy of that memory.
    for (const std::string& argument : options.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (const std::string& variable : options.environment) {
        environment.push_back(const_cast<char*>(variable.c_str()));
    }
    environment.push_back(nullptr);
    winsize size{static_cast<unsigned short>(options.rows), static_cast<unsigned short>(options.columns), 0, 0};

    // Taken before the fork, so times measured from it include the cost of creating the process
    // and of its exec.
    const Clock::time_point started = Clock::now();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) {
        // Being traced makes a successful exec stop the child with SIGTRAP, which the parent waits
        // for below before it sets the exit-stop option.
        if (options.stopAtExit) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execve(argv[0], argv.data(), environment.data());
        ::_exit(127);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // A pidfd becomes readable when the process ends, so waitExit() can wait for the exit and for
    // output in one poll.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The session owns the child and both descriptors from here on, so each error return below
    // cleans up through the destructor.
    std::unique_ptr<PtySession> session(new PtySession(pid, master, pidFd, started));
    if (pidFd < 0) {
        error = std::string("cannot watch the child (pidfd_open): ") + std::strerror(errno);
        return nullptr;
    }
    if (options.stopAtExit) {
        // A traced child stops once its exec has succeeded.
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
            // After a failed exec the child exits with 127 and the waitpid above has already
            // collected it. Its pid may then be reused, so the destructor must not signal it.
            session->reaped_ = true;
            error = "cannot run " + options.argv[0];
            return nullptr;
        }
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, ptraceData(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
    return session;
}

PtySession::~PtySession() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    // The descriptor is negative when spawn() gave up because pidfd_open failed.
    if (pidFd_ >= 0) ::close(pidFd_);
}

bool PtySession::drain(Answer& into) {
    char buffer[65536];
    for (;;) {
        const auto n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            // All bytes of one read share a single time, taken just after the read returns.
            const auto now = Clock::now();
            if (into.reads == 0) into.firstByte = now;
            into.lastByte = now;
            into.bytes.append(buffer, static_cast<std::size_t>(n));
            ++into.reads;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        // EIO: every descriptor of the slave side is closed.
        into.hungUp = true;
        return false;
    }
}

bool PtySession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The program's input is full: it is busy answering, so read.
        pollfd fd{master_, POLLIN | POLLOUT, 0};
        if (pollUntil(&fd, 1, Clock::now() + std::chrono::seconds(5)) <= 0) return false;
        if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !drain(early_)) return false;
    }
    return true;
}

Answer PtySession::collect(std::chrono::microseconds firstWait, std::chrono::microseconds quiet) {
    Answer answer = std::exchange(early_, Answer{});
    const Clock::time_point firstDeadline = Clock::now() + firstWait;
    while (!answer.hungUp) {
        // With a firstWait of 100 ms and a quiet of 10 ms, bytes at 30 ms and 36 ms move the
        // deadline to 40 and then 46 ms, where collecting ends.
        const Clock::time_point deadline = answer.reads == 0 ? firstDeadline : answer.lastByte + quiet;
        pollfd fd{master_, POLLIN, 0};
        const int ready = pollUntil(&fd, 1, deadline);
        if (ready <= 0) break;
        drain(answer);
    }
    return answer;
}

Answer PtySession::collectUntil(const std::function<bool(const std::string&)>& complete,
                                std::chrono::microseconds quiet, Clock::time_point deadline) {
    Answer answer = std::exchange(early_, Answer{});
    // Bytes kept from send() may already satisfy the condition, so it is tested before any
    // waiting.
    bool done = complete(answer.bytes);
    while (!answer.hungUp) {
        // Once the condition has held it is not asked again, and only the quiet time, capped by
        // the deadline, remains. The answer does not say whether it ever held, so a caller who
        // needs to know must test the bytes.
        const Clock::time_point until = done ? std::min(answer.lastByte + quiet, deadline) : deadline;
        pollfd fd{master_, POLLIN, 0};
        const int ready = pollUntil(&fd, 1, until);
        if (ready <= 0) break;
        drain(answer);
        done = done || complete(answer.bytes);
    }
    return answer;
}

void PtySession::reap(Exit& exit) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    exit.status = status;
}

bool PtySession::waitExit(std::chrono::milliseconds timeout, Exit& exit) {
    const Clock::time_point deadline = Clock::now() + timeout;
    bool masterOpen = true;
    for (;;) {
        pollfd fds[2] = {{pidFd_, POLLIN, 0}, {master_, POLLIN, 0}};
        // After a hang-up the master would report ready at every poll and make this loop spin, so
        // it is left out.
        const int ready = pollUntil(fds, masterOpen ? 2 : 1, deadline);
        if (ready <= 0) return false;
        if ((fds[0].revents & POLLIN) != 0) {
            // The time is taken before reaping, so the cost of waitpid is not counted.
            exit.at = Clock::now();
            reap(exit);
            return true;
        }
        if (masterOpen && fds[1].revents != 0) {
            // The output is thrown away but must still be read: a program blocked on a full
            // terminal would never reach its exit.
            Answer dropped;
            masterOpen = drain(dropped);
        }
    }
}

bool PtySession::runToExit(std::chrono::milliseconds timeout, ProcessCounters& atExit, Exit& exit) {
    // One deadline covers both phases; waitExit() gets only what the first leaves over. The ptrace
    // calls here work only from the thread that called spawn(), as that thread is the tracer.
    const Clock::time_point deadline = Clock::now() + timeout;
    bool stopped = false;
    while (!stopped) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        // The program ended without an exit stop being seen, as a SIGKILL can cause. The result is
        // false and `atExit` is untouched, yet `exit` is filled in, unlike after a timeout.
        if (got == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) {
            reaped_ = true;
            exit = Exit{Clock::now(), status};
            return false;
        }
        // This must be tested before the general stop below, which would also match and would pass
        // SIGTRAP on to the program.
        if (got == pid_ && isExitStop(status)) {
            atExit = readCounters(pid_);
            ::ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
            stopped = true;
        } else if (got == pid_ && WIFSTOPPED(status)) {
            // Any other stop is a signal on its way: deliver it.
            ::ptrace(PTRACE_CONT, pid_, nullptr, ptraceData(WSTOPSIG(status)));
        } else if (Clock::now() >= deadline) {
            return false;
        } else {
            pollfd fd{master_, POLLIN, 0};
            // The wait of at most 1 ms paces the waitpid polling while keeping the program's
            // output flowing.
            if (pollUntil(&fd, 1, Clock::now() + std::chrono::milliseconds(1)) > 0) {
                Answer dropped;
                drain(dropped);
            }
        }
    }
    return waitExit(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()), exit);
}

std::string visibleBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as more than two
        // hex digits; the cast keeps it in 0..255.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 0x1b: out += "\\e"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\b': out += "\\b"; break;
        case '\a': out += "\\a"; break;
        // Doubling the backslash keeps the text unambiguous: a real ESC shows as \e, while a typed
        // backslash and e show as \\e.
        case '\\': out += "\\\\"; break;
        default:
            if (byte >= 0x20 && byte < 0x7f) {
                out += c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out += hex;
            }
        }
    }
    return out;
}

}  // namespace quorl::bench
