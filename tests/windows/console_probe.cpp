// console_probe: the end-to-end tests' hands inside wine's console, for
// what a terminal cannot show or send.
//   run PIDFILE PROGRAM [ARGUMENT...]
//                           runs PROGRAM in this console, its process id in
//                           PIDFILE; afterwards prints whether the console
//                           came back as it was (modes, code page, window,
//                           cursor, screen), the size of the window, of
//                           the buffer, the window's top row and the
//                           cursor's, and ends with its status. Set
//                           beforehand, from the environment:
//                           QUORL_PROBE_CODEPAGE the output code page,
//                           QUORL_PROBE_INPUT_MODE the input mode
//                           (hexadecimal), QUORL_PROBE_KEYS key records
//                           already waiting (as for keys),
//                           QUORL_PROBE_CURSOR the cursor's row (0-based),
//                           QUORL_PROBE_WINDOW "LEFT TOP COLUMNS ROWS" the
//                           window on its buffer
//   colours PID             prints the colours of the buffer PID's console
//                           shows: "window WxH", then per row W foreground
//                           and W background digits
//   text PID                prints the glyphs of the buffer PID's console
//                           shows, a row a line, in UTF-8
//   window PID COLUMNS ROWS sets the window of the buffer PID's console shows,
//                           from its top left, as a user's drag does: no
//                           event, the buffer's size unchanged
//   modes PID               prints the input mode, the output mode of the
//                           buffer shown (both in hexadecimal) and the
//                           output code page of PID's console
//   keys PID RECORD...      writes key records, each "vk:scan:char:state"
//                           in hexadecimal, pressed and released, into PID's
//                           console input, exactly as given
//   mouse PID RECORD...     writes mouse records, each "x:y:buttons:flags"
//                           (the buffer's cell, 0-based, in decimal; the
//                           button state and event flags in hexadecimal),
//                           into PID's console input, exactly as given
//   disturb PID             scribbles over the screen PID's console shows and
//                           tells it that the window changed size
//   crash PID               makes PID fault: a thread of its own that starts
//                           at an address where nothing is
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMarker[] = L"console_probe: the user's screen";

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

struct ConsoleState {
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    UINT outputCodePage = 0;
    SMALL_RECT window{};
    COORD bufferSize{};
    COORD cursorAt{};
    CONSOLE_CURSOR_INFO cursor{};
    std::wstring marker;  // what the user's screen holds where the marker was written
};

ConsoleState consoleState() {
    ConsoleState state;
    const HANDLE input = openConsole(L"CONIN$");
    const HANDLE output = openConsole(L"CONOUT$");
    GetConsoleMode(input, &state.inputMode);
    GetConsoleMode(output, &state.outputMode);
    state.outputCodePage = GetConsoleOutputCP();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    state.window = info.srWindow;
    state.bufferSize = info.dwSize;
    state.cursorAt = info.dwCursorPosition;
    GetConsoleCursorInfo(output, &state.cursor);
    std::wstring text(std::wcslen(kMarker), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    state.marker = text.substr(0, read);
    CloseHandle(input);
    CloseHandle(output);
    return state;
}

BOOL WINAPI ignoreControl(DWORD) { return TRUE; }

bool writeKeys(const std::string& fields);

int run(const char* pidFile, const char* program, int count, char** arguments) {
    // Ctrl+C is for the program; the probe must outlive it to report.
    SetConsoleCtrlHandler(ignoreControl, TRUE);
    const HANDLE output = openConsole(L"CONOUT$");
    DWORD written = 0;
    WriteConsoleOutputCharacterW(output, kMarker, static_cast<DWORD>(std::wcslen(kMarker)), COORD{0, 0}, &written);
    CloseHandle(output);
    if (const char* codePage = std::getenv("QUORL_PROBE_CODEPAGE")) {
        SetConsoleOutputCP(static_cast<UINT>(std::strtoul(codePage, nullptr, 10)));
    }
    if (const char* inputMode = std::getenv("QUORL_PROBE_INPUT_MODE")) {
        const HANDLE input = openConsole(L"CONIN$");
        SetConsoleMode(input, static_cast<DWORD>(std::strtoul(inputMode, nullptr, 16)));
        CloseHandle(input);
    }
    if (const char* row = std::getenv("QUORL_PROBE_CURSOR")) {
        const HANDLE buffer = openConsole(L"CONOUT$");
        SetConsoleCursorPosition(buffer, COORD{0, static_cast<SHORT>(std::atoi(row))});
        CloseHandle(buffer);
    }
    if (const char* window = std::getenv("QUORL_PROBE_WINDOW")) {
        int left = 0, top = 0, columns = 0, rows = 0;
        std::sscanf(window, "%d %d %d %d", &left, &top, &columns, &rows);
        const HANDLE buffer = openConsole(L"CONOUT$");
        const SMALL_RECT wanted{static_cast<SHORT>(left), static_cast<SHORT>(top),
                                static_cast<SHORT>(left + columns - 1), static_cast<SHORT>(top + rows - 1)};
        SetConsoleWindowInfo(buffer, TRUE, &wanted);
        CloseHandle(buffer);
    }
    const ConsoleState before = consoleState();
    if (const char* keys = std::getenv("QUORL_PROBE_KEYS")) writeKeys(keys);

    std::string commandLine = std::string("\"") + program + "\"";
    for (int i = 0; i < count; ++i) commandLine += std::string(" ") + arguments[i];
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "console_probe: cannot start %s (error %lu)\n", program, GetLastError());
        return 125;
    }
    if (FILE* file = std::fopen(pidFile, "w")) {
        std::fprintf(file, "%lu\n", process.dwProcessId);
        std::fclose(file);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);

    const ConsoleState after = consoleState();
    std::string verdict;
    if (after.inputMode != before.inputMode) verdict += " input mode";
    if (after.outputMode != before.outputMode) verdict += " output mode";
    if (after.outputCodePage != before.outputCodePage) verdict += " code page";
    if (after.window.Left != before.window.Left || after.window.Top != before.window.Top ||
        after.window.Right != before.window.Right || after.window.Bottom != before.window.Bottom) {
        verdict += " window";
    }
    if (after.cursor.dwSize != before.cursor.dwSize || after.cursor.bVisible != before.cursor.bVisible) {
        verdict += " cursor";
    }
    if (after.marker != before.marker) verdict += " screen";
    std::printf("\r\n%s%s\r\nwindow after %dx%d, buffer %dx%d, top %d, cursor row %d, input mode %lx\r\n",
                verdict.empty() ? "console as before" : "console changed:", verdict.c_str(),
                after.window.Right - after.window.Left + 1, after.window.Bottom - after.window.Top + 1,
                after.bufferSize.X, after.bufferSize.Y, after.window.Top, after.cursorAt.Y, after.inputMode);
    std::fflush(stdout);
    return static_cast<int>(status);
}

bool attach(const char* pid) {
    FreeConsole();
    if (AttachConsole(static_cast<DWORD>(std::strtoul(pid, nullptr, 10)))) return true;
    std::fprintf(stderr, "console_probe: cannot attach to the console of %s (error %lu)\n", pid, GetLastError());
    return false;
}

int colours(const char* pid) {
    if (!attach(pid)) return 1;
    const HANDLE output = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return 1;
    const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns * rows));
    SMALL_RECT region = info.srWindow;
    if (!ReadConsoleOutputW(output, cells.data(), COORD{columns, rows}, COORD{0, 0}, &region)) return 1;
    std::printf("window %dx%d\n", columns, rows);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int row = 0; row < rows; ++row) {
        std::string foreground, background;
        for (int column = 0; column < columns; ++column) {
            const WORD attributes = cells[static_cast<std::size_t>(row * columns + column)].Attributes;
            foreground += kHex[attributes & 15];
            background += kHex[(attributes >> 4) & 15];
        }
        std::printf("%s %s\n", foreground.c_str(), background.c_str());
    }
    return 0;
}

int text(const char* pid) {
    if (!attach(pid)) return 1;
    const HANDLE output = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return 1;
    const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
        std::wstring line(static_cast<std::size_t>(columns), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(output, line.data(), static_cast<DWORD>(columns), COORD{info.srWindow.Left, row}, &read);
        line.resize(read);
        std::string bytes(line.size() * 3, '\0');
        const int length = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(),
                                               static_cast<int>(bytes.size()), nullptr, nullptr);
        bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
        std::printf("%s\n", bytes.c_str());
    }
    return 0;
}

int window(const char* pid, const char* columns, const char* rows) {
    if (!attach(pid)) return 1;
    const HANDLE output = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return 1;
    const SMALL_RECT wanted{info.srWindow.Left, info.srWindow.Top,
                            static_cast<SHORT>(info.srWindow.Left + std::atoi(columns) - 1),
                            static_cast<SHORT>(info.srWindow.Top + std::atoi(rows) - 1)};
    return SetConsoleWindowInfo(output, TRUE, &wanted) ? 0 : 1;
}

int modes(const char* pid) {
    if (!attach(pid)) return 1;
    const HANDLE input = openConsole(L"CONIN$");
    const HANDLE output = openConsole(L"CONOUT$");
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    if (!GetConsoleMode(input, &inputMode) || !GetConsoleMode(output, &outputMode)) return 1;
    std::printf("input %lx output %lx codepage %u\n", inputMode, outputMode, GetConsoleOutputCP());
    return 0;
}

INPUT_RECORD keyRecord(const std::string& fields, bool down) {
    unsigned vk = 0, scan = 0, character = 0;
    unsigned long state = 0;
    std::sscanf(fields.c_str(), "%x:%x:%x:%lx", &vk, &scan, &character, &state);
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(vk);
    record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(scan);
    record.Event.KeyEvent.uChar.UnicodeChar = static_cast<wchar_t>(character);
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

// Into the attached console's input, exactly as given; 0 when all went in.
int writeInput(const std::vector<INPUT_RECORD>& records) {
    const HANDLE input = openConsole(L"CONIN$");
    DWORD written = 0;
    if (WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) &&
        written == records.size()) {
        return 0;
    }
    std::fprintf(stderr, "console_probe: cannot write the records (error %lu)\n", GetLastError());
    return 1;
}

// Records "vk:scan:char:state" apart by blanks, each pressed and released,
// into this console's input.
bool writeKeys(const std::string& fields) {
    std::vector<INPUT_RECORD> records;
    std::size_t at = 0;
    while (at < fields.size()) {
        const std::size_t end = std::min(fields.find(' ', at), fields.size());
        if (end > at) {
            records.push_back(keyRecord(fields.substr(at, end - at), true));
            records.push_back(keyRecord(fields.substr(at, end - at), false));
        }
        at = end + 1;
    }
    return writeInput(records) == 0;
}

int keys(const char* pid, int count, char** fields) {
    if (!attach(pid)) return 1;
    std::vector<INPUT_RECORD> records;
    for (int i = 0; i < count; ++i) {
        records.push_back(keyRecord(fields[i], true));
        records.push_back(keyRecord(fields[i], false));
    }
    return writeInput(records);
}

int mouse(const char* pid, int count, char** fields) {
    if (!attach(pid)) return 1;
    std::vector<INPUT_RECORD> records;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        unsigned long buttons = 0, flags = 0;
        std::sscanf(fields[i], "%d:%d:%lx:%lx", &x, &y, &buttons, &flags);
        INPUT_RECORD record{};
        record.EventType = MOUSE_EVENT;
        record.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)};
        record.Event.MouseEvent.dwButtonState = buttons;
        record.Event.MouseEvent.dwEventFlags = flags;
        records.push_back(record);
    }
    return writeInput(records);
}

int disturb(const char* pid) {
    if (!attach(pid)) return 1;
    const HANDLE output = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return 1;
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputCharacterW(output, L'#', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(output, 0x4E, cells, COORD{0, 0}, &written);
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = info.dwSize;
    const HANDLE input = openConsole(L"CONIN$");
    return WriteConsoleInputW(input, &record, 1, &written) && written == 1 ? 0 : 1;
}

int crash(const char* pid) {
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(std::strtoul(pid, nullptr, 10)));
    if (process == nullptr) return 1;
    const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<std::uintptr_t>(0x10));
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, nowhere, nullptr, 0, nullptr);
    if (thread == nullptr) return 1;
    CloseHandle(thread);
    CloseHandle(process);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "run" && argc >= 4) return run(argv[2], argv[3], argc - 4, argv + 4);
    if (command == "colours" && argc == 3) return colours(argv[2]);
    if (command == "modes" && argc == 3) return modes(argv[2]);
    if (command == "text" && argc == 3) return text(argv[2]);
    if (command == "window" && argc == 5) return window(argv[2], argv[3], argv[4]);
    if (command == "keys" && argc >= 4) return keys(argv[2], argc - 3, argv + 3);
    if (command == "mouse" && argc >= 4) return mouse(argv[2], argc - 3, argv + 3);
    if (command == "disturb" && argc == 3) return disturb(argv[2]);
    if (command == "crash" && argc == 3) return crash(argv[2]);
    std::fprintf(stderr, "usage: console_probe run PIDFILE PROGRAM [ARGUMENT...] | colours PID | text PID | window PID COLUMNS ROWS"
                         " | modes PID | keys PID RECORD... | mouse PID RECORD... | disturb PID"
                         " | crash PID\n");
    return 2;
}
