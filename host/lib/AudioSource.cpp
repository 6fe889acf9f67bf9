/*
 * Serves audio from memory buffers through the same interface as a file, moving a position forward
 * by the frames copied.
 */
#include "AudioSource.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace lumo::host {

// The first plane sets the length; the others must not be shorter.
MemorySource::MemorySource(std::vector<std::vector<float>> planes, double sampleRate) : mPlanes(std::move(planes)) {
    mFormat.sampleRate = sampleRate;
    mFormat.channels = uint32_t(mPlanes.size());
    mFormat.frames = mPlanes.empty() ? 0 : int64_t(mPlanes[0].size());
    mFormat.sndfileFormat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

size_t MemorySource::read(float* const* planes, size_t frames) {
    size_t total = mPlanes.empty() ? 0 : mPlanes[0].size();
    // The inner min keeps the unsigned subtraction from wrapping.
    size_t n = std::min(frames, total - std::min(total, mPosition));
    for (size_t c = 0; c < mPlanes.size(); ++c)
        std::memcpy(planes[c], mPlanes[c].data() + mPosition, n * sizeof(float));
    mPosition += n;
    return n;
}

}  // namespace lumo::host
