#include "AlsaDevice.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace livetest {

// The file plugin reads its infile as raw frames, header included: a WAV
// whose header is 44 bytes (no fact chunk) keeps the float samples aligned,
// and the header passes as 11 samples of noise at the start.
void writeFloatWav(const std::string& path, double rate, int channels, const std::vector<float>& frames) {
    const uint32_t dataBytes = uint32_t(frames.size()) * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate) * uint32_t(channels) * 4);
    u16(uint16_t(channels * 4));
    u16(32);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(frames.data()), std::streamsize(dataBytes));
}

void writeFloatWav(const std::string& path, double hz, double rate, int channels, double seconds) {
    const uint32_t frames = uint32_t(rate * seconds);
    std::vector<float> samples;
    samples.reserve(size_t(frames) * size_t(channels));
    for (uint32_t i = 0; i < frames; ++i)
        samples.insert(samples.end(), size_t(channels), float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate)));
    writeFloatWav(path, rate, channels, samples);
}

std::string writeAlsaConfig(const hosttest::TempFolder& folder, const std::string& wav, const std::string& device) {
    const std::string path = folder.file("asound.conf");
    hosttest::writeText(path, "pcm." + device + " {\n"
                              "    type file\n"
                              "    slave.pcm { type null }\n"
                              "    file \"/dev/null\"\n"
                              "    infile \"" + wav + "\"\n"
                              "    format \"raw\"\n"
                              "}\n");
    return "ALSA_CONFIG_PATH=" + path;
}

}  // namespace livetest
