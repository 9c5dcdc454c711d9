// Runs a fuzz target over saved inputs, so that builds without libFuzzer
// still check everything the fuzzer once found. Arguments are files or
// directories of files; finding no input at all is a failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <vector>

// Each argument becomes a list of files through inputsUnder, and main reads each file whole and
// passes its bytes to this function. Its return value is ignored, so a target can fail the replay
// only by ending the process itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputsUnder(const std::filesystem::path& path, std::error_code& error) {
    std::vector<std::filesystem::path> inputs;
    if (!std::filesystem::is_directory(path, error)) {
        // A path named directly is taken whatever its type, while the walk below keeps only
        // regular files.
        if (!error) inputs.push_back(path);
        return inputs;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    // Directory iteration order is unspecified; sorting keeps the replay order the same from run
    // to run.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " file-or-directory...\n";
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const auto inputs = inputsUnder(argv[i], error);
        if (error) {
            std::cerr << "cannot list " << argv[i] << ": " << error.message() << '\n';
            return 1;
        }
        for (const auto& input : inputs) {
            std::ifstream file(input, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            // The iterators read the stream's buffer and leave its state alone, so a failed open
            // shows here as failbit without eofbit. An empty file passes and is replayed with size
            // 0.
            if (!file.good() && !file.eof()) {
                std::cerr << "cannot read " << input << '\n';
                return 1;
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    // The count spans all arguments, so an empty directory is accepted beside one that holds
    // files.
    if (replayed == 0) {
        std::cerr << "no inputs to replay\n";
        return 1;
    }
    std::cout << "replayed " << replayed << " inputs\n";
    return 0;
}
