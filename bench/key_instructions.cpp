// The instructions a key costs quorl-switches, a figure that does not move
// with the machine: the program runs under callgrind as the child of a fresh
// 80x25 pty, once with no key and once with the pty benchmark's 200 typed
// keys, each run ending with Esc; the difference over the keys is the cost
// of one. Prints the two totals and the cost of a key; --json PATH writes
// them too, and --keep leaves callgrind's files for callgrind_annotate.
//
// Usage: key_instructions [BINARY] [--term NAME] [--valgrind PATH] [--json PATH] [--keep]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "json_object.h"
#include "pty_measure.h"
#include "pty_session.h"

namespace {

using namespace quorl;
using namespace std::chrono_literals;

struct CommandLine {
    std::string binary = QUORL_BINARY;
    std::string term = "xterm-256color";
    std::string valgrind = "/usr/bin/valgrind";  // run by its path
    std::string jsonPath;
    bool keep = false;  // leave callgrind's files for callgrind_annotate
};

// The instructions a run under callgrind executed, from its "totals:" (or
// "summary:") line; nothing when the file has none.
std::optional<long long> totalInstructions(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::optional<long long> total;
    while (std::getline(in, line)) {
        for (const std::string_view label : {"totals:", "summary:"}) {
            if (line.starts_with(label)) total = std::atoll(line.c_str() + label.size());
        }
    }
    return total;
}

// One run of the program under callgrind: the first frame, `keys` typed a
// key at a time, each answer read before the next key, then Esc.
long long instructions(const CommandLine& line, const std::vector<bench::ScriptKey>& keys) {
    char name[] = "/tmp/quorl-callgrind-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0) throw std::runtime_error("cannot make a file for callgrind's output");
    ::close(file);
    const std::string out = name;

    pty::SpawnOptions options;
    options.argv = {line.valgrind, "--tool=callgrind", "--callgrind-out-file=" + out, line.binary};
    const char* searchPath = std::getenv("PATH");
    options.environment = {std::string("PATH=") + (searchPath != nullptr ? searchPath : "/usr/bin:/bin"),
                           "TERM=" + line.term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    {
        pty::PtySession session(options);
        // Under callgrind the start takes a second or more.
        const bool started =
            session.readUntil([&session] { return session.output().find("Node Address") != std::string::npos; }, 60s);
        if (!started) throw std::runtime_error("no first frame under callgrind");
        static_cast<void>(session.collect(1s, 200ms));
        for (const bench::ScriptKey& key : keys) {
            session.send(key.bytes);
            if (session.collect(10s, 20ms).reads == 0)
                throw std::runtime_error(std::string("no answer to ") + key.name);
        }
        session.send("\x1b");
        if (!session.waitForEnd(60s)) throw std::runtime_error("no end after Esc");
    }
    const std::optional<long long> total = totalInstructions(out);
    if (line.keep) {
        std::printf("callgrind's output, %zu keys: %s\n", keys.size(), out.c_str());
    } else {
        ::unlink(out.c_str());
    }
    if (!total) throw std::runtime_error("callgrind wrote no total");
    return *total;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--term" && hasValue) {
            line.term = argv[++i];
        } else if (argument == "--valgrind" && hasValue) {
            line.valgrind = argv[++i];
        } else if (argument == "--json" && hasValue) {
            line.jsonPath = argv[++i];
        } else if (argument == "--keep") {
            line.keep = true;
        } else if (!argument.starts_with("--")) {
            line.binary = argument;
        } else {
            std::fprintf(stderr,
                         "usage: key_instructions [BINARY] [--term NAME] [--valgrind PATH] [--json PATH] [--keep]\n");
            return 2;
        }
    }
    try {
        const std::vector<bench::ScriptKey> keys = bench::latencyScript();
        const long long none = instructions(line, {});
        const long long typed = instructions(line, keys);
        const double perKey = static_cast<double>(typed - none) / static_cast<double>(keys.size());
        std::printf("instructions under callgrind, TERM=%s, 80x25\n", line.term.c_str());
        std::printf("  start-up and exit, no key     %14lld\n", none);
        std::printf("  the same with %3zu keys        %14lld\n", keys.size(), typed);
        std::printf("  instructions per key          %14.0f\n", perKey);
        if (!line.jsonPath.empty()) {
            bench::JsonObject json;
            json.string("term", line.term)
                .integer("keys", static_cast<long long>(keys.size()))
                .integer("start_and_exit_instructions", none)
                .integer("with_keys_instructions", typed)
                .number("instructions_per_key", perKey);
            std::ofstream file(line.jsonPath);
            file << json.text() << '\n';
            if (!file) {
                std::fprintf(stderr, "key_instructions: cannot write %s\n", line.jsonPath.c_str());
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "key_instructions: %s\n", error.what());
        return 1;
    }
}
