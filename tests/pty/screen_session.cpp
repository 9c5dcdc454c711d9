/*
 * Replays what the program writes on its pseudo-terminal into a screen model, and does so lazily.
 * Output collects in the base session, and the model is fed only the part it has not seen yet,
 * either when the screen is asked for or just before a resize.
 */
#include "pty/screen_session.h"

#include <iterator>
#include <string_view>

namespace quorl::test {
namespace {

constexpr const char* kSanitizerOptions[] = {
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0",
    "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0",
};

pty::SpawnOptions withSanitizerOptions(pty::SpawnOptions options) {
    // Goes after the caller's own entries, in a copy of the options, so the caller's list stays as
    // it was.
    options.environment.insert(options.environment.end(), std::begin(kSanitizerOptions), std::end(kSanitizerOptions));
    return options;
}

}  // namespace

pty::SpawnOptions programOptions() {
    pty::SpawnOptions options;
    options.argv = {QUORL_BINARY};
    options.environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    return options;
}

ScreenSession::ScreenSession(const pty::SpawnOptions& options)
    : PtySession(withSanitizerOptions(options)), screen_(options.rows, options.columns) {}

const ScreenModel& ScreenSession::screen() const {
    catchUp();
    return screen_;
}

void ScreenSession::catchUp() const {
    screen_.feed(std::string_view(output()).substr(fed_));
    fed_ = output().size();
}

// Bytes drawn for the old size have to reach the model first, or they would be laid out on the new
// grid.
void ScreenSession::resizing(int rows, int columns) {
    catchUp();
    screen_.resize(rows, columns);
}

}  // namespace quorl::test
