// The console's modes for the run, and the choice of how to draw: with
// virtual-terminal output wherever the console takes it (the console host
// of Windows 10 and later, every pseudo-console), with CHAR_INFO cells on a
// buffer of the program's own where it refuses it. wine's console takes the
// mode but draws the sequences wrong, so there the cells are the way unless
// a test asks otherwise.
#pragma once

#include <windows.h>

#include <optional>

namespace quorl {

enum class OutputPath { VirtualTerminal, Classic };

// The one console call the choice makes, so that a test can be the console.
class OutputModeSetter {
public:
    OutputModeSetter() = default;
    OutputModeSetter(const OutputModeSetter&) = delete;
    OutputModeSetter& operator=(const OutputModeSetter&) = delete;
    virtual ~OutputModeSetter() = default;
    // False when the console refuses the mode (and keeps the one it had).
    virtual bool setOutputMode(DWORD mode) = 0;
};

struct PathRequest {
    // From QUORL_CONSOLE_OUTPUT ("vt" or "classic"); empty: the console decides.
    std::optional<OutputPath> forced;
    bool wine = false;
};

// The path QUORL_CONSOLE_OUTPUT asks for; empty for anything else.
std::optional<OutputPath> requestedPath(const char* value);

// True in a process that wine runs.
bool runningUnderWine();

// Virtual-terminal output, a line feed that only moves down (the presenter
// moves the cursor with it), no wrap at the end of a line.
DWORD virtualTerminalOutputMode(DWORD userMode);

// Keys as records, unprocessed so that Ctrl+C is a key; no line editing or
// echo; window size changes as records too. With `mouse`, mouse records
// and Quick Edit off for the run, so that a click flips a switch, selects
// nothing, and the arrow keys stay keys; without it (QUORL_SWITCHES_MOUSE=off)
// no mouse records and Quick Edit as the user set it, so that a click
// selects text as in any console program (and, as there, the console holds
// the program's output while a selection lasts). Quick Edit is set only
// where the mode read at start shows it (with ENABLE_EXTENDED_FLAGS): the
// user's mode, given back as read, then gives back exactly what was found.
DWORD inputModeForRun(DWORD userMode, bool mouse = true);

// Sets the virtual-terminal mode and says so, or leaves the user's mode and
// says Classic.
OutputPath chooseOutputPath(OutputModeSetter& console, DWORD userMode, const PathRequest& request);

// Whether the console draws the PC's box and block glyphs one cell wide:
// the console host on a Chinese, Japanese or Korean code page measures them
// as two; Windows Terminal draws them itself, one cell each.
bool pcGlyphsFit(UINT outputCodePage, bool windowsTerminal);

}  // namespace quorl
