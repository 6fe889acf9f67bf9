// Replays one fuzz target's seed corpus and saved crash inputs under the normal
// build, so a fixed finding stays fixed in every `make test` pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsUnder(const std::string& dir) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replayAll(const std::string& dir) {
    for (const fs::path& file : inputsUnder(dir)) {
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> bytes = contents(file);
        // An empty vector's data() may be null; the fuzzer always passes a real pointer.
        const uint8_t none = 0;
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size()));
    }
}

TEST(FuzzReplay, SeedCorpusRunsClean) {
    ASSERT_FALSE(inputsUnder(LUMO_FUZZ_CORPUS_DIR).empty()) << "no seeds in " << LUMO_FUZZ_CORPUS_DIR;
    replayAll(LUMO_FUZZ_CORPUS_DIR);
}

TEST(FuzzReplay, SavedCrashInputsRunClean) { replayAll(LUMO_FUZZ_REGRESSION_DIR); }

}  // namespace
