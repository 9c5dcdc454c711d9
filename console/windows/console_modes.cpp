#include "console_modes.h"

#include <cstring>

namespace quorl {

std::optional<OutputPath> requestedPath(const char* value) {
    if (value == nullptr) return std::nullopt;
    if (std::strcmp(value, "vt") == 0) return OutputPath::VirtualTerminal;
    if (std::strcmp(value, "classic") == 0) return OutputPath::Classic;
    return std::nullopt;
}

bool runningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

DWORD virtualTerminalOutputMode(DWORD userMode) {
    return (userMode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)) | ENABLE_PROCESSED_OUTPUT |
           ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
}

DWORD inputModeForRun(DWORD userMode, bool mouse) {
    const DWORD records = ENABLE_WINDOW_INPUT | (mouse ? ENABLE_MOUSE_INPUT : 0);
    // A console shows its private flags (Quick Edit, Insert, ...) in the mode
    // only until a program sets a mode without them; then they stay in force
    // unseen, and nothing could give back what they were. They are left
    // alone then (and a Quick Edit left on takes the clicks).
    if ((userMode & ENABLE_EXTENDED_FLAGS) == 0) return records;
    // ENABLE_EXTENDED_FLAGS makes the console take the Quick Edit bit as
    // given: off while the program takes the clicks, the user's own where
    // the clicks are left to the console.
    const DWORD kept = ENABLE_INSERT_MODE | (mouse ? 0 : ENABLE_QUICK_EDIT_MODE);
    return (userMode & kept) | ENABLE_EXTENDED_FLAGS | records;
}

OutputPath chooseOutputPath(OutputModeSetter& console, DWORD userMode, const PathRequest& request) {
    const bool tryVirtualTerminal =
        request.forced ? *request.forced == OutputPath::VirtualTerminal : !request.wine;
    if (tryVirtualTerminal && console.setOutputMode(virtualTerminalOutputMode(userMode))) {
        return OutputPath::VirtualTerminal;
    }
    return OutputPath::Classic;
}

bool pcGlyphsFit(UINT outputCodePage, bool windowsTerminal) {
    if (windowsTerminal) return true;
    switch (outputCodePage) {
    case 932:  // Japanese
    case 936:  // simplified Chinese
    case 949:  // Korean
    case 950:  // traditional Chinese
        return false;
    default:
        return true;
    }
}

}  // namespace quorl
