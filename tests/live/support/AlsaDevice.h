#pragma once
// An ALSA capture device of the test's own: ALSA's file plugin reading a WAV
// file (its `infile`) in front of the null device, so no sound card is needed.
#include "TestFiles.h"

#include <string>
#include <vector>

namespace livetest {

// A float WAV whose samples the file plugin reads in step (a 44-byte header).
void writeFloatWav(const std::string& path, double hz, double rate, int channels, double seconds);
// The same with the samples given, channels interleaved.
void writeFloatWav(const std::string& path, double rate, int channels, const std::vector<float>& frames);
// An ALSA configuration in `folder` with one capture device, `device`
// ("tonefile", or "!default" to stand for ALSA's default), reading `wav`; the
// NAME=VALUE that points ALSA at it.
std::string writeAlsaConfig(const hosttest::TempFolder& folder, const std::string& wav,
                            const std::string& device = "tonefile");

}  // namespace livetest
