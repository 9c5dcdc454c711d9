// Runs quorl-switches under fresh 80x25 pseudo-terminals and measures it as
// the user's terminal sees it: the start-up frame, the latency and bytes of
// keys, typeahead and pastes, the cost of idling, memory, and the exit by
// Esc and by a signal while the terminal takes no output. The same keys go
// to a raw echo floor in the same run, the two taking turns over several
// rounds, so that latency and start-up come with their ratio to the least a
// program on a pty can do. Prints a table; --json PATH writes the same
// figures as JSON.
//
// Usage: pty_bench [BINARY] [--json PATH] [--rounds N] [--quiet-us N]
//                  [--idle-ms N] [--floor PATH] [--floor-first-bytes N]
//                  [--empty PATH] [--term NAME]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "pty_figures.h"
#include "pty_measure.h"

namespace {

using namespace quorl::bench;

struct CommandLine {
    MeasureOptions measure;
    std::string jsonPath;
};

std::optional<CommandLine> parse(int argc, char** argv) {
    CommandLine line;
    line.measure.binary = QUORL_BINARY;
    line.measure.floor = QUORL_ECHO_FLOOR;
    line.measure.emptyProgram = QUORL_EMPTY_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--json" && hasValue) {
            line.jsonPath = argv[++i];
        } else if (argument == "--rounds" && hasValue) {
            line.measure.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--quiet-us" && hasValue) {
            line.measure.quiet = std::chrono::microseconds(std::max(100, std::atoi(argv[++i])));
        } else if (argument == "--idle-ms" && hasValue) {
            line.measure.idle = std::chrono::milliseconds(std::max(100, std::atoi(argv[++i])));
        } else if (argument == "--floor" && hasValue) {
            line.measure.floor = argv[++i];
        } else if (argument == "--floor-first-bytes" && hasValue) {
            line.measure.floorFirstBytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
        } else if (argument == "--term" && hasValue) {
            line.measure.term = argv[++i];
        } else if (argument == "--empty" && hasValue) {
            line.measure.emptyProgram = argv[++i];
        } else if (!argument.starts_with("--")) {
            line.measure.binary = argument;
        } else {
            std::fprintf(stderr, "usage: pty_bench [BINARY] [--json PATH] [--rounds N] [--quiet-us N] "
                                 "[--idle-ms N] [--floor PATH] [--floor-first-bytes N] [--empty PATH] [--term NAME]\n");
            return std::nullopt;
        }
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<CommandLine> line = parse(argc, argv);
    if (!line) return 2;
    const MeasureOptions& options = line->measure;
    for (const std::string& path : {options.binary, options.floor, options.emptyProgram}) {
        if (::access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "pty_bench: cannot run %s\n", path.c_str());
            return 2;
        }
    }
    try {
        const Measurements measurements = measure(options);
        const std::vector<Section> sections = figuresOf(options, measurements);
        printTable(options, sections);
        if (!line->jsonPath.empty()) {
            std::ofstream json(line->jsonPath);
            json << jsonOf(options, sections).text() << '\n';
            if (!json) {
                std::fprintf(stderr, "pty_bench: cannot write %s\n", line->jsonPath.c_str());
                return 1;
            }
            std::printf("\nJSON written to %s\n", line->jsonPath.c_str());
        }
        // A figure that could not be measured fails the run; a missed target
        // does not: it is a finding, reported above.
        return measurements.program.failures + measurements.floor.failures == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pty_bench: %s\n", error.what());
        return 1;
    }
}
