/*
 * Drives tmux through shell command lines, each run to its end before the next. The constructor
 * starts the server that holds the program and then a second one whose pane is attached to the
 * first. Input goes to the first server, or to the second when it must arrive as the client's own
 * terminal would send it. Screens are read from the second and replayed on a ScreenModel, which
 * waitFor hands to its caller's condition until that holds.
 */
#include "tmux_session.h"

#include "support/golden_screen.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quorl::test {
namespace {

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. The result can be quoted again, one layer for
// each shell that will read it.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string run(const std::string& command, bool* success = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (success != nullptr) *success = false;
        return output;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) output += buffer.data();
    // Waits for the command to end, so its effect on the tmux server is in place before the next
    // call.
    const int status = ::pclose(pipe);
    if (success != nullptr) *success = status == 0;
    return output;
}

// Together with the process id it keeps socket names apart, both between sessions of one test
// process and between processes running side by side.
int sessionNumber = 0;

}  // namespace

std::string programUnderTest() {
    const char* named = std::getenv("QUORL_SWITCHES_UNDER_TEST");
    return named != nullptr && *named != '\0' ? named : QUORL_BINARY;
}

std::string programCommand(const std::string& environment, const std::string& arguments) {
    // The caller's variables come after the defaults because env lets the last assignment win, so
    // "TERM=linux" replaces xterm-256color. The sleep keeps the pane open, so the exit status
    // stays readable.
    return "env TERM=xterm-256color LC_ALL=C.UTF-8 COLORTERM= NO_COLOR= " + environment + " " + programUnderTest() +
           " " + arguments + "; echo \"exit status $?\"; sleep 600";
}

TmuxSession::TmuxSession(const std::string& command, int columns, int rows)
    : socket_("quorl-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++sessionNumber)),
      viewerSocket_(socket_ + "-viewer"),
      columns_(columns),
      rows_(rows) {
    const std::string size = " -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " ";
    // escape-time: tmux holds a lone Esc this long before passing it on.
    // Without a status line the pane is the client's whole terminal; Tc lets
    // 24-bit colours through the client unchanged.
    bool program = false;
    run("tmux -u -L " + socket_ + " -f /dev/null new-session -d" + size + quoted("sh -c " + quoted(command)) +
            " \\; set -sg escape-time 10 \\; set -g window-size manual \\; set -g status off"
            " \\; set -as terminal-overrides ',*:Tc' 2>&1",
        &program);
    bool client = false;
    // Started second, since attach needs the first server's session. TMUX is unset because tmux
    // refuses to attach from inside another tmux.
    run("tmux -u -L " + viewerSocket_ + " -f /dev/null new-session -d" + size +
            quoted("env -u TMUX TERM=screen-256color tmux -u -L " + socket_ + " attach") +
            " \\; set -g window-size manual \\; set -g status off 2>&1",
        &client);
    // True means only that both new-session commands succeeded; the program may not have drawn
    // yet, so callers still wait for its screen.
    ok_ = program && client;
}

TmuxSession::~TmuxSession() {
    viewer("kill-server");
    tmux("kill-server");
}

std::string TmuxSession::tmux(const std::string& arguments) const {
    return run("tmux -u -L " + socket_ + " " + arguments + " 2>&1");
}

std::string TmuxSession::viewer(const std::string& arguments) const {
    return run("tmux -u -L " + viewerSocket_ + " " + arguments + " 2>&1");
}

void TmuxSession::sendKeys(const std::string& names) { tmux("send-keys " + names); }

void TmuxSession::sendBytes(const std::string& hex) { tmux("send-keys -H " + hex); }

void TmuxSession::sendFromClientTerminal(const std::string& hex) { viewer("send-keys -H " + hex); }

std::string TmuxSession::paneFormat(const std::string& format) const {
    // Unquoted, a format such as #{mouse_any_flag} would be a shell comment.
    std::string value = tmux("display -p " + quoted(format));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

void TmuxSession::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    // With window-size manual neither window follows the other, so both are resized.
    const std::string size = "resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows);
    viewer(size);
    tmux(size);
}

void TmuxSession::recordOutput(const std::string& path) { tmux("pipe-pane -o " + quoted("cat >> " + quoted(path))); }

ScreenModel TmuxSession::capture() const {
    const std::string lines = viewer("capture-pane -p -e -N");
    ScreenModel screen(rows_, columns_);
    std::istringstream stream(lines);
    // tmux states attributes only where they change, also across lines.
    screen.feed("\x1b[0m");
    int row = 1;
    for (std::string line; std::getline(stream, line) && row <= rows_; ++row) {
        // Placing every line by its row keeps a full-width line from shifting the next one by
        // wrapping.
        screen.feed("\x1b[" + std::to_string(row) + ";1H" + line);
    }
    return screen;
}

std::string TmuxSession::text() const { return viewer("capture-pane -p"); }

bool TmuxSession::waitFor(const std::function<bool(const ScreenModel&)>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready(capture())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> paneRows(const ScreenModel& screen, int first, int count, int column, int width) {
    std::vector<std::string> out;
    for (int row = first; row < first + count; ++row) {
        std::string text;
        for (int c = column; c < column + width; ++c) text += screen.at(row, c).glyph;
        out.push_back(text);
    }
    return out;
}

std::string row20(const ScreenModel& screen) { return paneRows(screen, 20, 1, 24, 31)[0]; }

bool showsStartup(const ScreenModel& screen, int top, int left) {
    return paneRows(screen, top, 25, left, 80) == goldenLines("startup.screen");
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hexOf(const std::string& bytes) {
    std::string hex;
    char digits[4];
    for (const char byte : bytes) {
        // Without the cast a byte such as 0xe2 could be sign-extended and print as ffffffe2; two
        // digits, a blank and the terminator fill the four chars.
        std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex;
}

}  // namespace quorl::test
