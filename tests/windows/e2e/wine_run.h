// What the tests in tmux under wine share: a command's output, a path as
// wine names it, and a Windows command line run under wine in the tests'
// own prefix.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace quorl::test {

inline std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) text += buffer.data();
    ::pclose(pipe);
    return text;
}

// wine shows the root of the file system as drive Z:.
inline std::string windowsPath(const std::string& path) {
    std::string out = "Z:";
    for (const char c : path) out += c == '/' ? '\\' : c;
    return out;
}

inline std::string underWine(const std::string& arguments) {
    return std::string(QUORL_WINE_RUN) + " " + QUORL_WINE_PREFIX + " " + arguments;
}

// console_probe with `arguments`, under wine: what it says of the console.
inline std::string probe(const std::string& arguments) {
    return output(underWine(std::string(QUORL_CONSOLE_PROBE) + " " + arguments) + " 2>&1");
}

// The program's process id as wine numbers it, from the file console_probe
// writes once the program has started; "0" if none comes within 5 s.
inline std::string startedProcessId(const std::string& pidFile) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(pidFile);
        std::string id;
        if (file >> id) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "0";
}

}  // namespace quorl::test
