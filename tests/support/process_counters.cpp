/*
 * Takes a snapshot of a process from several text files under /proc. A file that cannot be read
 * comes back as empty text, and its figures then stay at -1, as they do once the process is gone.
 * The files are read one after another, so the figures do not belong to exactly the same instant.
 */
#include "process_counters.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quorl::pty {
namespace {

// Copies the stream to its end instead of asking for a size first, as files in /proc report a size
// of 0.
std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The number after `name` at the start of a line of /proc/PID/status or io.
long fieldOf(const std::string& text, std::string_view name) {
    std::size_t at = 0;
    while ((at = text.find(name, at)) != std::string::npos) {
        // Only a match at a line start counts: "voluntary_ctxt_switches:" is also found inside
        // "nonvoluntary_ctxt_switches:", where the character before it is an n.
        if (at == 0 || text[at - 1] == '\n') return std::strtol(text.c_str() + at + name.size(), nullptr, 10);
        at += name.size();
    }
    return -1;
}

}  // namespace

ProcessCounters readCounters(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid) + "/";
    ProcessCounters counters;

    const std::string schedstat = readFile(base + "schedstat");
    if (!schedstat.empty()) counters.cpuNanoseconds = std::strtoll(schedstat.c_str(), nullptr, 10);

    // utime and stime are fields 14 and 15; the name before them, in
    // parentheses, may itself hold blanks and parentheses.
    const std::string stat = readFile(base + "stat");
    if (const auto close = stat.rfind(')'); close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 1));
        std::string field;
        long utime = -1;
        long stime = -1;
        // The first word after the closing parenthesis is field 3, the state, so counting starts
        // there.
        for (int number = 3; fields >> field && number <= 15; ++number) {
            if (number == 14) utime = std::strtol(field.c_str(), nullptr, 10);
            if (number == 15) stime = std::strtol(field.c_str(), nullptr, 10);
        }
        if (utime >= 0 && stime >= 0) counters.cpuTicks = utime + stime;
    }

    const std::string status = readFile(base + "status");
    counters.voluntarySwitches = fieldOf(status, "voluntary_ctxt_switches:");
    counters.involuntarySwitches = fieldOf(status, "nonvoluntary_ctxt_switches:");
    counters.peakRssKib = fieldOf(status, "VmHWM:");
    counters.rssKib = fieldOf(status, "VmRSS:");

    const std::string io = readFile(base + "io");
    counters.writeCalls = fieldOf(io, "syscw:");
    counters.readCalls = fieldOf(io, "syscr:");
    return counters;
}

}  // namespace quorl::pty
