// The program under test on a pseudo-terminal, with what it draws rebuilt
// in a ScreenModel. Sanitizer builds of the program are told to leave the
// crash signals to the program's own handlers.
#pragma once

#include <cstddef>

#include "pty_session.h"
#include "support/screen_model.h"

namespace quorl::test {

using Attachment = pty::SpawnOptions::Attachment;
using pty::kDeadline;

// The built program at 80x25, TERM=xterm-256color, in a UTF-8 locale.
pty::SpawnOptions programOptions();

class ScreenSession final : public pty::PtySession {
public:
    explicit ScreenSession(const pty::SpawnOptions& options = programOptions());

    // What the terminal shows after all the output read so far. A resize
    // starts the model over at the new size with every cell unknown.
    [[nodiscard]] const ScreenModel& screen() const;

private:
    void resizing(int rows, int columns) override;
    void catchUp() const;

    mutable ScreenModel screen_;
    mutable std::size_t fed_ = 0;
};

}  // namespace quorl::test
