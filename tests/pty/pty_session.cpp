/*
 * Runs one program on a pseudo-terminal through two forks: the constructor forks a small shell
 * process, which leads the terminal's session and forks the program. The shell turns each result
 * of wait4() into a record on a pipe and exits after the last one. On the test's side nothing runs
 * in the background: output and records move only while pump() is called, mostly through
 * readUntil(), on which nextChange() and waitForEnd() are built. One pass of pump() appends
 * terminal bytes to output_, feeds them to screen_ and queues state changes. A descriptor of -1
 * means absent or finished throughout.
 */
#include "pty/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace quorl::test {
namespace {

// A sanitizer build's own crash handlers would otherwise take the fatal
// signals before the program's handlers could see them.
constexpr const char* kSanitizerOptions[] = {
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0",
    "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0",
};

constexpr std::chrono::milliseconds kPollSlice = 20ms;

// Put back to their defaults for the program, whatever the test runner set.
constexpr int kDefaultSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGTSTP, SIGCONT, SIGWINCH, SIGTTIN,
                                   SIGTTOU, SIGPIPE, SIGCHLD, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGABRT};

// What the stand-in shell tells the test, one fixed-size record per write
// (atomic on a pipe).
struct Report {
    enum Kind : int { Started, Changed };
    Kind kind = Started;
    int value = 0;  // Started: the program's pid; Changed: its wait status
    // This and nonBlocking are filled in only for the change that ends the program; they stay 0
    // for a stop or a continue.
    long long cpuMicros = 0;
    int nonBlocking = 0;
};

void sendReport(int fd, const Report& report) {
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Reads the present flags first so that the others survive. A descriptor of -1 is passed over,
// which lets callers hand in pipe ends that were never opened.
void setFlag(int fd, int getter, int setter, int flag) {
    if (fd >= 0) ::fcntl(fd, setter, ::fcntl(fd, getter) | flag);
}

// Holds only plain values and pointers to memory built before the fork, so the children need no
// allocation to use it.
struct ChildPlan {
    PtyOptions::Attachment attachment;
    bool nonBlocking;
    const std::vector<int>* ignoredSignals;
    int outWrite;
    int errWrite;
    char* const* argv;
    char* const* envp;
};

// Runs in the program's process, between fork() and exec(): only
// async-signal-safe calls.
[[noreturn]] void becomeProgram(const ChildPlan& plan) {
    // An ignored signal stays ignored across exec, so the defaults have to be set by hand. The
    // ignored list comes second and wins for a signal in both: SIGHUP, when listed, ends up
    // ignored.
    for (const int signal : kDefaultSignals) ::signal(signal, SIG_DFL);
    for (const int signal : *plan.ignoredSignals) ::signal(signal, SIG_IGN);
    if (plan.attachment == PtyOptions::Attachment::NoTerminal) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
    } else {
        // A job of its own in the terminal's foreground, as a shell starts it.
        ::setpgid(0, 0);
        // The new process group is in the background until tcsetpgrp() has worked, and that call
        // from a background group would raise SIGTTOU and stop the process here.
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
    }
    // dup2() leaves close-on-exec off on the copy, so the pipe survives exec as stdout while the
    // original descriptor closes. With -1 the output stays on what the shell had, the terminal.
    if (plan.outWrite >= 0) ::dup2(plan.outWrite, STDOUT_FILENO);
    if (plan.errWrite >= 0) ::dup2(plan.errWrite, STDERR_FILENO);
    // The signal mask is inherited across exec too: this lifts the SIGTTOU block above and
    // anything the test runner had blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Fatal signals must not leave core files behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::execve(plan.argv[0], plan.argv, plan.envp);
    ::_exit(127);
}

// The session leader on the terminal's far side: starts the program and
// reports every change of its state until it ends. Async-signal-safe calls
// only, as it runs in a fork of the test process.
[[noreturn]] void runShell(int slave, int reportWrite, const ChildPlan& plan) {
    // Starts a new session with the slave as its controlling terminal and as descriptors 0, 1 and
    // 2. On failure the exit closes the report pipe, which ends the constructor's wait early.
    if (::login_tty(slave) != 0) ::_exit(126);
    // The leader gets the hang-up signal when the terminal goes; it stays to
    // report how the program ends.
    ::signal(SIGHUP, SIG_IGN);
    // O_NONBLOCK belongs to the file description, not the descriptor, so setting it on stdin here
    // also reaches the program's copies of the terminal.
    if (plan.nonBlocking) ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    const pid_t program = ::fork();
    if (program < 0) ::_exit(126);
    if (program == 0) becomeProgram(plan);
    // Parent and child both make this call, so the group exists whichever runs first. It is left
    // out for NoTerminal because setsid() fails in a process that already leads a group.
    if (plan.attachment != PtyOptions::Attachment::NoTerminal) ::setpgid(program, program);
    // If the shell kept these write ends, the pipes would stay open after the program had closed
    // its own.
    if (plan.outWrite >= 0) ::close(plan.outWrite);
    if (plan.errWrite >= 0) ::close(plan.errWrite);
    // Sent before the first wait, so the pid comes ahead of every change in the pipe.
    sendReport(reportWrite, Report{Report::Started, program, 0, 0});
    for (;;) {
        int status = 0;
        rusage usage{};
        if (::wait4(program, &status, WUNTRACED | WCONTINUED, &usage) < 0) {
            if (errno == EINTR) continue;
            ::_exit(1);
        }
        Report report{Report::Changed, status, 0, 0};
        const bool ended = WIFEXITED(status) || WIFSIGNALED(status);
        if (ended) {
            // User and system time together: 1.25 s and 0.5 s give 1 * 1000000 + 250000 + 500000 =
            // 1750000.
            report.cpuMicros = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
            // The shell's stdin shares the terminal's file description with the program's.
            report.nonBlocking = (::fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) != 0 ? 1 : 0;
        }
        sendReport(reportWrite, report);
        // Exiting closes the report pipe, which readReports() sees as end of file after the last
        // record.
        if (ended) ::_exit(0);
    }
}

// Reads what a non-blocking descriptor holds; false once it is finished.
bool readAvailable(int fd, std::string& into) {
    char buffer[8192];
    // Reads until the descriptor is empty, so it must be non-blocking or the last read would hang.
    // EAGAIN means more may come (true); end of file or another error means finished (false).
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EIO is a terminal's master once every holder of its slave has gone.
            return n < 0 && errno == EAGAIN;
        }
    }
}

}  // namespace

// Returns once the program's pid is known, which may be before its exec; a failed exec shows later
// as an exit with status 127.
PtySession::PtySession(PtyOptions options) : screen_(options.rows, options.columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    int slave = -1;
    check(::openpty(&master_, &slave, nullptr, nullptr, &size) == 0, "openpty");
    // The program must not inherit the master: a copy held there would keep the terminal alive
    // after hangUp().
    setFlag(master_, F_GETFD, F_SETFD, FD_CLOEXEC);
    setFlag(slave, F_GETFD, F_SETFD, FD_CLOEXEC);
    // Taken before the fork, while no other process can have changed the modes.
    check(::tcgetattr(slave, &modesAtStart_) == 0, "tcgetattr");

    int reportPipe[2];
    check(::pipe2(reportPipe, O_CLOEXEC) == 0, "pipe2");
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (options.attachment != PtyOptions::Attachment::Terminal) {
        check(::pipe2(outPipe, O_CLOEXEC) == 0 && ::pipe2(errPipe, O_CLOEXEC) == 0, "pipe2");
    }

    // Everything the children use is built before fork().
    std::string binary = QUORL_BINARY;
    std::vector<std::string> environment = options.environment;
    environment.insert(environment.end(), std::begin(kSanitizerOptions), std::end(kSanitizerOptions));
    std::vector<char*> argv{binary.data(), nullptr};
    std::vector<char*> envp;
    // Done only when environment has stopped growing, as a reallocation would leave these pointers
    // dangling.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const ChildPlan plan{options.attachment, options.nonBlocking, &options.ignoredSignals, outPipe[1], errPipe[1], argv.data(),
                         envp.data()};

    shell_ = ::fork();
    check(shell_ >= 0, "fork");
    // The shell never calls exec, so close-on-exec does nothing for it and it has to close the
    // test's ends itself. runShell() does not return, so the child never reaches the code below.
    if (shell_ == 0) {
        ::close(master_);
        ::close(reportPipe[0]);
        if (outPipe[0] >= 0) ::close(outPipe[0]);
        if (errPipe[0] >= 0) ::close(errPipe[0]);
        runShell(slave, reportPipe[1], plan);
    }
    ::close(slave);
    ::close(reportPipe[1]);
    // While the test held these write ends, its own reads would never come to the end of the
    // pipes.
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    if (errPipe[1] >= 0) ::close(errPipe[1]);
    reports_ = reportPipe[0];
    stdout_ = outPipe[0];
    stderr_ = errPipe[0];
    // readAvailable() and readReports() read until EAGAIN and would block without this.
    for (const int fd : {master_, reports_, stdout_, stderr_}) setFlag(fd, F_GETFL, F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (program_ < 0 && reports_ >= 0 && std::chrono::steady_clock::now() < deadline) pump(deadline);
    // No destructor runs for an object whose constructor throws, so the shell is killed and reaped
    // here.
    if (program_ < 0) {
        ::kill(shell_, SIGKILL);
        ::waitpid(shell_, nullptr, 0);
        throw std::runtime_error("the stand-in shell never started the program");
    }
}

// ended_ guards the first kill: once the shell has reaped the program, its pid may belong to
// another process. The shell is this process's own child and is reaped here.
PtySession::~PtySession() {
    if (program_ > 0 && !ended_) ::kill(program_, SIGKILL);
    if (shell_ > 0) {
        ::kill(shell_, SIGKILL);
        ::waitpid(shell_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, reports_, stdout_, stderr_}) {
        if (fd >= 0) ::close(fd);
    }
}

void PtySession::send(std::string_view keys) {
    while (!keys.empty()) {
        // The master is non-blocking and may take only part of the keys; the loop drops what was
        // taken and waits for room before it tries the rest.
        const auto n = ::write(master_, keys.data(), keys.size());
        if (n > 0) {
            keys.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd writable{master_, POLLOUT, 0};
            ::poll(&writable, 1, 100);
        } else {
            ADD_FAILURE() << "cannot write to the terminal: " << std::strerror(errno);
            return;
        }
    }
}

// Goes to the program alone, not to its process group, and does nothing once its end has been
// read.
void PtySession::signal(int signal) {
    if (program_ > 0 && !ended_) ::kill(program_, signal);
}

void PtySession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
    screen_.resize(rows, columns);
}

void PtySession::hangUp() {
    ::close(master_);
    // With the master gone, marking it drained keeps pump() off it and lets everythingRead()
    // become true. Output not read before this is lost.
    master_ = -1;
    masterDrained_ = true;
}

void PtySession::setModes(const termios& modes) {
    if (::tcsetattr(master_, TCSANOW, &modes) != 0) ADD_FAILURE() << "tcsetattr: " << std::strerror(errno);
}

void PtySession::holdOutput(bool held) {
    // Opened on first use and kept until the destructor. O_NOCTTY keeps it from becoming the
    // test's own controlling terminal. While it is open the slave still has a holder, so the
    // master does not report its end.
    if (slave_ < 0) slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || ::tcflow(slave_, held ? TCOOFF : TCOON) != 0) {
        ADD_FAILURE() << "tcflow: " << std::strerror(errno);
    }
}

termios PtySession::modes() const {
    // On Linux the master side reads and sets the slave's modes.
    termios modes{};
    if (::tcgetattr(master_, &modes) != 0) ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
    return modes;
}

// One wait and one round of reading. Every open descriptor is tried whatever poll() reported,
// which costs nothing as none of them blocks.
void PtySession::pump(std::chrono::steady_clock::time_point deadline) {
    pollfd fds[4];
    nfds_t count = 0;
    if (master_ >= 0 && !masterDrained_) fds[count++] = {master_, POLLIN, 0};
    for (const int fd : {reports_, stdout_, stderr_}) {
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    if (count == 0) return;
    // Wakes at least every slice, for conditions on state outside these
    // descriptors (/proc).
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    ::poll(fds, count, static_cast<int>(std::clamp<long long>(left.count(), 0, kPollSlice.count())));
    readMaster();
    readReports();
    for (int* fd : {&stdout_, &stderr_}) {
        if (*fd >= 0 && !readAvailable(*fd, fd == &stdout_ ? stdoutText_ : stderrText_)) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void PtySession::readMaster() {
    if (master_ < 0 || masterDrained_) return;
    const std::size_t before = output_.size();
    masterDrained_ = !readAvailable(master_, output_);
    // Only the new bytes go to the model: with 100 held before and 40 just read, it is fed from
    // offset 100.
    screen_.feed(std::string_view(output_).substr(before));
}

void PtySession::readReports() {
    if (reports_ < 0) return;
    Report batch[16];
    for (;;) {
        // Records are written whole and the buffer holds a whole number of them, so a read never
        // splits one: with 24-byte records, 48 bytes are two.
        const auto n = ::read(reports_, batch, sizeof batch);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) {
            ::close(reports_);
            reports_ = -1;
            return;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof(Report); ++i) {
            const Report& report = batch[i];
            if (report.kind == Report::Started) {
                program_ = report.value;
                continue;
            }
            StateChange change{report.value, std::chrono::microseconds(report.cpuMicros), report.nonBlocking != 0};
            // Stays true once set; signal() and the destructor rely on it.
            ended_ = ended_ || WIFEXITED(change.status) || WIFSIGNALED(change.status);
            changes_.push_back(change);
        }
    }
}

bool PtySession::readUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Tested before the deadline, so a condition that already holds succeeds even with no time
        // left, and once more after the last pump().
        if (done()) return true;
        const bool open = (master_ >= 0 && !masterDrained_) || reports_ >= 0 || stdout_ >= 0 || stderr_ >= 0;
        if (!open || std::chrono::steady_clock::now() >= deadline) return false;
        pump(deadline);
    }
}

// Takes the oldest change off the queue, so each is handed out once and in order. Empty if the
// time ran out or every descriptor finished first.
std::optional<StateChange> PtySession::nextChange(std::chrono::milliseconds within) {
    if (!readUntil([this] { return !changes_.empty(); }, within)) return std::nullopt;
    StateChange change = changes_.front();
    changes_.pop_front();
    return change;
}

std::optional<StateChange> PtySession::waitForEnd(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // One deadline covers all the changes: if a stop arrives after 3 s of 10, about 7 s
        // remain. Stops and continues met on the way are discarded.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto change = nextChange(std::max(left, std::chrono::milliseconds(0)));
        if (!change || WIFEXITED(change->status) || WIFSIGNALED(change->status)) return change;
    }
}

std::chrono::microseconds PtySession::cpuSoFar() const {
    std::ifstream file("/proc/" + std::to_string(program_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may itself hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // The text after the last ") " begins with field 3, the state, hence the starting number; 14
    // and 15 are user and system time in clock ticks.
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) utime = std::stoll(field);
        if (number == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    // At 100 ticks a second, 7 + 3 ticks are 100000 microseconds.
    return std::chrono::microseconds((utime + stime) * 1000000LL / ::sysconf(_SC_CLK_TCK));
}

long long PtySession::writeCalls() const {
    std::ifstream file("/proc/" + std::to_string(program_) + "/io");
    for (std::string name, value; file >> name >> value;) {
        if (name == "syscw:") return std::stoll(value);
    }
    ADD_FAILURE() << "no write count in /proc/" << program_ << "/io";
    return -1;
}

::testing::AssertionResult sameModes(const termios& expected, const termios& actual) {
    std::ostringstream differences;
    // Values are widened to unsigned long so that control characters print as numbers: 8 against
    // 127 at index 2 reads "c_cc[2]: expected 0x8, actual 0x7f".
    const auto compare = [&differences](const char* name, unsigned long want, unsigned long got) {
        if (want != got) differences << "\n  " << name << ": expected 0x" << std::hex << want << ", actual 0x" << got;
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        const std::string name = "c_cc[" + std::to_string(i) + "]";
        compare(name.c_str(), expected.c_cc[i], actual.c_cc[i]);
    }
    if (differences.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal modes differ:" << differences.str();
}

termios rawModesFrom(const termios& cooked) {
    // Starts from the given modes so that what cfmakeraw() leaves alone, such as the erase
    // character, carries over into the expected result.
    termios raw = cooked;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// Tests compare these strings whole, so a change of wording here breaks them.
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
    if (WIFCONTINUED(status)) return "continued";
    return "status " + std::to_string(status);
}

}  // namespace quorl::test
