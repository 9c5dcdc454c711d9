#include "windows_console_device.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <utility>

#include "frame_diff.h"
#include "glyph_width.h"
#include "vga_palette.h"
#include "window_rectangle.h"

namespace quorl {
namespace {

// What every way out needs to give the console back. Filled in before the
// handlers that read it are installed, and not changed while they are.
struct SavedConsole {
    OutputPath path = OutputPath::Classic;
    HANDLE input = nullptr;
    HANDLE userBuffer = nullptr;
    HANDLE ownBuffer = nullptr;
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    UINT outputCodePage = 0;
    CONSOLE_CURSOR_INFO cursor{};
    UserBuffer userAtStart{};
    // Set when the program's buffer takes the VGA colours: a console that
    // keeps one colour table for all its buffers gets the user's back.
    bool colourTableSet = false;
    std::array<COLORREF, 16> colourTable{};
};

SavedConsole gSaved;

// Wakes the key loop for a Ctrl+C that the console signals. The console runs
// its handler on a thread of its own, which may still be at it while the
// device is given back: so the event is made once and never closed, and the
// handler finds it through an atomic.
std::atomic<HANDLE> gWake{nullptr};

HANDLE wakeEvent() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

enum : int { kFree, kTaken, kRestoring, kRestored };
std::atomic<int> gState{kFree};

// Held while a frame goes out and while the console is given back, so that
// no frame lands on the user's screen after the restore. A thread that
// faults while writing holds it already, and takes it again.
struct OutputLock {
    OutputLock() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section{};
};
CRITICAL_SECTION& outputLock() {
    static OutputLock lock;
    return lock.section;
}

// Ctrl+C presses the console signalled instead of reporting them as keys.
std::atomic<int> gControlC{0};

// Ends the program the way the console's own handler would.
constexpr UINT kEndedByTheConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT

CONSOLE_SCREEN_BUFFER_INFOEX bufferInfo(HANDLE buffer, bool& ok) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    ok = GetConsoleScreenBufferInfoEx(buffer, &info) != 0;
    return info;
}

// Sets the colour table of `buffer`, the active one, and leaves its window
// as it is: a window resize the console makes here lands on the active
// buffer whichever is given.
bool setColourTable(HANDLE buffer, const std::array<COLORREF, 16>& table) {
    bool ok = false;
    CONSOLE_SCREEN_BUFFER_INFOEX info = bufferInfo(buffer, ok);
    if (!ok) return false;
    const SMALL_RECT inForce = info.srWindow;
    std::copy(table.begin(), table.end(), std::begin(info.ColorTable));
    info.srWindow = windowToHandBack(inForce);
    if (!SetConsoleScreenBufferInfoEx(buffer, &info)) {
        // A console that reads the rectangle as inclusive refuses one past
        // the buffer's end (wine).
        info.srWindow = inForce;
        if (!SetConsoleScreenBufferInfoEx(buffer, &info)) return false;
    }
    const CONSOLE_SCREEN_BUFFER_INFOEX check = bufferInfo(buffer, ok);
    if (!ok) return false;
    if (!sameWindow(check.srWindow, inForce)) SetConsoleWindowInfo(buffer, TRUE, &inForce);
    return std::equal(table.begin(), table.end(), std::begin(check.ColorTable));
}

int windowColumns(const SMALL_RECT& window) { return window.Right - window.Left + 1; }
int windowRows(const SMALL_RECT& window) { return window.Bottom - window.Top + 1; }

UserBuffer userBufferNow(bool& ok) {
    const CONSOLE_SCREEN_BUFFER_INFOEX info = bufferInfo(gSaved.userBuffer, ok);
    return UserBuffer{info.srWindow, info.dwSize, info.dwCursorPosition};
}

// The user's buffer takes the window's size from the end of the run before
// it is shown again: a console window takes the size of the buffer it shows.
void giveWindowBack() {
    bool ownOk = false;
    bool userOk = false;
    const CONSOLE_SCREEN_BUFFER_INFOEX own = bufferInfo(gSaved.ownBuffer, ownOk);
    const UserBuffer user = userBufferNow(userOk);
    if (!ownOk || !userOk) return;
    const COORD endOfRun{static_cast<SHORT>(own.srWindow.Right - own.srWindow.Left + 1),
                         static_cast<SHORT>(own.srWindow.Bottom - own.srWindow.Top + 1)};
    std::optional<WindowBack> back = windowToGiveBack(gSaved.userAtStart, user, endOfRun);
    if (!back) return;
    if (back->bufferSize.X != user.size.X || back->bufferSize.Y != user.size.Y) {
        // A buffer is never smaller than its window: the window shrinks
        // first where the buffer does.
        const int columns = std::min<int>(windowColumns(user.window), back->bufferSize.X);
        const int rows = std::min<int>(windowRows(user.window), back->bufferSize.Y);
        const SMALL_RECT within{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        SetConsoleWindowInfo(gSaved.userBuffer, TRUE, &within);
        SetConsoleScreenBufferSize(gSaved.userBuffer, back->bufferSize);
        // The console may have rewrapped the text, and moved the cursor with it.
        const UserBuffer resized = userBufferNow(userOk);
        if (!userOk) return;
        back = windowToGiveBack(gSaved.userAtStart, resized, endOfRun);
        if (!back) return;
    }
    SetConsoleWindowInfo(gSaved.userBuffer, TRUE, &back->window);
}

std::array<COLORREF, 16> vgaColourTable() {
    std::array<COLORREF, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = RGB(kVgaPalette[i].red, kVgaPalette[i].green, kVgaPalette[i].blue);
    }
    return table;
}

// Writes all of `bytes` (UTF-8, the output code page being 65001).
void writeAll(HANDLE buffer, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
        if (!WriteConsoleA(buffer, bytes.data(), chunk, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
    }
}

class ConsoleOutputMode final : public OutputModeSetter {
public:
    explicit ConsoleOutputMode(HANDLE buffer) : buffer_(buffer) {}
    bool setOutputMode(DWORD mode) override { return SetConsoleMode(buffer_, mode) != 0; }

private:
    HANDLE buffer_;
};

// Runs on a thread of its own, which the console starts for each event.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT) {
        // Without processed input Ctrl+C is a key record; a console that
        // signals it all the same (wine does) gets the same key from here.
        gControlC.fetch_add(1);
        if (const HANDLE wake = gWake.load(); wake != nullptr) SetEvent(wake);
        return TRUE;
    }
    // Ctrl+Break, the window closing.
    WindowsConsoleDevice::restoreNow();
    ExitProcess(kEndedByTheConsole);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
    WindowsConsoleDevice::restoreNow();
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string withError(const char* what) {
    return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

DWORD waitMilliseconds(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) return INFINITE;
    return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, INFINITE - 1));
}

// How long the start waits for the answer to the glyph-width question. The
// console host answers at once, a terminal behind a pseudo-console within a
// few milliseconds.
constexpr auto kGlyphAnswerWait = std::chrono::milliseconds(200);

// How often the classic path looks at the window's size while it waits.
constexpr DWORD kWindowLookMilliseconds = 100;


}  // namespace

void WindowsConsoleDevice::restoreNow() noexcept {
    int expected = kTaken;
    if (!gState.compare_exchange_strong(expected, kRestoring)) {
        // Another thread is at it: give it a moment before the program ends.
        for (int i = 0; i < 1000 && gState.load() == kRestoring; ++i) Sleep(1);
        return;
    }
    // A frame being written is let finish, for a second at most.
    bool locked = false;
    for (int i = 0; i < 1000 && !(locked = TryEnterCriticalSection(&outputLock())); ++i) Sleep(1);

    SetConsoleMode(gSaved.input, gSaved.inputMode);
    if (gSaved.path == OutputPath::VirtualTerminal) {
        writeAll(gSaved.userBuffer, VirtualTerminalScreen::kLeave);
        SetConsoleMode(gSaved.userBuffer, gSaved.outputMode);
        SetConsoleOutputCP(gSaved.outputCodePage);
    } else {
        // The table first, while the program's buffer is the active one.
        if (gSaved.colourTableSet) setColourTable(gSaved.ownBuffer, gSaved.colourTable);
        giveWindowBack();
        SetConsoleActiveScreenBuffer(gSaved.userBuffer);
        SetConsoleMode(gSaved.userBuffer, gSaved.outputMode);
    }
    // The virtual-terminal path never changes the window: a window resized
    // during the run is the user's, and a window call there would shrink the
    // buffer behind a terminal's pane.
    SetConsoleCursorInfo(gSaved.userBuffer, &gSaved.cursor);
    gState.store(kRestored);
    if (locked) LeaveCriticalSection(&outputLock());
}

std::unique_ptr<WindowsConsoleDevice> WindowsConsoleDevice::open(const Options& options, std::string& error) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    if (!GetConsoleMode(input, &inputMode) || !GetConsoleMode(output, &outputMode)) {
        error = "standard input and output are not a console; run it in a console window, not redirected";
        return nullptr;
    }

    // The buffer the console shows now, and shows again at the end.
    const HANDLE userBuffer = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (userBuffer == INVALID_HANDLE_VALUE) {
        error = withError("cannot open the console's screen buffer");
        return nullptr;
    }
    bool ok = false;
    const CONSOLE_SCREEN_BUFFER_INFOEX userInfo = bufferInfo(userBuffer, ok);
    CONSOLE_CURSOR_INFO cursor{};
    DWORD userOutputMode = 0;
    if (!ok || !GetConsoleCursorInfo(userBuffer, &cursor) || !GetConsoleMode(userBuffer, &userOutputMode)) {
        error = withError("cannot read the console's screen buffer");
        CloseHandle(userBuffer);
        return nullptr;
    }
    const HANDLE wake = wakeEvent();
    if (wake == nullptr) {
        error = withError("cannot create an event");
        CloseHandle(userBuffer);
        return nullptr;
    }

    gSaved = SavedConsole{};
    gSaved.input = input;
    gSaved.userBuffer = userBuffer;
    gSaved.inputMode = inputMode;
    gSaved.outputMode = userOutputMode;
    gSaved.outputCodePage = GetConsoleOutputCP();
    gSaved.cursor = cursor;
    gSaved.userAtStart = UserBuffer{userInfo.srWindow, userInfo.dwSize, userInfo.dwCursorPosition};
    std::copy(std::begin(userInfo.ColorTable), std::end(userInfo.ColorTable), gSaved.colourTable.begin());
    gWake.store(wake);

    std::unique_ptr<WindowsConsoleDevice> device(new WindowsConsoleDevice(options, input, userBuffer, wake));
    const bool glyphs = pcGlyphsFit(gSaved.outputCodePage, options.windowsTerminal);
    device->look_.plain = static_cast<WORD>(userInfo.wAttributes & 0xFF);
    device->look_.monochrome = options.monochrome;
    device->look_.ascii = !glyphs;

    ConsoleOutputMode outputModeSetter(userBuffer);
    device->path_ = chooseOutputPath(outputModeSetter, userOutputMode, options.path);
    gSaved.path = device->path_;
    if (device->path_ == OutputPath::VirtualTerminal) {
        device->terminal_ = std::make_unique<VirtualTerminalScreen>(options.monochrome, glyphs);
        SetConsoleOutputCP(CP_UTF8);
    } else {
        const HANDLE ownBuffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (ownBuffer == INVALID_HANDLE_VALUE) {
            error = withError("cannot create a console screen buffer");
            device.reset();
            return nullptr;
        }
        device->ownBuffer_ = ownBuffer;
        gSaved.ownBuffer = ownBuffer;
        // The program's buffer exactly as large as the window: no scroll
        // bars, nothing to scroll back to.
        const auto columns = static_cast<SHORT>(windowColumns(userInfo.srWindow));
        const auto rows = static_cast<SHORT>(windowRows(userInfo.srWindow));
        const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        SetConsoleScreenBufferSize(ownBuffer, COORD{columns, rows});
        SetConsoleWindowInfo(ownBuffer, TRUE, &window);
        const CONSOLE_CURSOR_INFO hidden{cursor.dwSize, FALSE};
        SetConsoleCursorInfo(ownBuffer, &hidden);
        // The console counts a box glyph's cells as it draws it: measured
        // on the program's buffer, which the first frame paints over. The
        // code page's rule only where it cannot be measured.
        device->look_.ascii = !measureBoxGlyph(ownBuffer).value_or(glyphs);
    }

    gControlC.store(0);
    gState.store(kTaken);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    SetUnhandledExceptionFilter(onCrash);

    if (!SetConsoleMode(input, inputModeForRun(inputMode, options.mouse))) {
        error = withError("cannot take over the console");
        device.reset();
        return nullptr;
    }
    if (device->path_ == OutputPath::VirtualTerminal) {
        // The console draws a glyph as wide as its font has it, whatever the
        // code page says: it is asked. A console that does not answer keeps
        // the code page's rule.
        writeAll(userBuffer, VirtualTerminalScreen::kEnter);
        writeAll(userBuffer, VirtualTerminalScreen::kGlyphWidthQuestion);
        device->glyphAnswer_.asked(Clock::now());
        device->awaitGlyphAnswer();
    } else {
        if (!SetConsoleActiveScreenBuffer(device->ownBuffer_)) {
            error = withError("cannot take over the console");
            device.reset();
            return nullptr;
        }
        // Only now: the window resize that setting the table may make lands
        // on the active buffer, which is the program's.
        // Marked first: a way out taken while it is being set gives the
        // user's table back, which costs nothing where it never changed.
        if (!options.monochrome) {
            gSaved.colourTableSet = true;
            setColourTable(device->ownBuffer_, vgaColourTable());
        }
    }
    return device;
}

WindowsConsoleDevice::WindowsConsoleDevice(const Options& options, HANDLE input, HANDLE userBuffer, HANDLE wake)
    : options_(options),
      input_(input),
      userBuffer_(userBuffer),
      wake_(wake),
      tones_([](int hertz, std::chrono::milliseconds length) {
          Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(length.count()));
      }) {}

WindowsConsoleDevice::~WindowsConsoleDevice() { release(); }

void WindowsConsoleDevice::fitBufferToWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(ownBuffer_, &info)) return;
    const int columns = windowColumns(info.srWindow);
    const int rows = windowRows(info.srWindow);
    if (info.dwSize.X != columns || info.dwSize.Y != rows || info.srWindow.Left != 0 || info.srWindow.Top != 0) {
        const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        SetConsoleWindowInfo(ownBuffer_, TRUE, &window);
        SetConsoleScreenBufferSize(ownBuffer_, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
        shown_.clear();
    }
    if (columns != columns_ || rows != rows_) {
        columns_ = columns;
        rows_ = rows;
        shown_.clear();
    }
}

void WindowsConsoleDevice::show(const ScreenBuffer& screen) {
    if (released_) return;
    if (path_ == OutputPath::VirtualTerminal) {
        showVirtualTerminal(screen);
    } else {
        showCells(screen);
    }
}

void WindowsConsoleDevice::showCells(const ScreenBuffer& screen) {
    fitBufferToWindow();
    window_ = ConsoleWindow{0, 0, columns_, rows_};
    std::vector<CHAR_INFO> wanted = composeWindow(screen, columns_, rows_, look_);
    const COORD size{static_cast<SHORT>(columns_), static_cast<SHORT>(rows_)};
    for (const CellRun& run : changedRuns(shown_, wanted, columns_)) {
        SMALL_RECT region{static_cast<SHORT>(run.first), static_cast<SHORT>(run.row), static_cast<SHORT>(run.last),
                          static_cast<SHORT>(run.row)};
        WriteConsoleOutputW(ownBuffer_, wanted.data(), size, COORD{region.Left, region.Top}, &region);
    }
    shown_ = std::move(wanted);
}

void WindowsConsoleDevice::showVirtualTerminal(const ScreenBuffer& screen) {
    // The window of the alternate screen, which the console keeps as large
    // as the window.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(userBuffer_, &info)) return;
    const TerminalSize window{windowRows(info.srWindow), windowColumns(info.srWindow)};
    window_ = ConsoleWindow{info.srWindow.Left, info.srWindow.Top, window.columns, window.rows};
    const std::string frame = terminal_->frame(screen, window);
    if (frame.empty()) return;
    EnterCriticalSection(&outputLock());
    if (gState.load() == kTaken) writeAll(userBuffer_, frame);
    LeaveCriticalSection(&outputLock());
}

void WindowsConsoleDevice::startTone(int hertz, std::chrono::milliseconds length) { tones_.play(hertz, length); }

void WindowsConsoleDevice::read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& out) {
    if (released_) {
        out.closed = true;
        return;
    }
    if (!typedEarly_.empty()) {
        out.keys.insert(out.keys.end(), typedEarly_.begin(), typedEarly_.end());
        typedEarly_.clear();
        return;
    }
    const HANDLE handles[] = {input_, wake_};
    const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    for (;;) {
        DWORD wait = INFINITE;
        if (deadline) {
            wait = waitMilliseconds(std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()));
        }
        // A window made smaller while its buffer keeps its size sends no
        // event on the classic path: it is looked for.
        if (path_ == OutputPath::Classic) wait = std::min<DWORD>(wait, kWindowLookMilliseconds);
        const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, wait);
        if (woke == WAIT_FAILED) {
            out.closed = true;
            return;
        }
        if (woke != WAIT_TIMEOUT || windowResized() || (deadline && Clock::now() >= *deadline)) break;
    }
    for (int n = gControlC.exchange(0); n > 0; --n) out.keys.push_back(Key::ordinary(3));
    takeRecords(out.keys);
}

bool WindowsConsoleDevice::windowResized() const {
    if (path_ != OutputPath::Classic) return false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(ownBuffer_, &info)) return false;
    return windowColumns(info.srWindow) != columns_ || windowRows(info.srWindow) != rows_;
}

void WindowsConsoleDevice::awaitGlyphAnswer() {
    const auto deadline = Clock::now() + kGlyphAnswerWait;
    while (glyphAnswer_.awaiting()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || WaitForSingleObject(input_, static_cast<DWORD>(left.count())) != WAIT_OBJECT_0) break;
        takeRecords(typedEarly_);
    }
}

void WindowsConsoleDevice::takeKey(const KEY_EVENT_RECORD& record, std::vector<Key>& keys) {
    if (const std::optional<bool> fit = glyphAnswer_.take(record, Clock::now(), keys); fit && terminal_) {
        terminal_->useGlyphs(*fit);
    }
}

void WindowsConsoleDevice::takeRecords(std::vector<Key>& keys) {
    // Only what is there: ReadConsoleInputW would wait for more.
    std::array<INPUT_RECORD, 128> records{};
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
        DWORD count = 0;
        if (!ReadConsoleInputW(input_, records.data(), std::min<DWORD>(waiting, records.size()), &count)) return;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (options_.onRecord) options_.onRecord(record);
            if (record.EventType == KEY_EVENT) takeKey(record.Event.KeyEvent, keys);
            if (record.EventType == MOUSE_EVENT && options_.mouse) {
                mouseReader_.read(record.Event.MouseEvent, window_, keys);
            }
            // A window resized may have lost what it showed: draw it all again.
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                shown_.clear();
                if (terminal_) terminal_->invalidate();
            }
        }
    }
}

void WindowsConsoleDevice::release() {
    if (released_) return;
    released_ = true;
    tones_.finish();
    restoreNow();
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    gWake.store(nullptr);
    if (ownBuffer_ != nullptr) CloseHandle(ownBuffer_);
    CloseHandle(userBuffer_);
    gState.store(kFree);
}

}  // namespace quorl
