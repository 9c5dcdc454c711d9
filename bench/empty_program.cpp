// The baseline for peak memory: a C++ program that does nothing, linked as
// quorl-switches is, so the C++ runtime it loads is the same. The string
// keeps libstdc++ among the libraries loaded.
#include <string>

int main(int argc, char** argv) {
    const std::string name(argc > 0 ? argv[0] : "");
    return name.empty() ? 1 : 0;
}
