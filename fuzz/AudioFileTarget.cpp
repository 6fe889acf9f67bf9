// The host's audio-file input on arbitrary bytes, written to a temporary file
// as a user's file would be: either a clear refusal (HostError) or a format
// the rest of the host can work with, and reads that stay inside the planes.
#include "AudioFile.h"
#include "FuzzCheck.h"
#include "HostError.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One file per process, rewritten for every input.
const std::string& scratchPath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "lumo-fuzz-audio-XXXXXX").string();
        const int fd = ::mkstemp(p.data());
        FUZZ_CHECK(fd >= 0);
        ::close(fd);
        return p;
    }();
    return path;
}

struct RemoveAtExit {
    ~RemoveAtExit() { std::remove(scratchPath().c_str()); }
} removeAtExit;

constexpr size_t kSliceFrames = 512;
// A tiny file may claim hours of audio; reading stops here.
constexpr uint64_t kMostFramesRead = uint64_t(1) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        FILE* f = std::fopen(scratchPath().c_str(), "wb");
        FUZZ_CHECK(f);
        FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
        std::fclose(f);
    }
    try {
        lumo::host::AudioFileReader reader(scratchPath());
        const lumo::host::AudioFormat& format = reader.format();
        FUZZ_CHECK(format.channels >= 1);
        FUZZ_CHECK(std::isfinite(format.sampleRate) && format.sampleRate > 0);
        FUZZ_CHECK(!format.describe().empty());
        std::vector<std::vector<float>> planes(format.channels, std::vector<float>(kSliceFrames));
        std::vector<float*> pointers;
        for (auto& plane : planes) pointers.push_back(plane.data());
        uint64_t total = 0;
        while (total < kMostFramesRead) {
            const size_t got = reader.read(pointers.data(), kSliceFrames);
            FUZZ_CHECK(got <= kSliceFrames);
            if (got == 0) break;
            total += got;
        }
    } catch (const lumo::host::HostError& e) {
        FUZZ_CHECK(std::string(e.what()).find('\n') == std::string::npos);  // one line for people
    }
    return 0;
}
