// A run of the real program on a pseudo-terminal, started as a shell starts
// a job: a small stand-in shell leads the terminal's session and puts the
// program in a process group of its own in the foreground, so that job
// control (stop, continue) and hang-ups behave as they do for a user. The
// test writes keys, reads what the program draws into a ScreenModel,
// resizes the terminal, reads its modes and learns each change of the
// program's state; every wait has a deadline.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/screen_model.h"

namespace quorl::test {

using namespace std::chrono_literals;

// Long enough for a sanitizer build on a loaded machine; only a failing
// test ever waits this long.
inline constexpr std::chrono::milliseconds kDeadline = 10s;

struct PtyOptions {
    enum class Attachment {
        Terminal,       // stdin, stdout and stderr on the terminal
        OutputToPipes,  // stdin on the terminal; stdout and stderr into pipes
        NoTerminal,     // a session with no controlling terminal; stdin /dev/null, output into pipes
    };
    Attachment attachment = Attachment::Terminal;
    // The program's whole environment.
    std::vector<std::string> environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    // Ignored when the program starts, as nohup leaves SIGHUP.
    std::vector<int> ignoredSignals;
    int rows = 25;
    int columns = 80;
    // The terminal's file description is non-blocking when the program
    // starts, as a program before it may have left it.
    bool nonBlocking = false;
};

// One change of the program's state, as waitpid reports it.
struct StateChange {
    int status = 0;
    // Processor time the program used in all; known once it has ended.
    std::chrono::microseconds cpu{};
    // The terminal's file description was left non-blocking; known once the program has ended.
    bool leftNonBlocking = false;
};

class PtySession {
public:
    explicit PtySession(PtyOptions options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    [[nodiscard]] pid_t pid() const { return program_; }

    void send(std::string_view keys);
    void signal(int signal);
    // Sets the terminal's size; the kernel sends SIGWINCH. The model starts
    // over at that size with every cell unknown.
    void resize(int rows, int columns);
    // Closes the terminal's master side, as a terminal emulator closing its window.
    void hangUp();
    // As a shell sets them for a stopped job.
    void setModes(const termios& modes);
    // Holds the program's output back (tcflow TCOOFF), as a terminal that
    // stops reading for a while; or lets it flow again.
    void holdOutput(bool held);

    [[nodiscard]] termios modes() const;
    [[nodiscard]] const termios& modesAtStart() const { return modesAtStart_; }

    // Reads the program's output until `done()` holds; false if the
    // deadline came first.
    bool readUntil(const std::function<bool()>& done, std::chrono::milliseconds within = kDeadline);
    // The program's next change of state: stopped, continued or ended.
    std::optional<StateChange> nextChange(std::chrono::milliseconds within = kDeadline);
    // Changes until the program has ended.
    std::optional<StateChange> waitForEnd(std::chrono::milliseconds within = kDeadline);

    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] std::string outputSince(std::size_t mark) const { return output_.substr(mark); }
    [[nodiscard]] const ScreenModel& screen() const { return screen_; }
    // No process is left to write to the terminal or the pipes, and all
    // they were sent has been read.
    [[nodiscard]] bool everythingRead() const {
        return masterDrained_ && reports_ < 0 && stdout_ < 0 && stderr_ < 0;
    }

    // What the program has written to its stdout and stderr pipes so far.
    [[nodiscard]] const std::string& standardOutput() const { return stdoutText_; }
    [[nodiscard]] const std::string& standardError() const { return stderrText_; }

    // Processor time the running program has used so far, from /proc.
    [[nodiscard]] std::chrono::microseconds cpuSoFar() const;
    // write() calls the running program has made so far, those that failed
    // included, from /proc.
    [[nodiscard]] long long writeCalls() const;

private:
    void pump(std::chrono::steady_clock::time_point deadline);
    void readMaster();
    void readReports();

    int master_ = -1;
    int slave_ = -1;  // opened only to hold output back
    int reports_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    pid_t shell_ = -1;
    pid_t program_ = -1;
    bool ended_ = false;
    bool masterDrained_ = false;
    termios modesAtStart_{};
    std::string output_;
    std::string stdoutText_;
    std::string stderrText_;
    ScreenModel screen_;
    std::deque<StateChange> changes_;
};

// The modes compared field by field (c_iflag, c_oflag, c_cflag, c_lflag and
// every c_cc), naming those that differ.
::testing::AssertionResult sameModes(const termios& expected, const termios& actual);

// The modes the program is meant to set: raw as cfmakeraw sets it, VMIN 1, VTIME 0.
termios rawModesFrom(const termios& cooked);

// "exited 0", "killed by signal 15", "stopped by signal 20", "continued".
std::string describeStatus(int status);

}  // namespace quorl::test
