/*
 * Runs the prompted checks on a Windows console and gathers the facts reported beside their
 * results. runWindowsCheck first notes the modes, code pages, window and standard handles as the
 * user had them, then points the standard handles at the console, opens the device and gives
 * runChecks a set of callbacks. The callbacks share the list of arrived records, which the device
 * fills through onRecord and takeArrived empties. Device and handles are given back at the end of
 * the inner block, and the facts are put together after that.
 */
#include "windows_check.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_run.h"
#include "console_modes.h"
#include "cursor_report_reader.h"
#include "size_notice.h"
#include "version.h"
#include "virtual_terminal_screen.h"
#include "windows_console_device.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long the virtual-terminal path waits, once its first frame is out,
// for the console to go quiet, and for how long at most.
constexpr milliseconds kOwedQuiet{300};
// Tested between reads, so a read begun just before the limit still runs to its end.
constexpr milliseconds kOwedAtMost{2000};

// Lower case without a prefix. An unsigned long has 32 bits on Windows, so eight digits and the
// terminator fit easily.
std::string hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lx", value);
    return text;
}

// A variable that is set but empty does not read as "(unset)"; it goes through escapedBytes like
// other values.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "(unset)" : escapedBytes(value);
}

// An empty value counts as not set, unlike in variable() above.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The first conversion measures and the second writes. Lengths are passed explicitly, so no
// terminator is counted, and empty text returns early because WideCharToMultiByte fails on a
// length of 0.
std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

// Write access is asked for on the input too, since pressEnter and the flush need it. Failure
// gives INVALID_HANDLE_VALUE, not null, and a caller that gets a handle must close it.
HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

// Null when the running system does not export the name, so callers must test the result before
// calling it. GetModuleHandleW takes no reference on the library, so there is nothing to free.
template <typename Function>
Function ntdllFunction(const char* name) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

// Other values keep their number: PROCESSOR_ARCHITECTURE_UNKNOWN, 0xFFFF, reads "processor 65535".
std::string architecture(WORD processor) {
    switch (processor) {
        case PROCESSOR_ARCHITECTURE_AMD64: return "x64";
        case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
        case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
        case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
        default: return "processor " + std::to_string(processor);
    }
}

// The version the system itself reports: GetVersionEx answers what the
// manifest claims support for, RtlGetVersion what is running. wine names
// itself through ntdll too.
std::string system() {
    std::string text = "Windows";
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    if (const auto getVersion = ntdllFunction<GetVersion>("RtlGetVersion")) {
        OSVERSIONINFOW info{};
        // RtlGetVersion goes by this size, so it must be set before the call. A result of 0 is
        // success; otherwise the text stays at "Windows" without a version.
        info.dwOSVersionInfoSize = sizeof info;
        if (getVersion(&info) == 0) {
            text += " " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + " build " +
                    std::to_string(info.dwBuildNumber);
        }
    }
    SYSTEM_INFO native{};
    // A 32-bit build on 64-bit x64 Windows reads "x64" here, where GetSystemInfo would tell it
    // "x86".
    GetNativeSystemInfo(&native);
    text += ", " + architecture(native.wProcessorArchitecture);
    using WineVersion = const char*(CDECL*)();
    using WineHost = void(CDECL*)(const char**, const char**);
    if (const auto wineVersion = ntdllFunction<WineVersion>("wine_get_version")) {
        text += std::string("; under wine ") + wineVersion();
        if (const auto wineHost = ntdllFunction<WineHost>("wine_get_host_version")) {
            // Both start as null and are tested after the call, as a null pointer must not be
            // added to a string.
            const char* name = nullptr;
            const char* release = nullptr;
            wineHost(&name, &release);
            if (name != nullptr && release != nullptr) text += std::string(" on ") + name + " " + release;
        }
    }
    return text;
}

std::string cRuntime() {
#if defined(_UCRT)
    return "UCRT";
#else
    return "MSVCRT";
#endif
}

// Whether a window shows, through user32 loaded for the question: the
// program imports nothing but the system's core and its C runtime.
std::optional<bool> windowVisible(HWND window) {
    // Empty means unknown, when the library or its function cannot be had, and is not the same as
    // false. The function pointer is good only until FreeLibrary, so the answer is taken before
    // that.
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) return std::nullopt;
    using IsVisible = BOOL(WINAPI*)(HWND);
    const auto isVisible = reinterpret_cast<IsVisible>(reinterpret_cast<void*>(GetProcAddress(user32, "IsWindowVisible")));
    std::optional<bool> visible;
    if (isVisible != nullptr) visible = isVisible(window) != 0;
    FreeLibrary(user32);
    return visible;
}

// A console window the user sees, or the hidden one a pseudo-console
// keeps for the programs that ask for a window.
std::string host() {
    const HWND window = GetConsoleWindow();
    // Empty both without a window and when its visibility is unknown, so the choice below tests
    // the window first and dereferences visible last.
    const std::optional<bool> visible = window == nullptr ? std::nullopt : windowVisible(window);
    std::string text = window == nullptr ? "no console window"
                       : !visible        ? "a console window, shown or not unknown"
                       : *visible        ? "a console window"
                                         : "a pseudo-console (its window hidden)";
    text += std::string("; WT_SESSION ") + (isSet("WT_SESSION") ? "set (Windows Terminal)" : "unset") +
            ", TERM_PROGRAM " + variable("TERM_PROGRAM") + ", TERM " + variable("TERM") + ", ConEmuANSI " +
            variable("ConEmuANSI");
    return text;
}

std::string handleKind(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
    DWORD mode = 0;
    // Asked before GetFileType, which would call the console a character device, the same as NUL.
    // GetConsoleMode succeeds on console handles alone.
    if (GetConsoleMode(handle, &mode)) return "the console";
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK: return "a file";
        case FILE_TYPE_PIPE: return "a pipe";
        case FILE_TYPE_CHAR: return "a character device";
        default: return "unknown";
    }
}

// Codes 0x21 to 0x7E are shown in quotes and the rest by number, so that blanks and controls can
// be seen: a space gives U+0020 and Enter U+000D.
std::string character(WCHAR c) {
    if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char text[12];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// One key or mouse record as the report shows it; the others (the window's
// size, focus) are none. A release is left out unless it is Alt's with a
// character (the code typed on the keypad while it was held), a move of
// the mouse likewise.
std::string describe(const INPUT_RECORD& record) {
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (!key.bKeyDown && (key.wVirtualKeyCode != VK_MENU || key.uChar.UnicodeChar == 0)) return {};
        // The A key pressed alone on a US keyboard reads {down vk 41 scan 1e char 'a' state 0};
        // the numbers are hexadecimal, while the repeat count below is decimal.
        std::string text = std::string("{") + (key.bKeyDown ? "down" : "up") + " vk " + hex(key.wVirtualKeyCode) +
                           " scan " + hex(key.wVirtualScanCode) + " char " + character(key.uChar.UnicodeChar) +
                           " state " + hex(key.dwControlKeyState);
        if (key.wRepeatCount > 1) text += " x" + std::to_string(key.wRepeatCount);
        return text + "}";
    }
    if (record.EventType == MOUSE_EVENT) {
        const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        if (mouse.dwEventFlags == MOUSE_MOVED) return {};
        // The position is the record's own, counted from 0 in the screen buffer. Letting go of a
        // single button is kept, as buttons 0 flags 0.
        return "{mouse at " + std::to_string(mouse.dwMousePosition.X) + "," +
               std::to_string(mouse.dwMousePosition.Y) + " buttons " + hex(mouse.dwButtonState) + " flags " +
               hex(mouse.dwEventFlags) + "}";
    }
    return {};
}

std::string describe(const std::vector<INPUT_RECORD>& records) {
    std::string out;
    for (const INPUT_RECORD& record : records) {
        const std::string one = describe(record);
        // Records without a text add no space either, so a list of mouse moves alone gives an
        // empty string.
        if (!one.empty()) out += (out.empty() ? "" : " ") + one;
    }
    return out;
}

// The answer to the glyph-width question among the records read before
// the first frame, read again as the device read it: the column it names.
std::optional<int> answeredColumn(const std::vector<INPUT_RECORD>& records) {
    // A reader of its own, so this second reading leaves the device's state alone. It stops at the
    // first full answer, and later records cannot change the column.
    CursorReportReader reader;
    reader.await();
    for (const INPUT_RECORD& record : records) {
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const DWORD state = key.dwControlKeyState;
        // A cursor report for row 1 has the same form as xterm's F3 with modifiers, ESC [ 1 ; n R,
        // so the console may deliver it as that key. The modifiers then carry n: Shift alone is 2,
        // Alt 3 and Ctrl 5. An F3 the reader refuses falls through and is skipped below, its key
        // code not being 0.
        if (key.wVirtualKeyCode == VK_F3 &&
            reader.offerF3((state & SHIFT_PRESSED) != 0, (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
                           (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0)) {
            break;
        }
        // Key code 0 marks a character that came from no key, which is how the report arrives when
        // it is passed on as text. The reader gets these one at a time until the answer is
        // complete.
        if (key.wVirtualKeyCode == 0 && reader.offer(key.uChar.UnicodeChar) == CursorReportReader::Verdict::Answer) {
            break;
        }
    }
    return reader.column();
}

// A snapshot, taken once before the device opens and once while it runs. The fields start at 0,
// and a mode that cannot be read stays so.
struct Modes {
    DWORD input = 0;
    DWORD output = 0;
    UINT outputCodePage = 0;
};

// The modes of the console's input and of the buffer it shows now.
Modes modesNow() {
    Modes modes;
    const HANDLE input = openConsole(L"CONIN$");
    const HANDLE output = openConsole(L"CONOUT$");
    GetConsoleMode(input, &modes.input);
    GetConsoleMode(output, &modes.output);
    modes.outputCodePage = GetConsoleOutputCP();
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return modes;
}

std::string modesText(const Modes& modes) {
    return "input " + hex(modes.input) + ", output " + hex(modes.output) + ", output code page " +
           std::to_string(modes.outputCodePage);
}

// The window of the buffer the console shows, in cells.
std::optional<COORD> windowSize() {
    const HANDLE output = openConsole(L"CONOUT$");
    if (output == INVALID_HANDLE_VALUE) return std::nullopt;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // The outcome is kept so that the handle is closed on success and failure alike.
    const bool ok = GetConsoleScreenBufferInfo(output, &info) != 0;
    CloseHandle(output);
    if (!ok) return std::nullopt;
    // Both edges of srWindow are inside the window, hence the + 1: Left 0 and Right 79 make 80
    // columns.
    return COORD{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                 static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

std::string pathText(OutputPath path, const PathRequest& request) {
    if (path == OutputPath::VirtualTerminal) {
        return request.forced ? "virtual terminal (QUORL_CONSOLE_OUTPUT)" : "virtual terminal (the console took it)";
    }
    // The forced path is tested first, so under wine with the variable in effect the report names
    // the variable.
    const char* why = request.forced ? "QUORL_CONSOLE_OUTPUT"
                      : request.wine ? "under wine"
                                     : "the console refused virtual-terminal output";
    return std::string("classic: cells on a buffer of the program's own (") + why + ")";
}

// Ctrl+C at the question after the exit ends the read, not the program,
// which still has its report to write.
BOOL WINAPI ignoreControl(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Shared by askOnConsole and its reading thread. The input is set before the thread starts, and ok
// and line are looked at only after a wait has seen the thread end.
struct LineRead {
    HANDLE input = nullptr;
    bool ok = false;
    std::wstring line;
};

DWORD WINAPI readLine(void* argument) {
    auto* read = static_cast<LineRead*>(argument);
    wchar_t buffer[256];
    DWORD count = 0;
    read->ok = ReadConsoleW(read->input, buffer, 256, &count, nullptr) != 0;
    // After a failed read the count is not used and the line stays empty.
    read->line.assign(buffer, read->ok ? count : 0);
    return 0;
}

// A read in line mode returns when Enter is pressed, so a press and then its release are put in
// the input queue to end it from outside.
void pressEnter(HANDLE input) {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = VK_RETURN;
        key.wVirtualScanCode = 0x1C;
        key.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    WriteConsoleInputW(input, records, 2, &written);
}

// The question left for after the exit, on the user's own screen, typed as
// a line with the console's own editing and echo. A line not finished in
// time is ended for it and thrown away with the rest of the input, so that
// none of it reaches the shell.
std::optional<std::string> askOnConsole(const std::string& question, milliseconds bound) {
    // Opened by name, so the question reaches the console whatever the standard handles are at
    // that moment.
    const HANDLE input = openConsole(L"CONIN$");
    const HANDLE output = openConsole(L"CONOUT$");
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return std::nullopt;
    }
    DWORD userMode = 0;
    GetConsoleMode(input, &userMode);
    // Echo works only together with line input. Processed input turns Ctrl+C into a control event,
    // which ignoreControl then answers, instead of a character in the line. The other bits of the
    // user's mode are kept.
    SetConsoleMode(input, userMode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    SetConsoleCtrlHandler(ignoreControl, TRUE);
    const std::wstring shown = [&] {
        const std::string text = question + " ";
        // UTF-16 never needs more units than the UTF-8 text has bytes, so this is room enough and
        // the resize cuts the rest: an accented letter of two bytes becomes one unit.
        std::wstring wide(text.size(), L'\0');
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                               static_cast<int>(wide.size()));
        wide.resize(static_cast<std::size_t>(length));
        return wide;
    }();
    DWORD written = 0;
    WriteConsoleW(output, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);

    LineRead read;
    read.input = input;
    std::optional<std::string> line;
    // The read blocks for as long as nobody types Enter, so it runs on a thread that can be waited
    // for with a limit. If no thread can be made, the clean-up below still runs and the answer is
    // empty.
    if (const HANDLE thread = CreateThread(nullptr, 0, readLine, &read, 0, nullptr)) {
        // INFINITE is the largest DWORD and means no limit, so a very long bound is held one below
        // it.
        const auto wait = static_cast<DWORD>(std::min<long long>(bound.count(), INFINITE - 1));
        const bool answered = WaitForSingleObject(thread, wait) == WAIT_OBJECT_0;
        if (!answered) {
            // Enter ends the read in the ordinary way, and cancelling is tried if that has not
            // worked after a second. The flush must come after both, or it could remove the very
            // Enter that the read is waiting for.
            pressEnter(input);
            if (WaitForSingleObject(thread, 1000) != WAIT_OBJECT_0) {
                CancelSynchronousIo(thread);
                WaitForSingleObject(thread, 1000);
            }
            FlushConsoleInputBuffer(input);
        } else if (read.ok) {
            // The line ends in carriage return and newline, so "y" arrives as three characters and
            // leaves as one. Enter alone gives an empty string, which differs from the empty
            // optional for no answer.
            std::string text = utf8(read.line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            line = text;
        }
        CloseHandle(thread);
    }
    SetConsoleCtrlHandler(ignoreControl, FALSE);
    // The mode is set back through the input handle, so this must come before the handle is
    // closed.
    SetConsoleMode(input, userMode);
    CloseHandle(input);
    CloseHandle(output);
    return line;
}

// Standard input and output as the console for the run, whatever they
// were: the report goes where standard output went, once the console is
// given back.
class ConsoleHandles {
public:
    ConsoleHandles() {
        take(STD_INPUT_HANDLE, L"CONIN$", input_);
        take(STD_OUTPUT_HANDLE, L"CONOUT$", output_);
    }
    ~ConsoleHandles() {
        give(STD_INPUT_HANDLE, input_);
        give(STD_OUTPUT_HANDLE, output_);
    }
    // A copy would restore and close the same console handles a second time.
    ConsoleHandles(const ConsoleHandles&) = delete;
    ConsoleHandles& operator=(const ConsoleHandles&) = delete;

private:
    // The user's handle is only remembered and never closed here. A null console means nothing was
    // swapped, and give then leaves the standard handle as it is.
    struct Swap {
        HANDLE user = nullptr;
        HANDLE console = nullptr;
    };
    static void take(DWORD which, const wchar_t* name, Swap& swap) {
        swap.user = GetStdHandle(which);
        DWORD mode = 0;
        // A handle that is already the console is kept. When the console cannot be opened, the old
        // handle likewise stays in place.
        if (GetConsoleMode(swap.user, &mode)) return;
        const HANDLE console = openConsole(name);
        if (console == INVALID_HANDLE_VALUE) return;
        swap.console = console;
        SetStdHandle(which, console);
    }
    static void give(DWORD which, const Swap& swap) {
        if (swap.console == nullptr) return;
        // Put back before the console handle is closed, so that the standard handle never names a
        // closed one.
        SetStdHandle(which, swap.user);
        CloseHandle(swap.console);
    }
    Swap input_;
    Swap output_;
};

}  // namespace

const char* consoleWaitName() noexcept { return "WaitForMultipleObjects"; }

int runWindowsCheck(CheckReport& report) {
    // Must come before the device opens, which may change what is read here. The output code page
    // is used again below to choose the glyphs.
    const Modes before = modesNow();
    const UINT inputCodePage = GetConsoleCP();
    const std::optional<COORD> windowBefore = windowSize();
    // Described before ConsoleHandles swaps them, or a redirected handle would be reported as the
    // console.
    const std::string standardHandles =
        "input " + handleKind(STD_INPUT_HANDLE) + ", output " + handleKind(STD_OUTPUT_HANDLE);

    // As the program takes the console.
    WindowsConsoleDevice::Options options;
    options.monochrome = isSet("NO_COLOR");
    options.path.forced = requestedPath(std::getenv("QUORL_CONSOLE_OUTPUT"));
    options.path.wine = runningUnderWine();
    options.windowsTerminal = isSet("WT_SESSION");
    const char* mouse = std::getenv("QUORL_SWITCHES_MOUSE");
    // Just the exact word "off" turns the mouse off; unset, empty or "OFF" leaves it on.
    options.mouse = mouse == nullptr || std::string_view(mouse) != "off";
    // Declared outside the block below because the device's callback refers to it, so it must
    // outlive the device.
    std::vector<INPUT_RECORD> arrived;
    options.onRecord = [&arrived](const INPUT_RECORD& record) { arrived.push_back(record); };

    std::optional<OutputPath> path;
    std::optional<int> answer;
    std::string answerRecords;
    Modes during;
    std::vector<CheckResult> results;
    {
        // Declared before the device and so destroyed after it: the device is torn down while the
        // standard handles still stand for the console.
        ConsoleHandles handles;
        std::string error;
        const std::unique_ptr<WindowsConsoleDevice> device = WindowsConsoleDevice::open(options, error);
        if (!device) {
            // Standard error is not swapped, so the message goes where the user sent it. The
            // report is left untouched on this way out.
            std::fprintf(stderr, "quorl-switches: %s\n", error.c_str());
            return 1;
        }
        path = device->path();
        CheckFrontEnd frontEnd;
        // Emptying the list makes each call tell only what came since the last one. The text can
        // be empty although records came, as after mere mouse moves.
        frontEnd.takeArrived = [&arrived] {
            const std::string text = describe(arrived);
            arrived.clear();
            return text;
        };
        frontEnd.screenOrigin = [] {
            const std::optional<COORD> size = windowSize();
            // With the size unknown or too small for the whole screen, the origin is taken to be
            // the top left cell. The size is read anew at each call, so a resized window is
            // followed.
            if (!size || size->X < kScreenColumns || size->Y < kScreenRows) return ScreenCell{1, 1};
            const ScreenOrigin origin = quorl::screenOrigin(size->X, size->Y);
            return ScreenCell{origin.row, origin.column};
        };
        frontEnd.afterFirstFrame = [&] {
            during = modesNow();
            if (path == OutputPath::VirtualTerminal) {
                // What the console sends of itself once the frame is out is
                // owed for it (the answer to the glyph question, which wine
                // sends again each time it redraws the question's
                // characters): read until it is quiet, so that none of it is
                // taken for the first prompt's answer.
                const auto until = Clock::now() + kOwedAtMost;
                DeviceInput owed;
                std::size_t seen = 0;
                // Ends with the first read that adds no record, or once the time is up. What the
                // device decodes into owed is not used; the raw records in arrived are what
                // counts, including those from before the frame.
                do {
                    seen = arrived.size();
                    device->read(kOwedQuiet, owed);
                } while (arrived.size() != seen && Clock::now() < until);
                answer = answeredColumn(arrived);
                answerRecords = describe(arrived);
            }
        };
        frontEnd.display = [&] {
            // The code page gives a first guess, and the measured column overrules it when
            // glyphsFit can judge that column. Otherwise value_or keeps the guess.
            bool glyphs = pcGlyphsFit(before.outputCodePage, options.windowsTerminal);
            if (answer) glyphs = VirtualTerminalScreen::glyphsFit(*answer).value_or(glyphs);
            return CheckDisplay{.colour = true,
                                .boxGlyphs = glyphs,
                                .clicks = options.mouse,
                                .afterExit = CheckDisplay::AfterExit::ScreenBack};
        };
        frontEnd.askAfterExit = askOnConsole;
        results = runChecks(*device, frontEnd);
    }

    // Weighed as in the display callback, code page first and measured width over it, so the
    // report and the prompts go by the same rule.
    const bool byCodePage = pcGlyphsFit(before.outputCodePage, options.windowsTerminal);
    std::string glyphs = byCodePage ? "the PC's box and block glyphs, by the code page"
                                    : "ASCII stand-ins: code page " + std::to_string(before.outputCodePage) +
                                          " draws the box glyphs two cells wide";
    std::string question = "not asked (the classic path writes cells, whose width the code page tells)";
    if (path == OutputPath::VirtualTerminal) {
        const std::optional<bool> fit = answer ? VirtualTerminalScreen::glyphsFit(*answer) : std::nullopt;
        if (fit) {
            glyphs = *fit ? "the PC's box and block glyphs: the console draws them one cell wide"
                          : "ASCII stand-ins: the console draws the box glyphs two cells wide";
        }
        // Tells three cases apart: a column was read, nothing came at all, or records came that
        // held no readable answer.
        question = answer ? "answered " + answerRecords + ": column " + std::to_string(*answer)
                          : "asked; no answer" + (answerRecords.empty() ? std::string() : ", though " + answerRecords +
                                                                                                 " came");
    }
    const std::string window =
        windowBefore ? std::to_string(windowBefore->X) + "x" + std::to_string(windowBefore->Y) : "unknown";
    // The path can be dereferenced here because a failed open has already returned. The modes
    // during the run read as zeros if the first-frame callback was never called.
    report.facts = {
        {"quorl-switches", kVersion},
        {"system", system()},
        {"build", std::string(kTarget) + "; waits with " + consoleWaitName() + "(); C runtime " + cRuntime()},
        {"host", host()},
        {"code pages", "console input " + std::to_string(inputCodePage) + ", output " +
                           std::to_string(before.outputCodePage) + "; ANSI " + std::to_string(GetACP()) + ", OEM " +
                           std::to_string(GetOEMCP())},
        {"console modes before", modesText(before)},
        {"console modes during", modesText(during)},
        {"path", pathText(*path, options.path)},
        {"glyphs", glyphs},
        {"start-up question", question},
        {"window", window},
        {"standard handles", standardHandles},
        {"overrides", "NO_COLOR " + variable("NO_COLOR") + ", QUORL_CONSOLE_OUTPUT " +
                          variable("QUORL_CONSOLE_OUTPUT") + ", QUORL_SWITCHES_MOUSE " +
                          variable("QUORL_SWITCHES_MOUSE")},
    };
    report.results = std::move(results);
    // Says that the check ran, whatever its results; the 1 above is for a device that did not
    // open.
    return 0;
}

}  // namespace quorl
