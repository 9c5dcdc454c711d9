// A program run on a fresh pseudo-terminal, started as a shell starts a job:
// a small stand-in shell leads the terminal's session and puts the program
// in a process group of its own in the foreground, so that job control
// (stop, continue) and hang-ups behave as they do for a user. Keys are
// written to it; its output is read with the time each read returned; the
// terminal can be resized, its modes read and set, its output held back;
// each change of the program's state (stopped, continued, ended) comes with
// the time the shell saw it. The session can stop reading the terminal's
// output, as a stalled link or a frozen window does, until the pty is full,
// and read what is left for it once it wakes. The session plays the terminal's part in
// answering a cursor position report (CSI 6 n) with chosen bytes, cut into
// pieces and each sent after a chosen delay, and can tell what is left in
// the terminal's input for the next program that reads it. Every wait has a
// deadline. A system call that fails throws std::runtime_error naming it.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

#include "process_counters.h"

namespace quorl::pty {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a sanitizer build on a loaded machine; only a failure
// ever waits this long.
inline constexpr std::chrono::milliseconds kDeadline = 10s;

// A piece of the terminal's answer, sent `after` the piece before it (the
// first, after the question reached the terminal).
struct AnswerPiece {
    std::chrono::milliseconds after{};
    std::string bytes;
};

// What a terminal that draws the question's one glyph one cell wide
// answers, at once: the cursor report, then the device attributes asked
// after it (xterm's reply).
inline constexpr const char* kNarrowAnswerBytes = "\x1b[2;2R\x1b[?64;1;2;22c";
inline std::vector<AnswerPiece> narrowAnswer() { return {{std::chrono::milliseconds(0), kNarrowAnswerBytes}}; }

struct SpawnOptions {
    enum class Attachment {
        Terminal,                 // stdin, stdout and stderr on the terminal
        OutputToPipes,            // stdin on the terminal; stdout and stderr into pipes
        OutputToAnotherTerminal,  // stdin and stderr on the terminal; stdout on a second one
        NoTerminal,               // a session with no controlling terminal; stdin /dev/null, output into pipes
    };
    std::vector<std::string> argv;         // argv[0] is the path run
    std::vector<std::string> environment;  // the whole environment, NAME=value
    Attachment attachment = Attachment::Terminal;
    // Ignored when the program starts, as nohup leaves SIGHUP. Every other
    // signal is at its default.
    std::vector<int> ignoredSignals;
    int rows = 25;
    int columns = 80;
    // The terminal's file description is non-blocking when the program
    // starts, as a program before it may have left it.
    bool nonBlocking = false;
    // Started as `program &` is: in a process group of its own that is not
    // the terminal's foreground, so that touching the terminal's modes stops
    // it (SIGTTOU).
    bool background = false;
    // As an interactive shell does, the stand-in shell takes the terminal's
    // foreground back when the program stops.
    bool foregroundBackOnStop = false;
    // The terminal's answer to each cursor position report; empty: it never
    // answers.
    std::vector<AnswerPiece> cursorReport = narrowAnswer();
    // Descriptors the program inherits beside its standard three, numbered
    // from 3 up with no gap and all open on /dev/null (its limit of open
    // files raised to fit), as a parent that leaks them leaves them.
    int inheritedDescriptors = 0;
    // Keeps the terminal open after the program and its shell have gone,
    // so that leftInput() can read what they left unread. The terminal's
    // output then never reports its end.
    bool keepInput = false;
};

// One change of the program's state, as waitpid reports it.
struct StateChange {
    int status = 0;
    Clock::time_point at{};
    // Processor time the program used in all; known once it has ended.
    std::chrono::microseconds cpu{};
    // The terminal's file description was left non-blocking; known once it has ended.
    bool leftNonBlocking = false;
};

// A status from waitpid in words: "exited 0", "killed by signal 15",
// "stopped by signal 20", "continued".
std::string describeStatus(int status);

// The terminal's output since the previous answer was taken.
struct Answer {
    std::string bytes;
    Clock::time_point firstByte{};  // when the read that brought the first byte returned
    Clock::time_point lastByte{};   // and the last
    std::size_t reads = 0;          // reads that brought bytes
};

class PtySession {
public:
    // Starts the program; throws when it cannot be started.
    explicit PtySession(const SpawnOptions& options);
    virtual ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    [[nodiscard]] pid_t pid() const { return program_; }
    // Just before the shell forked the program.
    [[nodiscard]] Clock::time_point started() const { return started_; }
    [[nodiscard]] ProcessCounters counters() const { return readCounters(program_); }

    // Writes all of `keys`, reading the output meanwhile, so that a large
    // paste cannot deadlock with a program busy answering it.
    void send(std::string_view keys);
    void signal(int signal);
    // Sets the terminal's size; the kernel sends SIGWINCH.
    void resize(int rows, int columns);
    // Closes the terminal's master side, as a terminal emulator closing its window.
    void hangUp();
    // What the next program to read the terminal would get: every answer
    // still due is sent first, then, `settle` after the last, the
    // terminal's input is read out (needs keepInput).
    std::string leftInput(std::chrono::milliseconds settle = std::chrono::milliseconds(50));
    // Cursor position reports asked for so far.
    [[nodiscard]] std::size_t questions() const { return questions_; }
    // As a shell sets them for a stopped job.
    void setModes(const termios& modes);
    // The stand-in shell makes its own process group the terminal's
    // foreground, leaving the program running in the background, or gives
    // the foreground to the program's (as `fg` does, before its SIGCONT);
    // returns once it has.
    void moveForeground(bool toProgram);
    // Holds the program's output back (tcflow TCOOFF), as a terminal that
    // stops reading for a while; or lets it flow again.
    void holdOutput(bool held);
    // Stops reading the terminal's output, or reads it again: while it is
    // stopped, the program's output piles up in the pty until the pty
    // takes no more. Waking does not read; the next read or wait does.
    void stopReading(bool stopped);
    // The pty takes no more output from the program: reading is stopped and
    // it is full, or output is held back.
    [[nodiscard]] bool outputFull() const;

    [[nodiscard]] termios modes() const;
    [[nodiscard]] const termios& modesAtStart() const { return modesAtStart_; }
    // The second terminal of OutputToAnotherTerminal.
    [[nodiscard]] termios otherTerminalModes() const;
    [[nodiscard]] const termios& otherTerminalModesAtStart() const { return otherModesAtStart_; }

    // Reads until `done()` holds; false if the deadline came first or
    // nothing is left to read.
    bool readUntil(const std::function<bool()>& done, std::chrono::milliseconds within = kDeadline);
    // Reads until no byte has come for `quiet` after the last one, waiting at
    // most `firstWait` for the first. The quiet time is not part of the
    // answer: it ends with the arrival of its last byte.
    Answer collect(std::chrono::microseconds firstWait, std::chrono::microseconds quiet);
    // Reads until `complete` holds for the answer so far, then until `quiet`
    // passes with no byte; gives up at `deadline`.
    Answer collectUntil(const std::function<bool(std::string_view)>& complete, std::chrono::microseconds quiet,
                        Clock::time_point deadline);
    // The program's next change of state: stopped, continued or ended.
    std::optional<StateChange> nextChange(std::chrono::milliseconds within = kDeadline);
    // Changes until the program has ended.
    std::optional<StateChange> waitForEnd(std::chrono::milliseconds within = kDeadline);

    // Everything the terminal has shown.
    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] std::string outputSince(std::size_t mark) const { return output_.substr(mark); }
    [[nodiscard]] const std::string& otherTerminalOutput() const { return otherOutput_; }
    // What the program has written to its stdout and stderr pipes so far.
    [[nodiscard]] const std::string& standardOutput() const { return stdoutText_; }
    [[nodiscard]] const std::string& standardError() const { return stderrText_; }
    // No process is left to write to the terminals or the pipes, and all
    // they were sent has been read.
    [[nodiscard]] bool everythingRead() const;

protected:
    // Called just before the size changes: the output read so far was all
    // drawn at the old size.
    virtual void resizing(int /*rows*/, int /*columns*/) {}

private:
    bool pump(Clock::time_point deadline);
    void readTerminal();
    void sendDueAnswers();
    void readReports();
    Answer takeAnswer();

    int master_ = -1;
    int otherMaster_ = -1;
    int slave_ = -1;  // opened only to hold output back
    int reports_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    pid_t shell_ = -1;
    pid_t program_ = -1;
    Clock::time_point started_{};
    bool ended_ = false;
    bool masterDrained_ = false;
    bool readingStopped_ = false;
    termios modesAtStart_{};
    termios otherModesAtStart_{};
    std::string output_;
    std::string otherOutput_;
    std::string stdoutText_;
    std::string stderrText_;
    std::deque<StateChange> changes_;
    int foregroundMoves_ = 0;
    // The terminal's part: the answer to give, and the pieces due, in order.
    std::vector<AnswerPiece> answerPieces_;
    std::deque<std::pair<Clock::time_point, std::string>> due_;
    std::size_t questionScan_ = 0;  // where in output_ a question may still begin
    std::size_t questions_ = 0;
    // The answer being gathered: where it starts in output_, and its reads.
    std::size_t answerStart_ = 0;
    Answer answer_;
};

}  // namespace quorl::pty
