/*
 * Takes over the POSIX terminal, runs the interactive checks on it and fills a report with their
 * results and with facts about the host. The device is stacked on a recorder, which sits on the
 * taken terminal, so the bytes the terminal sends can be quoted in the report. The checks reach
 * this terminal only through the callbacks in the front end, which hold references to the
 * recorder, the device and the profile and so must not outlive them. The facts are put together
 * after the checks, because the start-up question has its outcome only by then. The small text
 * helpers each turn one fact into one line and fall back on words such as "unknown" where a system
 * call fails.
 */
#include "posix_check.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

#include "check_run.h"
#include "recording_terminal.h"
#include "size_notice.h"
#include "terminal_device.h"
#include "terminal_takeover.h"
#include "terminal_wait.h"
#include "version.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// An unset variable reads "(unset)", while one set to nothing goes through escapedBytes like any
// other value, so the two cases take separate paths.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "(unset)" : escapedBytes(value);
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

// The C library, as far as the build can tell: musl names itself nowhere,
// so on Linux it is what is left once glibc and bionic are ruled out.
std::string cLibrary() {
#if defined(__GLIBC__)
    // The first version is that of the library loaded at run time, the second that of the headers
    // at build time; they differ when a binary runs on a newer system than it was built on.
    return std::string("glibc ") + ::gnu_get_libc_version() + " (built against " + std::to_string(__GLIBC__) + "." +
           std::to_string(__GLIBC_MINOR__) + ")";
#elif defined(__APPLE__)
    return "libSystem";
#elif defined(__BIONIC__)
    return "bionic";
#elif defined(__FreeBSD__)
    return "FreeBSD's libc";
#elif defined(__OpenBSD__)
    return "OpenBSD's libc";
#elif defined(__NetBSD__)
    return "NetBSD's libc";
#elif defined(__linux__)
    return "musl";
#else
    return "unknown";
#endif
}

std::string system() {
    utsname name{};
    if (::uname(&name) != 0) return "unknown";
    std::string text = std::string(name.sysname) + " " + name.release + " " + name.machine;
#if defined(__APPLE__)
    char product[64] = {};
    std::size_t length = sizeof product;
    // If the lookup fails, the text simply keeps the kernel's name, release and machine.
    if (::sysctlbyname("kern.osproductversion", product, &length, nullptr, 0) == 0) {
        text += std::string(" (macOS ") + product + ")";
    }
#endif
    return text;
}

// The soft limit, which is the one in force, then the hard limit, up to which the process may
// raise it.
std::string openFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return "unknown";
    // RLIM_INFINITY is an ordinary value of the type, so without this test it would print as a
    // huge number.
    const auto number = [](rlim_t n) { return n == RLIM_INFINITY ? std::string("unlimited") : std::to_string(n); };
    return number(limit.rlim_cur) + ", at most " + number(limit.rlim_max);
}

std::string colours(ColorMode mode) {
    switch (mode) {
        case ColorMode::Monochrome: return "none (the monochrome display)";
        case ColorMode::Ansi16: return "16";
        case ColorMode::Indexed256: return "the nearest of 256";
        case ColorMode::TrueColor: return "24-bit";
    }
    // Reached only by a value outside the enumerators; with no default case above, a compiler can
    // warn when a new mode is left out.
    return "";
}

std::string profileText(const TerminalProfile& profile) {
    const std::string family =
        profile.family.empty() ? std::string("no family known by TERM") : "\"" + std::string(profile.family) + "\"";
    return family +
           "; colours " + colours(profile.colorMode) + "; erase in colour " + yesNo(profile.eraseInColour) + "; ECH " +
           yesNo(profile.eraseCharacters) + "; REP " + yesNo(profile.repeatCharacter) + "; clicks " +
           yesNo(profile.mouseReports) + "; synchronized output around frames of 1 KiB or more; screen given back by "
           "the alternate screen " + yesNo(profile.restoresScreen) + "; Esc wait " +
           std::to_string(profile.keys.escWait.count()) + " ms";
}

std::string localeText(const Environment& environment) {
    // In the order the C library consults them: LC_ALL overrides LC_CTYPE, which overrides LANG.
    return "LC_ALL=" + variable("LC_ALL") + " LC_CTYPE=" + variable("LC_CTYPE") + " LANG=" + variable("LANG") +
           "; UTF-8 by its name: " + yesNo(environment.utf8Locale);
}

std::string markersText(const Environment& environment) {
    std::string out;
    for (const std::string& name : environment.otherTerminalMarkers) out += (out.empty() ? "" : " ") + name;
    return out.empty() ? "none" : out;
}

std::string glyphsText(const TerminalProfile& profile, const TerminalDevice::Question& question) {
    if (!profile.unicode) return "ASCII stand-ins (the locale, or QUORL_SWITCHES_GLYPHS)";
    if (question.wide) return "ASCII stand-ins: the terminal draws the box glyphs two cells wide";
    return "the PC's box and block glyphs, in UTF-8";
}

std::string questionText(const TerminalDevice::Question& question, const std::string& bytes) {
    if (!question.asked) return "not asked (the glyphs need no check here)";
    // Past this test the answer may be dereferenced. Without one, the line still tells a silent
    // terminal from one that sent other bytes or answered only the device attributes.
    if (!question.answer) {
        return "asked; no answer within " + std::to_string(TerminalDevice::kAnswerWait.count()) + " ms" +
               (bytes.empty() ? "" : ", though " + escapedBytes(bytes) + " came") +
               (question.everyAnswerIn ? "; device attributes (CSI c) answered" : "");
    }
    // In tenths of a millisecond: a terminal close by answers in well under one.
    const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(question.answeredAt - question.askedAt)
                            .count() / 100;
    // Integer division keeps one decimal, cut rather than rounded: 1,270 microseconds are 12
    // tenths and print as "1.2", and 80 microseconds print as "0.0".
    const std::string took = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return "answered " + escapedBytes(bytes) + " in " + took + " ms: row " +
           std::to_string(question.answer->row) + ", column " + std::to_string(question.answer->column) + ", " +
           (question.wide ? "two cells wide" : "one cell wide") + "; device attributes (CSI c) " +
           (question.everyAnswerIn ? "answered after it" : "not answered");
}

std::string terminalText(const PosixTerminal& terminal, const Environment& environment) {
    return "descriptor " + std::to_string(terminal.descriptor()) + ", " +
           (environment.terminalDevice.empty() ? std::string("/dev/tty") : environment.terminalDevice) + ", " +
           (terminal.ownDescription() ? "a file description of its own" : "the shell's file description") +
           "; standard output " + (::isatty(STDOUT_FILENO) != 0 ? "the terminal" : "not a terminal");
}

// The question left for after the exit, on the shell's own screen: the
// terminal is back in the modes the shell gave it, so the line is typed
// and echoed as at a shell prompt. A line not finished in time is thrown
// away, so that it does not reach the shell.
std::optional<std::string> askOnTerminal(const std::string& question, milliseconds bound) {
    // Opened by name, so the question reaches the terminal even when standard input or output is
    // redirected; the open fails where the process has no controlling terminal.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const std::string shown = question + " ";
    if (::write(fd, shown.data(), shown.size()) < 0) {
        ::close(fd);
        return std::nullopt;
    }
    // One fixed end on the steady clock, so that signals restarting the loop cannot lengthen the
    // wait, nor can a change of the system time.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::optional<std::string> line;
    while (!line) {
        // Rounded up: with 0.4 ms left, cutting to 0 would end the loop before the deadline, while
        // 1 ms waits it out.
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        WaitTarget target[1] = {{fd, WaitTarget::For::Reading}};
        const int ready = waitForDescriptors(target, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the time ran out, a negative value an error other than an interruption; both
        // leave the line empty.
        if (ready <= 0) break;
        char buffer[256];
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero is end of file, as from Ctrl-D on an empty line, and counts as no answer.
        if (n <= 0) break;
        std::string text(buffer, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Enter alone gives an empty string, which is still an answer and distinct from nullopt.
        line = text;
    }
    if (!line) {
        ::tcflush(fd, TCIFLUSH);
        // No Enter was echoed, so the cursor still stands after the question; this moves it to a
        // fresh line.
        constexpr char kNewline = '\n';
        (void)::write(fd, &kNewline, 1);
    }
    ::close(fd);
    return line;
}

}  // namespace

int runPosixCheck(CheckReport& report) {
    std::optional<TakenTerminal> taken = takeTerminal();
    if (!taken) return 1;
    const TerminalProfile& profile = taken->profile;
    // Copied before the checks, so the report gives the starting size even if the window is
    // resized meanwhile.
    const TerminalSize size = taken->terminal->size();
    const std::string terminal = terminalText(*taken->terminal, taken->environment);

    // Declared before the device that works through it, and so destroyed after it.
    RecordingTerminal recording(*taken->terminal);
    TerminalDevice device(recording, profile);
    std::string answer;
    CheckFrontEnd frontEnd;
    frontEnd.takeArrived = [&recording] {
        const std::string bytes = recording.takeRead();
        return bytes.empty() ? std::string() : escapedBytes(bytes);
    };
    frontEnd.screenOrigin = [&recording] {
        // Asked afresh at each call, so that the origin follows a resize; a window too small for
        // the screen gets the top left cell.
        const TerminalSize now = recording.size();
        if (now.rows < kScreenRows || now.columns < kScreenColumns) return ScreenCell{1, 1};
        const ScreenOrigin origin = screenOrigin(now.columns, now.rows);
        return ScreenCell{origin.row, origin.column};
    };
    // The wait comes before the bytes are taken, so that what questionText later quotes includes
    // the answer.
    frontEnd.afterFirstFrame = [&] {
        device.awaitAnswer();
        answer = recording.takeRead();
    };
    // Worked out when called, not here, because the width of the glyphs is known only once the
    // terminal has answered.
    frontEnd.display = [&] {
        using AfterExit = CheckDisplay::AfterExit;
        return CheckDisplay{.colour = true,
                            .boxGlyphs = profile.unicode && !device.question().wide,
                            .clicks = profile.mouseReports,
                            .afterExit = profile.linuxConsole     ? AfterExit::Cleared
                                         : profile.restoresScreen ? AfterExit::ScreenBack
                                                                  : AfterExit::BackOrCleared};
    };
    frontEnd.askAfterExit = askOnTerminal;
    report.results = runChecks(device, frontEnd);

    const Environment& environment = taken->environment;
    report.facts = {
        {"quorl-switches", kVersion},
        {"system", system()},
        {"build", std::string(kTarget) + "; waits with " + descriptorWaitName() + "(); C library " + cLibrary()},
        {"TERM", variable("TERM")},
        {"TERM_PROGRAM", variable("TERM_PROGRAM") + ", version " + variable("TERM_PROGRAM_VERSION")},
        {"COLORTERM", variable("COLORTERM")},
        {"locale", localeText(environment)},
        {"glyphs", glyphsText(profile, device.question())},
        {"size", std::to_string(size.columns) + "x" + std::to_string(size.rows)},
        {"profile", profileText(profile)},
        {"start-up question", questionText(device.question(), answer)},
        {"terminal", terminal},
        {"inside", "TMUX " + std::string(environment.tmux ? "set" : "unset") + ", STY " +
                       (environment.sty ? "set" : "unset") + ", XTERM_VERSION " + variable("XTERM_VERSION") +
                       ", other terminals' own variables set: " + markersText(environment)},
        {"overrides", "NO_COLOR " + variable("NO_COLOR") + ", ESCDELAY " + variable("ESCDELAY") +
                          ", QUORL_SWITCHES_GLYPHS " + variable("QUORL_SWITCHES_GLYPHS") + ", QUORL_SWITCHES_MOUSE " +
                          variable("QUORL_SWITCHES_MOUSE")},
        {"open files", openFiles()},
    };
    // Zero says only that the report is filled; whether the checks went as expected is judged by
    // the caller from the report.
    return 0;
}

}  // namespace quorl
