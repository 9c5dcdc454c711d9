#include "pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#if defined(__linux__)
#include <utmp.h>  // login_tty
#endif

#include "closed_on_exec_pipe.h"
#include "open_pty.h"
#include "terminal_wait.h"

namespace quorl::pty {
namespace {

// A wait for state outside the descriptors (/proc, say) is looked at again
// at least this often.
constexpr std::chrono::milliseconds kPollSlice = 20ms;

// What the stand-in shell tells the session, one fixed-size record per
// write (atomic on a pipe).
struct Report {
    enum Kind : int { Started, Changed, Moved };
    Kind kind = Started;
    int value = 0;  // Started: the program's pid; Changed: its wait status; Moved: the foreground group
    long long atNanoseconds = 0;  // CLOCK_MONOTONIC: before the fork, or at the change
    long long cpuMicros = 0;
    int nonBlocking = 0;
};

// steady_clock is CLOCK_MONOTONIC here, the clock the shell stamps its
// reports with: the shell has no C++ to call after fork().
long long monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

Clock::time_point timeOf(long long nanoseconds) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// Only an interrupted write is repeated; any other error gives the record up.
void sendReport(int fd, const Report& report) {
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

// The message comes from errno, so the condition has to be the failing call itself, with nothing
// run in between that could overwrite it.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Getter and setter go in pairs, F_GETFD with F_SETFD or F_GETFL with F_SETFL. Reading the old
// value first keeps the other flags, and a negative descriptor is skipped so that callers can pass
// ones that were not opened.
void setFlag(int fd, int getter, int setter, int flag) {
    if (fd >= 0) ::fcntl(fd, setter, ::fcntl(fd, getter) | flag);
}

// The -1 left behind marks the descriptor as closed for the tests elsewhere and makes a second
// call harmless.
void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

using Attachment = SpawnOptions::Attachment;

struct ChildPlan {
    Attachment attachment;
    bool nonBlocking;
    bool background;
    bool foregroundBackOnStop;
    const std::vector<int>* ignoredSignals;
    int inheritedDescriptors;
    int outWrite;
    int errWrite;
    char* const* argv;
    char* const* envp;
};

// Runs in the program's process, between fork() and exec(): only
// async-signal-safe calls.
[[noreturn]] void becomeProgram(const ChildPlan& plan) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    for (const int signal : *plan.ignoredSignals) ::sigaction(signal, &ignored, nullptr);
    if (plan.attachment == Attachment::NoTerminal) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
    } else {
        // A job of its own, in the terminal's foreground unless started in
        // the background.
        ::setpgid(0, 0);
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
        if (!plan.background) ::tcsetpgrp(STDIN_FILENO, ::getpid());
    }
    if (plan.outWrite >= 0) ::dup2(plan.outWrite, STDOUT_FILENO);
    if (plan.errWrite >= 0) ::dup2(plan.errWrite, STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Signals that dump core must not leave core files behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (plan.inheritedDescriptors > 0) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        const auto wanted = static_cast<rlim_t>(plan.inheritedDescriptors) + 64;
        if (files.rlim_cur < wanted) files.rlim_cur = std::min(wanted, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
        // Every number from 3 up, the session's own (closed on exec) included,
        // so that no gap is left below them.
        const int null = ::open("/dev/null", O_RDONLY);
        for (int fd = 3; fd < 3 + plan.inheritedDescriptors; ++fd) {
            if (fd != null) ::dup2(null, fd);
        }
        if (null >= 3 + plan.inheritedDescriptors) ::close(null);
    }
    ::execve(plan.argv[0], plan.argv, plan.envp);
    ::_exit(127);
}

// The stand-in shell's state for its signal handlers: SIGUSR1 takes the
// terminal's foreground for the shell, SIGUSR2 gives it to the program.
volatile std::sig_atomic_t gShellReports = -1;
volatile std::sig_atomic_t gShellProgram = -1;

void moveForegroundTo(int signal) {
    const int savedErrno = errno;
    const pid_t group = signal == SIGUSR2 ? static_cast<pid_t>(gShellProgram) : ::getpgrp();
    ::tcsetpgrp(STDIN_FILENO, group);
    sendReport(gShellReports, Report{Report::Moved, static_cast<int>(group), monotonicNanoseconds(), 0, 0});
    errno = savedErrno;
}

// The session leader on the terminal's far side: starts the program and
// reports every change of its state until it ends. Async-signal-safe calls
// only, as it runs in a fork of the calling process.
[[noreturn]] void runShell(int slave, int reportWrite, const ChildPlan& plan) {
    if (::login_tty(slave) != 0) ::_exit(126);
    // The leader gets the hang-up signal when the terminal goes; it stays to
    // report how the program ends.
    ::signal(SIGHUP, SIG_IGN);
    // Taking the foreground from the background would stop it otherwise.
    ::signal(SIGTTOU, SIG_IGN);
    if (plan.nonBlocking) ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    const long long forkedAt = monotonicNanoseconds();
    const pid_t program = ::fork();
    if (program < 0) ::_exit(126);
    if (program == 0) becomeProgram(plan);
    if (plan.attachment != Attachment::NoTerminal) ::setpgid(program, program);
    gShellReports = reportWrite;
    gShellProgram = program;
    struct sigaction move {};
    move.sa_handler = moveForegroundTo;
    sigemptyset(&move.sa_mask);
    move.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &move, nullptr);
    ::sigaction(SIGUSR2, &move, nullptr);
    if (plan.outWrite >= 0) ::close(plan.outWrite);
    if (plan.errWrite >= 0) ::close(plan.errWrite);
    sendReport(reportWrite, Report{Report::Started, program, forkedAt, 0, 0});
    for (;;) {
        int status = 0;
        rusage usage{};
        if (::wait4(program, &status, WUNTRACED | WCONTINUED, &usage) < 0) {
            if (errno == EINTR) continue;
            ::_exit(1);
        }
        Report report{Report::Changed, status, monotonicNanoseconds(), 0, 0};
        const bool ended = WIFEXITED(status) || WIFSIGNALED(status);
        if (WIFSTOPPED(status) && plan.foregroundBackOnStop) ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        if (ended) {
            report.cpuMicros = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
            // The shell's stdin shares the terminal's file description with the program's.
            report.nonBlocking = (::fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) != 0 ? 1 : 0;
        }
        sendReport(reportWrite, report);
        if (ended) ::_exit(0);
    }
}

// Reads what a non-blocking descriptor holds; false once it is finished.
// `count` is told of each read that brought bytes.
bool readAvailable(int fd, std::string& into, const std::function<void()>& count = {}) {
    char buffer[65536];
    for (;;) {
        // Reads on until the descriptor runs dry. On a blocking descriptor this loop would hang
        // after the last byte, which is why the constructor sets O_NONBLOCK on each one it reads.
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            if (count) count();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EIO is a terminal's master once every holder of its slave has gone.
            return n < 0 && errno == EAGAIN;
        }
    }
}

}  // namespace

// Takes the raw status as wait4() gives it, not an exit code: on Linux 256 reads "exited 1" and 9
// reads "killed by signal 9".
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
    if (WIFCONTINUED(status)) return "continued";
    return "status " + std::to_string(status);
}

PtySession::PtySession(const SpawnOptions& options) {
    if (options.argv.empty()) throw std::runtime_error("nothing to run");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    int slave = -1;
    check(::openpty(&master_, &slave, nullptr, nullptr, &size) == 0, "openpty");
    setFlag(master_, F_GETFD, F_SETFD, FD_CLOEXEC);
    setFlag(slave, F_GETFD, F_SETFD, FD_CLOEXEC);
    check(::tcgetattr(slave, &modesAtStart_) == 0, "tcgetattr");

    int reportPipe[2];
    check(test::openClosedOnExecPipe(reportPipe), "pipe2");
    int outWrite = -1;
    int errWrite = -1;
    if (options.attachment == Attachment::OutputToPipes || options.attachment == Attachment::NoTerminal) {
        int outPipe[2];
        int errPipe[2];
        check(test::openClosedOnExecPipe(outPipe) && test::openClosedOnExecPipe(errPipe), "pipe2");
        stdout_ = outPipe[0];
        stderr_ = errPipe[0];
        outWrite = outPipe[1];
        errWrite = errPipe[1];
    } else if (options.attachment == Attachment::OutputToAnotherTerminal) {
        check(::openpty(&otherMaster_, &outWrite, nullptr, nullptr, &size) == 0, "openpty");
        setFlag(otherMaster_, F_GETFD, F_SETFD, FD_CLOEXEC);
        setFlag(outWrite, F_GETFD, F_SETFD, FD_CLOEXEC);
        check(::tcgetattr(outWrite, &otherModesAtStart_) == 0, "tcgetattr");
    }

    // Everything the children use is built before fork().
    std::vector<std::string> argvText = options.argv;
    std::vector<std::string> environment = options.environment;
    std::vector<char*> argv;
    for (std::string& argument : argvText) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const ChildPlan plan{options.attachment,
                         options.nonBlocking,
                         options.background,
                         options.foregroundBackOnStop,
                         &options.ignoredSignals,
                         options.inheritedDescriptors,
                         outWrite,
                         errWrite,
                         argv.data(),
                         envp.data()};
    answerPieces_ = options.cursorReport;

    shell_ = ::fork();
    check(shell_ >= 0, "fork");
    if (shell_ == 0) {
        // The master sides stay with the session alone: a hang-up is their close.
        for (const int fd : {master_, otherMaster_, reportPipe[0], stdout_, stderr_}) {
            if (fd >= 0) ::close(fd);
        }
        runShell(slave, reportPipe[1], plan);
    }
    if (options.keepInput) {
        slave_ = slave;
    } else {
        ::close(slave);
    }
    ::close(reportPipe[1]);
    closeIfOpen(outWrite);
    closeIfOpen(errWrite);
    reports_ = reportPipe[0];
    for (const int fd : {master_, otherMaster_, reports_, stdout_, stderr_}) setFlag(fd, F_GETFL, F_SETFL, O_NONBLOCK);

    const auto deadline = Clock::now() + kDeadline;
    while (program_ < 0 && reports_ >= 0 && Clock::now() < deadline) pump(deadline);
    if (program_ < 0) {
        ::kill(shell_, SIGKILL);
        ::waitpid(shell_, nullptr, 0);
        for (int* fd : {&master_, &otherMaster_, &reports_, &stdout_, &stderr_}) closeIfOpen(*fd);
        throw std::runtime_error("the stand-in shell never started " + options.argv.front());
    }
}

PtySession::~PtySession() {
    // Once the shell has reaped the program, its pid may be given to another process, so no signal
    // is sent after an end that has been read. The program is the shell's child, which is why only
    // the shell is waited for here.
    if (program_ > 0 && !ended_) ::kill(program_, SIGKILL);
    if (shell_ > 0) {
        ::kill(shell_, SIGKILL);
        ::waitpid(shell_, nullptr, 0);
    }
    for (int* fd : {&master_, &otherMaster_, &slave_, &reports_, &stdout_, &stderr_}) closeIfOpen(*fd);
}

void PtySession::send(std::string_view keys) {
    const auto deadline = Clock::now() + kDeadline;
    while (!keys.empty()) {
        if (master_ < 0) throw std::runtime_error("cannot write to the terminal: it has hung up");
        const auto n = ::write(master_, keys.data(), keys.size());
        if (n > 0) {
            keys.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        check(n < 0 && (errno == EAGAIN || errno == EINTR), "write to the terminal");
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the terminal took no input for " + std::to_string(kDeadline.count()) + " ms");
        }
        // The program's input is full: it is busy answering, so read.
        WaitTarget fd[2] = {{master_, WaitTarget::For::Reading}, {master_, WaitTarget::For::Writing}};
        waitForDescriptors(fd, static_cast<int>(kPollSlice.count()));
        readTerminal();
        readReports();
        sendDueAnswers();
    }
}

void PtySession::signal(int signal) {
    if (program_ > 0 && !ended_) ::kill(program_, signal);
}

// The order matters: output already waiting is read and resizing() is told while the old size
// still holds. The ioctl comes last because the kernel then sends SIGWINCH to the foreground
// group, and the program may redraw at once.
void PtySession::resize(int rows, int columns) {
    readTerminal();
    resizing(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    check(::ioctl(master_, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
}

void PtySession::hangUp() {
    // Whatever the terminal still holds is lost with the close, so it is read first.
    // masterDrained_ then tells the collecting loops that no more will come.
    readTerminal();
    closeIfOpen(master_);
    closeIfOpen(slave_);
    masterDrained_ = true;
}

// Takes the input the program left unread, once things have settled: all queued answers are
// written and `settle` has passed since the last of them. The bytes are consumed, so a second call
// does not return them again.
std::string PtySession::leftInput(std::chrono::milliseconds settle) {
    if (slave_ < 0) throw std::runtime_error("the terminal's input was not kept");
    const auto deadline = Clock::now() + kDeadline;
    auto quietUntil = Clock::now() + settle;
    while (Clock::now() < deadline && (!due_.empty() || Clock::now() < quietUntil)) {
        const bool sending = !due_.empty();
        pump(due_.empty() ? quietUntil : std::min(quietUntil, due_.front().first));
        // Starts the quiet time over after the last queued answer. With a settle of 50 ms and an
        // answer written at 30 ms, the wait ends at about 80 ms.
        if (sending && due_.empty()) quietUntil = Clock::now() + settle;
    }
    // Read as a program in non-canonical mode would, with nothing changed
    // for whoever reads next.
    termios modes{};
    check(::tcgetattr(slave_, &modes) == 0, "tcgetattr");
    termios reading = modes;
    // In canonical mode a line without its newline would not be handed out. VMIN and VTIME of 0
    // make read() return at once when nothing is there, and TCSANOW keeps the waiting input, which
    // TCSAFLUSH would throw away.
    reading.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    reading.c_cc[VMIN] = 0;
    reading.c_cc[VTIME] = 0;
    check(::tcsetattr(slave_, TCSANOW, &reading) == 0, "tcsetattr");
    std::string left;
    char buffer[4096];
    for (;;) {
        const auto n = ::read(slave_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left.append(buffer, static_cast<std::size_t>(n));
    }
    check(::tcsetattr(slave_, TCSANOW, &modes) == 0, "tcsetattr");
    return left;
}

void PtySession::setModes(const termios& modes) { check(::tcsetattr(master_, TCSANOW, &modes) == 0, "tcsetattr"); }

void PtySession::moveForeground(bool toProgram) {
    const int before = foregroundMoves_;
    ::kill(shell_, toProgram ? SIGUSR2 : SIGUSR1);
    if (!readUntil([&] { return foregroundMoves_ > before; })) {
        throw std::runtime_error("the stand-in shell did not move the terminal's foreground");
    }
}

void PtySession::holdOutput(bool held) {
    // Opened on first use if the constructor did not keep the slave, and then held until hangUp()
    // or the destructor. O_NOCTTY stops it from becoming the calling process's controlling
    // terminal.
    if (slave_ < 0) slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(slave_ >= 0 && ::tcflow(slave_, held ? TCOOFF : TCOON) == 0, "tcflow");
}

void PtySession::stopReading(bool stopped) { readingStopped_ = stopped; }

bool PtySession::outputFull() const {
    // The slave side is writable while the pty has room for output.
    const int slave = slave_ >= 0 ? slave_ : ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(slave >= 0, "open the terminal's slave side");
    WaitTarget fd[1] = {{slave, WaitTarget::For::Writing}};
    check(waitForDescriptors(fd, 0) >= 0, "wait for room on the terminal");
    if (slave != slave_) ::close(slave);
    return !fd[0].ready;
}

termios PtySession::modes() const {
    // On Linux the master side reads and sets the slave's modes.
    termios modes{};
    check(::tcgetattr(master_, &modes) == 0, "tcgetattr");
    return modes;
}

termios PtySession::otherTerminalModes() const {
    termios modes{};
    check(::tcgetattr(otherMaster_, &modes) == 0, "tcgetattr");
    return modes;
}

bool PtySession::everythingRead() const {
    return masterDrained_ && otherMaster_ < 0 && reports_ < 0 && stdout_ < 0 && stderr_ < 0;
}

// Waits for any descriptor until `deadline` (at most a slice), then reads
// what they hold. False when nothing is left open to read.
bool PtySession::pump(Clock::time_point deadline) {
    // The program's own wait: select() where poll() cannot watch a
    // terminal device (macOS), and no ppoll(), which macOS lacks.
    WaitTarget fds[5];
    std::size_t count = 0;
    if (master_ >= 0 && !masterDrained_ && !readingStopped_) fds[count++] = {master_, WaitTarget::For::Reading};
    for (const int fd : {otherMaster_, reports_, stdout_, stderr_}) {
        if (fd >= 0) fds[count++] = {fd, WaitTarget::For::Reading};
    }
    if (count == 0) return false;
    auto until = std::min(deadline, Clock::now() + kPollSlice);
    if (!due_.empty()) until = std::min(until, due_.front().first);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    waitForDescriptors(std::span(fds, count), static_cast<int>(std::max<long long>(0, wait.count())));
    readTerminal();
    readReports();
    sendDueAnswers();
    for (auto [fd, into] : {std::pair{&otherMaster_, &otherOutput_}, std::pair{&stdout_, &stdoutText_},
                            std::pair{&stderr_, &stderrText_}}) {
        if (*fd >= 0 && !readAvailable(*fd, *into)) closeIfOpen(*fd);
    }
    return true;
}

void PtySession::readTerminal() {
    if (master_ < 0 || masterDrained_ || readingStopped_) return;
    masterDrained_ = !readAvailable(master_, output_, [this] {
        const auto now = Clock::now();
        if (answer_.reads++ == 0) answer_.firstByte = now;
        answer_.lastByte = now;
    });
    // Each question that has reached the terminal gets its answer, piece
    // by piece; a question cut between two reads is found whole.
    constexpr std::string_view kQuestion = "\x1b[6n";
    for (auto at = output_.find(kQuestion, questionScan_); at != std::string::npos;
         at = output_.find(kQuestion, questionScan_)) {
        questionScan_ = at + kQuestion.size();
        ++questions_;
        auto when = Clock::now();
        for (const AnswerPiece& piece : answerPieces_) {
            when += piece.after;
            due_.emplace_back(when, piece.bytes);
        }
    }
    if (output_.size() >= kQuestion.size()) questionScan_ = std::max(questionScan_, output_.size() - kQuestion.size() + 1);
}

void PtySession::sendDueAnswers() {
    // Only the front of the queue is looked at, so pieces go out in the order they were queued,
    // even if a later one is due sooner.
    while (!due_.empty() && due_.front().first <= Clock::now() && master_ >= 0) {
        std::string& bytes = due_.front().second;
        const auto n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the program's input is full: later
        // After a partial write the rest stays at the front for the next call.
        bytes.erase(0, static_cast<std::size_t>(n));
        if (bytes.empty()) due_.pop_front();
    }
}

void PtySession::readReports() {
    if (reports_ < 0) return;
    Report batch[16];
    for (;;) {
        const auto n = ::read(reports_, batch, sizeof batch);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) {
            closeIfOpen(reports_);
            return;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof(Report); ++i) {
            const Report& report = batch[i];
            if (report.kind == Report::Moved) {
                ++foregroundMoves_;
                continue;
            }
            if (report.kind == Report::Started) {
                program_ = report.value;
                started_ = timeOf(report.atNanoseconds);
                continue;
            }
            const StateChange change{report.value, timeOf(report.atNanoseconds),
                                     std::chrono::microseconds(report.cpuMicros), report.nonBlocking != 0};
            ended_ = ended_ || WIFEXITED(change.status) || WIFSIGNALED(change.status);
            changes_.push_back(change);
        }
    }
}

bool PtySession::readUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    for (;;) {
        // Tested before the clock, so the condition is looked at once even with no time allowed,
        // and again after the last pump().
        if (done()) return true;
        if (Clock::now() >= deadline || !pump(deadline)) return false;
    }
}

Answer PtySession::takeAnswer() {
    Answer answer = std::exchange(answer_, Answer{});
    // output_ keeps its whole text, because the question search and subclasses hold positions in
    // it; only the start mark moves on.
    answer.bytes = output_.substr(answerStart_);
    answerStart_ = output_.size();
    return answer;
}

Answer PtySession::collect(std::chrono::microseconds firstWait, std::chrono::microseconds quiet) {
    const auto firstDeadline = Clock::now() + firstWait;
    while (!masterDrained_) {
        // Until the first byte the long wait applies, then the quiet time from the last byte. With
        // a quiet time of 5 ms and bytes at 10 and 13 ms, it ends at 18 ms. Bytes already read
        // since the last answer, say during send(), count as the first.
        const auto deadline = answer_.reads == 0 ? firstDeadline : answer_.lastByte + quiet;
        if (Clock::now() >= deadline || !pump(deadline)) break;
    }
    return takeAnswer();
}

// Judges all the text since the last answer, not just the newest bytes. Once `complete` has said
// yes it is not asked again, and only the quiet time or the deadline is left to wait for. A
// hang-up or the deadline can also end it, so the text returned may be incomplete.
Answer PtySession::collectUntil(const std::function<bool(std::string_view)>& complete,
                                std::chrono::microseconds quiet, Clock::time_point deadline) {
    const auto soFar = [this] { return std::string_view(output_).substr(answerStart_); };
    bool done = complete(soFar());
    while (!masterDrained_) {
        const auto until = done ? std::min<Clock::time_point>(answer_.lastByte + quiet, deadline) : deadline;
        if (Clock::now() >= until || !pump(until)) break;
        done = done || complete(soFar());
    }
    return takeAnswer();
}

std::optional<StateChange> PtySession::nextChange(std::chrono::milliseconds within) {
    if (!readUntil([this] { return !changes_.empty(); }, within)) return std::nullopt;
    // Each change is handed out once, oldest first.
    StateChange change = changes_.front();
    changes_.pop_front();
    return change;
}

std::optional<StateChange> PtySession::waitForEnd(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    for (;;) {
        // Rounded up, as 0.4 ms left would otherwise become 0 and end the wait early. Past the
        // deadline it is 0, which still takes a change already queued.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        auto change = nextChange(std::max(left, std::chrono::milliseconds(0)));
        // Stops and continues met on the way are dropped, so a test that wants them has to call
        // nextChange() first.
        if (!change || WIFEXITED(change->status) || WIFSIGNALED(change->status)) return change;
    }
}

}  // namespace quorl::pty
