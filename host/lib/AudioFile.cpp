#include "AudioFile.h"

#include "Formatted.h"
#include "HostError.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::host {
namespace {

std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

int majorForExtension(const std::string& ext) {
    struct Entry { const char* ext; int major; };
    static const Entry table[] = {
        {"wav", SF_FORMAT_WAV}, {"wave", SF_FORMAT_WAV}, {"flac", SF_FORMAT_FLAC}, {"aif", SF_FORMAT_AIFF},
        {"aiff", SF_FORMAT_AIFF}, {"aifc", SF_FORMAT_AIFF}, {"caf", SF_FORMAT_CAF}, {"ogg", SF_FORMAT_OGG},
        {"oga", SF_FORMAT_OGG}, {"au", SF_FORMAT_AU}, {"snd", SF_FORMAT_AU}, {"w64", SF_FORMAT_W64},
        {"rf64", SF_FORMAT_RF64},
    };
    for (const Entry& e : table)
        if (ext == e.ext) return e.major;
    return 0;
}

bool formatWorks(int format, int channels, int rate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

// The output format: the container the name asks for, with the source's sample
// format when that container can hold it.
int chooseOutputFormat(const std::string& path, const AudioFormat& source) {
    int rate = int(source.sampleRate);
    int channels = int(source.channels);
    int major = majorForExtension(lowerExtension(path));
    int subtype = source.sndfileFormat & SF_FORMAT_SUBMASK;
    if (major == 0) {
        if (formatWorks(source.sndfileFormat, channels, rate)) return source.sndfileFormat;
        major = SF_FORMAT_WAV;
    }
    const int fallbacks[] = {subtype, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS};
    for (int candidate : fallbacks)
        if (formatWorks(major | candidate, channels, rate)) return major | candidate;
    throw HostError(path + ": cannot write " + std::to_string(channels) + " channels at " +
                    std::to_string(rate) + " Hz in this file type");
}

std::string majorName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) return info.name;
    return "audio";
}

}  // namespace

std::string AudioFormat::describe() const {
    return formatted("%s, %.0f Hz, %u channel%s", majorName(sndfileFormat).c_str(), sampleRate, channels,
                     channels == 1 ? "" : "s");
}

AudioFileReader::AudioFileReader(const std::string& path) : mPath(path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        throw HostError(path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw HostError(path + ": is a folder, not an audio file");
    if (::access(path.c_str(), R_OK) != 0) throw HostError(path + ": " + std::strerror(errno));
    SF_INFO info{};
    mFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!mFile) throw HostError(path + ": not an audio file that can be read (" + sf_strerror(nullptr) + ")");
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(mFile);
        mFile = nullptr;
        throw HostError(path + ": the file names no channels or no sample rate");
    }
    mFormat.sampleRate = info.samplerate;
    mFormat.channels = uint32_t(info.channels);
    mFormat.frames = info.frames;
    mFormat.sndfileFormat = info.format;
}

AudioFileReader::~AudioFileReader() {
    if (mFile) sf_close(mFile);
}

size_t AudioFileReader::read(float* const* planes, size_t frames) {
    const uint32_t channels = mFormat.channels;
    mInterleaved.resize(frames * channels);
    sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), sf_count_t(frames));
    if (got < 0) got = 0;
    if (got == 0 && sf_error(mFile) != SF_ERR_NO_ERROR)
        throw HostError(mPath + ": read failed (" + sf_strerror(mFile) + ")");
    const float* in = mInterleaved.data();
    for (sf_count_t f = 0; f < got; ++f)
        for (uint32_t c = 0; c < channels; ++c) planes[c][f] = *in++;
    return size_t(got);
}

AudioFileWriter::AudioFileWriter(const std::string& path, const AudioFormat& source)
    : mPath(path), mChannels(source.channels) {
    SF_INFO info{};
    info.samplerate = int(source.sampleRate);
    info.channels = int(source.channels);
    info.format = chooseOutputFormat(path, source);
    mTempPath = path + ".partial-XXXXXX";
    int fd = ::mkstemp(mTempPath.data());
    if (fd < 0) throw HostError(path + ": cannot create (" + std::strerror(errno) + ")");
    ::fchmod(fd, 0644);
    mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!mFile) {
        ::close(fd);
        ::unlink(mTempPath.c_str());
        throw HostError(path + ": cannot write (" + sf_strerror(nullptr) + ")");
    }
    // Integer formats: clip rather than wrap samples beyond full scale.
    sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter() {
    if (!mCommitted) discard();
}

void AudioFileWriter::discard() {
    if (mFile) sf_close(mFile);
    mFile = nullptr;
    if (!mTempPath.empty()) ::unlink(mTempPath.c_str());
    mTempPath.clear();
}

void AudioFileWriter::write(const float* const* planes, size_t frames) {
    mInterleaved.resize(frames * mChannels);
    float* out = mInterleaved.data();
    for (size_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < mChannels; ++c) *out++ = planes[c][f];
    if (sf_writef_float(mFile, mInterleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
        throw HostError(mPath + ": write failed (" + sf_strerror(mFile) + ")");
}

void AudioFileWriter::commit() {
    sf_write_sync(mFile);
    int err = sf_close(mFile);
    mFile = nullptr;
    if (err != 0) {
        discard();
        throw HostError(mPath + ": write failed while closing");
    }
    if (::rename(mTempPath.c_str(), mPath.c_str()) != 0) {
        int e = errno;
        discard();
        throw HostError(mPath + ": cannot put the file in place (" + std::strerror(e) + ")");
    }
    mCommitted = true;
}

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
