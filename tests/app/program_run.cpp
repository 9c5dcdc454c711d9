/*
 * Starts the built program in a pseudo-terminal session, waits for its end and copies what the
 * session gathered into one plain record.
 */
#include "app/program_run.h"

#include <sys/wait.h>

#include "pty_session.h"

namespace quorl::test {

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    pty::SpawnOptions options;
    options.argv = {QUORL_BINARY};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = environment;
    options.attachment = pty::SpawnOptions::Attachment::OutputToPipes;

    ProgramRun run;
    pty::PtySession session(options);
    run.modesBefore = session.modesAtStart();
    const auto end = session.waitForEnd();
    // The program's end does not mean its output has been read, so reading goes on until nothing
    // is left; otherwise the copies below could miss the last bytes.
    session.readUntil([&] { return session.everythingRead(); });
    run.ended = end.has_value();
    if (end && WIFEXITED(end->status)) run.exitStatus = WEXITSTATUS(end->status);
    run.standardOutput = session.standardOutput();
    run.standardError = session.standardError();
    run.terminalOutput = session.output();
    run.modesAfter = session.modes();
    return run;
}

}  // namespace quorl::test
