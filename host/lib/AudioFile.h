#pragma once
// Audio files through libsndfile: a reader that hands out planar float slices,
// and a writer that only ever leaves a whole file (through OutputFile).
// [main thread] One thread per reader or writer; never the render thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace lumo::host {

struct AudioFormat {
    double sampleRate = 0;
    uint32_t channels = 0;
    int64_t frames = 0;  // may be unknown (-1) for streams
    int sndfileFormat = 0;  // libsndfile's major | subtype
    std::string describe() const;  // "WAV float, 44100 Hz, 2 channels"
};

class AudioFileReader {
public:
    // Throws HostError (exit 1) naming the file when it is missing, unreadable
    // or not in a format libsndfile reads.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    const AudioFormat& format() const { return mFormat; }
    // Reads `frames` frames into planes[c][0..n), fewer only at the end;
    // answers n (0 at the end). planes must hold `frames` floats per channel.
    size_t read(float* const* planes, size_t frames);

private:
    // libsndfile is asked for large pieces: a call (and a system call) per
    // host slice costs more than the decoding.
    static constexpr size_t kDecodeFrames = 16384;
    std::string mPath;
    sf_private_tag* mFile = nullptr;
    AudioFormat mFormat;
    std::vector<float> mInterleaved;  // decoded frames not yet handed out
    size_t mBufferedFrames = 0, mNextFrame = 0;
};

class OutputFile;

class AudioFileWriter {
public:
    // The format follows the file name's extension (outputExtensionsText()),
    // keeping the source's sample format where that container takes it;
    // without an extension the source's own format is used. Any other
    // extension is refused.
    AudioFileWriter(const std::string& path, const AudioFormat& source);
    ~AudioFileWriter();  // discards the new file unless committed
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Formats without NaN (integers, FLAC, Vorbis) get 0 in its place; commit
    // says how many once.
    void write(const float* const* planes, size_t frames);
    // Closes and puts the file in place. Throws HostError on failure.
    void commit();

private:
    std::string mPath;
    std::unique_ptr<OutputFile> mOutput;
    sf_private_tag* mFile = nullptr;
    uint32_t mChannels = 0;
    std::vector<float> mInterleaved;
    bool mReplaceNaN = false;
    uint64_t mReplacedNaN = 0;
};

// The extensions an output may have, one per type: "wav, flac, ...".
std::string outputExtensionsText();

// Refuses, before any work, a name whose extension names no type libsndfile
// writes. Throws HostError.
void checkOutputFormat(const std::string& path);

// Writes whole planar buffers to a file (used to make test and demo files).
void writeAudioFile(const std::string& path, const std::vector<std::vector<float>>& planes, double sampleRate,
                    int sndfileFormat);

}  // namespace lumo::host
