#pragma once
// Where analysed audio comes from: a file, or buffers made in memory.
// [main thread] Read between render calls.
#include "AudioFile.h"

#include <vector>

namespace lumo::host {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual const AudioFormat& format() const = 0;
    // Up to `frames` frames into planes[c]; 0 at the end.
    virtual size_t read(float* const* planes, size_t frames) = 0;
};

class FileSource : public AudioSource {
public:
    explicit FileSource(const std::string& path) : mReader(path) {}
    const AudioFormat& format() const override { return mReader.format(); }
    size_t read(float* const* planes, size_t frames) override { return mReader.read(planes, frames); }

private:
    AudioFileReader mReader;
};

class MemorySource : public AudioSource {
public:
    MemorySource(std::vector<std::vector<float>> planes, double sampleRate);
    const AudioFormat& format() const override { return mFormat; }
    size_t read(float* const* planes, size_t frames) override;
    void rewind() { mPosition = 0; }

private:
    std::vector<std::vector<float>> mPlanes;
    AudioFormat mFormat;
    size_t mPosition = 0;
};

}  // namespace lumo::host
