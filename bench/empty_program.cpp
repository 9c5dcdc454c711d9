// The baseline for peak memory: a C++ program that does nothing, linked as
// quorl-switches is, so the C++ runtime it loads is the same. The string
// keeps libstdc++ among the libraries loaded. With --wait it says "R" and
// waits for a line before it ends, so that its memory can be read while it
// runs.
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const std::string name(argc > 0 ? argv[0] : "");
    if (argc > 1 && std::string(argv[1]) == "--wait") {
        char byte = 'R';
        if (::write(STDOUT_FILENO, &byte, 1) != 1 || ::read(STDIN_FILENO, &byte, 1) != 1) return 1;
    }
    return name.empty() ? 1 : 0;
}
