#include "app/program_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorl::test {
namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (std::string& word : words) out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

// False once the descriptor is finished (end of file, or EIO on a terminal
// with no process left on its far side).
bool readSome(int fd, std::string& into) {
    char buffer[8192];
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    ProgramRun run;
    std::vector<std::string> argv{QUORL_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envpPointers = pointers(envp);

    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return run;
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (const int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::tcgetattr(master, &run.modesBefore);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {master, POLLIN, 0}};
    std::string* into[3] = {&run.standardOutput, &run.standardError, &run.terminalOutput};
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds, 3, 20) < 0 && errno != EINTR) break;
        for (int i = 0; i < 3; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !readSome(fds[i].fd, *into[i])) fds[i].fd = -1;
        }
        if (!run.ended && ::waitpid(child, &status, WNOHANG) == child) run.ended = true;
        if (run.ended && fds[0].fd < 0 && fds[1].fd < 0) break;
    }
    if (!run.ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::tcgetattr(master, &run.modesAfter);
    char rest[8192];
    for (ssize_t n; (n = ::read(master, rest, sizeof rest)) > 0;) run.terminalOutput.append(rest, static_cast<std::size_t>(n));
    ::close(master);
    ::close(out[0]);
    ::close(err[0]);
    if (run.ended && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace quorl::test
