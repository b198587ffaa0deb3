// Runs a fuzz target's entry point once on each given file (and on every file of each given
// directory), without libFuzzer: the normal and the sanitizer builds replay the seed corpora
// and the kept crash inputs as tests, with any compiler.
//
// Usage: NAME_fuzz_replay FILE_OR_DIR...   Exit status 0 when every input ran (a crash ends
// the process with the sanitizer's or the target's own report), 1 when an input cannot be
// read or no input was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool readWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& e : fs::directory_iterator(arg, ec)) {
                if (e.is_regular_file(ec)) {
                    files.push_back(e.path());
                }
            }
            std::sort(files.begin(), files.end());  // the same order on every machine
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::exists(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "%s: no such file or directory: %s\n", argv[0], argv[i]);
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 1;
    }

    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::uint8_t> data;
    for (const fs::path& path : inputs) {
        if (!readWhole(path, data)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 1;
        }
        // Reported before the run, so that the last line names the input of a crash.
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), data.size());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::fprintf(stderr, "%s: %zu inputs, no failure\n", argv[0], inputs.size());
    return 0;
}
