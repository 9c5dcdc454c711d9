// Every form that writes to standard output, run through the built program
// with an output that takes nothing: a full device, a closed descriptor, a
// pipe whose reader has gone while SIGPIPE is ignored. Each must say so in
// one line on stderr and fail, never report success for words that were lost.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/closed_on_exec_pipe.h"

namespace quorl::test {
namespace {

enum class Output { FullDevice, Closed, BrokenPipe };

struct Ending {
    int status = -1;
    std::string standardError;
};

// Runs the program with `arguments` and standard output as `output`;
// stdin is /dev/null and there is no terminal to touch.
Ending runWithOutput(const std::vector<std::string>& arguments, Output output) {
    int errPipe[2];
    if (!openClosedOnExecPipe(errPipe)) ADD_FAILURE() << "pipe2";
    int outPipe[2] = {-1, -1};
    if (output == Output::BrokenPipe && !openClosedOnExecPipe(outPipe)) ADD_FAILURE() << "pipe2";
    std::vector<std::string> words = {QUORL_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char environment0[] = "LC_ALL=C.UTF-8";
    char* envp[] = {environment0, nullptr};

    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        switch (output) {
            case Output::FullDevice:
                ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
                break;
            case Output::Closed:
                ::close(STDOUT_FILENO);
                break;
            case Output::BrokenPipe:
                ::signal(SIGPIPE, SIG_IGN);  // kept across exec
                ::dup2(outPipe[1], STDOUT_FILENO);
                ::close(outPipe[0]);
                break;
        }
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(errPipe[1]);
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    Ending ending;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) ending.standardError.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
    }
    ::close(errPipe[0]);
    ::waitpid(child, &ending.status, 0);
    return ending;
}

TEST(UnwritableOutput, EveryFormThatWritesSaysSoAndFails) {
    const struct {
        const char* label;
        Output output;
    } outputs[] = {
        {"/dev/full", Output::FullDevice},
        {"closed", Output::Closed},
        {"broken pipe, SIGPIPE ignored", Output::BrokenPipe},
    };
    const std::vector<std::vector<std::string>> forms = {
        {"--help"}, {"--version"}, {"--print", "200"}, {"--print", "--svg", "200"}};
    for (const auto& output : outputs) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(output.label) + ", " + form.front() + (form.size() > 2 ? " --svg" : ""));
            const Ending ending = runWithOutput(form, output.output);
            ASSERT_TRUE(WIFEXITED(ending.status)) << "status " << ending.status;
            EXPECT_NE(WEXITSTATUS(ending.status), 0);
            const std::string& error = ending.standardError;
            EXPECT_TRUE(error.starts_with("quorl-switches: cannot write to standard output: ")) << error;
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
            EXPECT_TRUE(error.ends_with("\n")) << error;
        }
    }
}

}  // namespace
}  // namespace quorl::test
