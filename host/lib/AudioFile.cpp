/*
 * Decodes and encodes audio through libsndfile, converting between its interleaved frames and the
 * callers' planar float buffers. The reader decodes large blocks into one buffer and serves slices
 * from it, refilling when it runs out. The writer first settles on a container and sample format
 * that libsndfile accepts for the source's channels and rate, then encodes into the descriptor of
 * an OutputFile. commit has to follow the last write: it closes the encoder, which finishes the
 * file's contents, and only then commits the OutputFile.
 */
#include "AudioFile.h"

#include "Formatted.h"
#include "HostError.h"
#include "OutputFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::host {
namespace {

// A dot before the last slash belongs to a folder's name: "/a.b/take" gives "", while
// "/a.b/Take.WAV" gives "wav". A name ending in a dot also gives "", so it is handled like one
// without an extension.
std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a UTF-8 name may be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

struct ExtensionEntry {
    const char* ext;
    int major;
};
// The first name of each type is the one the messages give.
constexpr ExtensionEntry kOutputExtensions[] = {
    {"wav", SF_FORMAT_WAV},   {"wave", SF_FORMAT_WAV}, {"flac", SF_FORMAT_FLAC}, {"aiff", SF_FORMAT_AIFF},
    {"aif", SF_FORMAT_AIFF},  {"aifc", SF_FORMAT_AIFF}, {"caf", SF_FORMAT_CAF},  {"ogg", SF_FORMAT_OGG},
    {"oga", SF_FORMAT_OGG},   {"au", SF_FORMAT_AU},    {"snd", SF_FORMAT_AU},    {"w64", SF_FORMAT_W64},
    {"rf64", SF_FORMAT_RF64}, {"mp3", SF_FORMAT_MPEG},
};

// Expects lower case without the dot. 0 means no match; no entry in the table has that value.
int majorForExtension(const std::string& ext) {
    for (const ExtensionEntry& e : kOutputExtensions)
        if (ext == e.ext) return e.major;
    return 0;
}

HostError unknownExtension(const std::string& path, const std::string& ext) {
    return HostError(path + ": cannot write ." + ext + " files (" + outputExtensionsText() + ")");
}

// The check covers the combination, so a container and subtype that pass for two channels may fail
// for more channels or another rate.
bool formatWorks(int format, int channels, int rate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

// The output format: the container the name asks for, with the source's sample
// format when that container can hold it; a name without an extension keeps
// the source's format.
int chooseOutputFormat(const std::string& path, const AudioFormat& source) {
    int rate = int(source.sampleRate);
    int channels = int(source.channels);
    const std::string ext = lowerExtension(path);
    int major = majorForExtension(ext);
    // The subtype bits are the sample encoding; they are tried first below so that the source's
    // precision is kept where possible.
    int subtype = source.sndfileFormat & SF_FORMAT_SUBMASK;
    if (major == 0) {
        if (!ext.empty()) throw unknownExtension(path, ext);
        // A source format that can be read but not written falls through to WAV.
        if (formatWorks(source.sndfileFormat, channels, rate)) return source.sndfileFormat;
        major = SF_FORMAT_WAV;
    }
    // Tried in order, from the source's own encoding to the compressed ones that only some
    // containers take. A float source written to "x.flac" fails on both float entries and settles
    // on 24-bit PCM; "x.ogg" gets as far as Vorbis.
    const int fallbacks[] = {subtype, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS,
                             SF_FORMAT_MPEG_LAYER_III};
    for (int candidate : fallbacks)
        if (formatWorks(major | candidate, channels, rate)) return major | candidate;
    throw HostError(path + ": cannot write " + std::to_string(channels) + " channels at " +
                    std::to_string(rate) + " Hz in this file type");
}

// Whether samples reach the file as numbers that have no NaN.
bool holdsOnlyNumbers(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE;
}

std::string majorName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    // The query concerns the library's format table, not an open file, hence the null handle.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) return info.name;
    return "audio";
}

}  // namespace

std::string AudioFormat::describe() const {
    return formatted("%s, %.0f Hz, %u channel%s", majorName(sndfileFormat).c_str(), sampleRate, channels,
                     channels == 1 ? "" : "s");
}

AudioFileReader::AudioFileReader(const std::string& path) : mPath(path == "-" ? "standard input" : path) {
    SF_INFO info{};
    if (path == "-") {
        // Before opening: libsndfile closes the descriptor when it fails.
        struct stat st{};
        // Anything but a regular file counts as a pipe here. It affects only which message a
        // failed open gives, since some formats need to seek.
        const bool pipe = ::fstat(STDIN_FILENO, &st) == 0 && !S_ISREG(st.st_mode);
        // SF_FALSE leaves standard input open when sf_close runs.
        mFile = sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE);
        if (!mFile && pipe)
            throw HostError(mPath + ": this audio cannot be read from a pipe; give it by its file name (" +
                            sf_strerror(nullptr) + ")");
    } else {
        struct stat st{};
        // Asking the system first gives its own reason, such as a missing file or a denied
        // permission, instead of libsndfile's general one.
        if (::stat(path.c_str(), &st) != 0) throw HostError(path + ": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode)) throw HostError(path + ": is a folder, not an audio file");
        if (::access(path.c_str(), R_OK) != 0) throw HostError(path + ": " + std::strerror(errno));
        mFile = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (!mFile) throw HostError(mPath + ": not an audio file that can be read (" + sf_strerror(nullptr) + ")");
    if (info.channels <= 0 || info.samplerate <= 0) {
        // The destructor does not run when a constructor throws, so the handle has to be closed
        // here.
        sf_close(mFile);
        mFile = nullptr;
        throw HostError(mPath + ": the file names no channels or no sample rate");
    }
    mFormat.sampleRate = info.samplerate;
    mFormat.channels = uint32_t(info.channels);
    // A stream does not say how long it is.
    mFormat.frames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    mFormat.sndfileFormat = info.format;
}

AudioFileReader::~AudioFileReader() {
    if (mFile) sf_close(mFile);
}

// One request may span several decoded blocks, and one block may serve several requests. With
// 16384 frames per block and requests of 10000, the second call takes the 6384 left over, decodes
// again and takes 3616 more.
size_t AudioFileReader::read(float* const* planes, size_t frames) {
    const uint32_t channels = mFormat.channels;
    size_t done = 0;
    while (done < frames) {
        if (mNextFrame == mBufferedFrames) {
            mInterleaved.resize(kDecodeFrames * channels);
            sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), sf_count_t(kDecodeFrames));
            if (got < 0) got = 0;
            // Zero frames mean either the end or a failure, and sf_error tells them apart. Frames
            // decoded before a failure are still handed out.
            if (got == 0 && sf_error(mFile) != SF_ERR_NO_ERROR)
                throw HostError(mPath + ": read failed (" + sf_strerror(mFile) + ")");
            mBufferedFrames = size_t(got);
            mNextFrame = 0;
            // Both counters are now 0, so a further call asks libsndfile again rather than reusing
            // old samples.
            if (got == 0) break;
        }
        const size_t n = std::min(frames - done, mBufferedFrames - mNextFrame);
        const float* in = mInterleaved.data() + mNextFrame * channels;
        if (channels == 2) {
            // The common case, as a loop the compiler can keep in registers.
            float* left = planes[0] + done;
            float* right = planes[1] + done;
            for (size_t f = 0; f < n; ++f) {
                left[f] = in[2 * f];
                right[f] = in[2 * f + 1];
            }
        } else {
            // The source pointer runs straight through the interleaved samples, so the channel
            // loop has to be the inner one.
            for (size_t f = 0; f < n; ++f)
                for (uint32_t c = 0; c < channels; ++c) planes[c][done + f] = *in++;
        }
        done += n;
        mNextFrame += n;
    }
    return done;
}

// Lists an entry only if none before it has the same type: "wav" is given and "wave" is left out.
// The order of the table is therefore the order of the text.
std::string outputExtensionsText() {
    std::string text;
    for (const ExtensionEntry* e = std::begin(kOutputExtensions); e != std::end(kOutputExtensions); ++e)
        if (std::none_of(std::begin(kOutputExtensions), e, [&](const ExtensionEntry& o) { return o.major == e->major; }))
            text += (text.empty() ? "" : ", ") + std::string(e->ext);
    return text;
}

// Judges the name alone. Whether the type takes the channels and rate is settled in
// chooseOutputFormat, once the source is known.
void checkOutputFormat(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (!ext.empty() && majorForExtension(ext) == 0) throw unknownExtension(path, ext);
}

AudioFileWriter::AudioFileWriter(const std::string& path, const AudioFormat& source)
    : mPath(path), mChannels(source.channels) {
    SF_INFO info{};
    info.samplerate = int(source.sampleRate);
    info.channels = int(source.channels);
    // Chosen before the OutputFile exists, so an unsuitable name or format throws without creating
    // one.
    info.format = chooseOutputFormat(path, source);
    mReplaceNaN = holdsOnlyNumbers(info.format);
    mOutput = std::make_unique<OutputFile>(path);
    // SF_FALSE keeps sf_close from closing the descriptor, which was borrowed from mOutput.
    mFile = sf_open_fd(mOutput->descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!mFile) throw HostError(path + ": cannot write (" + sf_strerror(nullptr) + ")");
    // Integer formats: clip rather than wrap samples beyond full scale.
    sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// This body runs before the members are destroyed, so whatever sf_close still writes goes out
// while mOutput exists.
AudioFileWriter::~AudioFileWriter() {
    if (mFile) sf_close(mFile);
}

void AudioFileWriter::write(const float* const* planes, size_t frames) {
    mInterleaved.resize(frames * mChannels);
    float* out = mInterleaved.data();
    for (size_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < mChannels; ++c) *out++ = planes[c][f];
    if (mReplaceNaN)
        for (float& x : mInterleaved)
            if (std::isnan(x)) {
                x = 0;
                ++mReplacedNaN;
            }
    // A short count is a failure too, for example on a full disk.
    if (sf_writef_float(mFile, mInterleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
        throw HostError(mPath + ": write failed (" + sf_strerror(mFile) + ")");
}

void AudioFileWriter::commit() {
    sf_write_sync(mFile);
    // Closing writes out what is pending and frees the handle, even on an error. The handle is
    // cleared before the throw so that the destructor does not close it twice, and the message
    // comes from the code because the handle is gone.
    int err = sf_close(mFile);
    mFile = nullptr;
    if (err != 0) throw HostError(mPath + ": write failed while closing (" + sf_error_number(err) + ")");
    mOutput->commit();
    if (mReplacedNaN > 0)
        std::fprintf(stderr, "lumo-tuner: %s: %llu samples were not numbers (NaN); written as 0\n", mPath.c_str(),
                     static_cast<unsigned long long>(mReplacedNaN));
}

// The length is taken from the first plane, so the others must be at least as long. If anything
// throws, the writer is destroyed uncommitted.
void writeAudioFile(const std::string& path, const std::vector<std::vector<float>>& planes, double sampleRate,
                    int sndfileFormat) {
    AudioFormat format;
    format.sampleRate = sampleRate;
    format.channels = uint32_t(planes.size());
    format.sndfileFormat = sndfileFormat;
    AudioFileWriter writer(path, format);
    std::vector<const float*> pointers;
    for (const auto& p : planes) pointers.push_back(p.data());
    writer.write(pointers.data(), planes.empty() ? 0 : planes[0].size());
    writer.commit();
}

}  // namespace lumo::host
