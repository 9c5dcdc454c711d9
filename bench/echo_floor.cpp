// The floor that the pty benchmark holds quorl-switches against: the least a
// full-screen program can do on its terminal. It takes the terminal into raw
// mode as quorl-switches does, sends one byte once it is ready, answers every
// read() with one byte, and on Ctrl+C (byte 3; raw mode makes it a plain
// byte) gives the modes back and exits.
#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kExitByte = '\x03';

bool sendByte(char byte) {
    for (;;) {
        const auto n = ::write(STDOUT_FILENO, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

int main() {
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return 1;

    int status = 0;
    if (!sendByte('R')) status = 1;
    char buffer[4096];
    while (status == 0) {
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            status = 1;
        } else if (std::memchr(buffer, kExitByte, static_cast<std::size_t>(n)) != nullptr) {
            break;
        } else if (!sendByte('.')) {
            status = 1;
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return status;
}
