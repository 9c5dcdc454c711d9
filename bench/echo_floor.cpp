// The floor that the pty benchmark holds quorl-switches against: the least a
// full-screen program can do on its terminal. It takes the terminal into raw
// mode as quorl-switches does, sends its first frame once it is ready (one
// byte, or `echo_floor N`: N bytes in one write, as many as the program's
// first frame), answers every read() with one byte, and on Ctrl+C (byte 3;
// raw mode makes it a plain byte) gives the modes back and exits.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kExitByte = '\x03';

bool send(const char* bytes, std::size_t size) {
    while (size > 0) {
        const auto n = ::write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sendByte(char byte) { return send(&byte, 1); }

}  // namespace

int main(int argc, char** argv) {
    const long firstBytes = argc > 1 ? std::atol(argv[1]) : 1;
    // Made before the terminal is taken, as the program has its screen ready.
    const std::string first(firstBytes > 0 ? static_cast<std::size_t>(firstBytes) : 1, 'R');

    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return 1;

    int status = 0;
    if (!send(first.data(), first.size())) status = 1;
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
