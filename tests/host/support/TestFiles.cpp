/*
 * Makes the files a test needs and reads results back: a scratch folder, synthesized audio through
 * libsndfile, plain text and raw bytes. The audio writers build their samples in memory and throw
 * if the file cannot be opened, while the readers return something empty instead. A TempFolder
 * owns its directory, so paths taken from it are good only while that object lives.
 */
#include "TestFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace hosttest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-host-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the real name is known
    // only after it returns.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    mPath = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::vector<std::string> TempFolder::list() const { return listFolder(mPath); }

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    // readdir gives names in no set order. A folder that cannot be opened yields an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

void writeSine(const std::string& path, double hz, double sampleRate, int channels, double seconds, int format) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = channels;
    info.format = format ? format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path);
    // A fraction of a frame is dropped: 0.3 s at 11025 Hz is 3307 frames, not 3307.5.
    size_t frames = size_t(seconds * sampleRate);
    std::vector<float> interleaved(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[i * size_t(channels) + size_t(c)] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / sampleRate));
    sf_writef_float(f, interleaved.data(), sf_count_t(frames));
    sf_close(f);
}

void writeMono(const std::string& path, double sampleRate, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path);
    sf_writef_float(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
}

void writeTone(const std::string& path, double sampleRate, double seconds, const ToneShape& hz,
               const ToneShape& amplitude) {
    std::vector<float> samples(size_t(seconds * sampleRate));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = double(i) / sampleRate;
        samples[i] = float(amplitude(t) * std::sin(phase));
        // Adding a step per sample keeps the wave continuous when hz(t) changes; 440 Hz at 48000
        // steps about 0.0576 rad. The fmod keeps the phase small, so long tones lose no precision.
        phase = std::fmod(phase + 2 * M_PI * hz(t) / sampleRate, 2 * M_PI);
    }
    writeMono(path, sampleRate, samples);
}

std::vector<std::vector<float>> readPlanes(const std::string& path, int* format, int* rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    // Returns before `format` and `rate` are set, so the caller's values stay as they were.
    if (!f) return {};
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, interleaved.data(), info.frames);
    sf_close(f);
    std::vector<std::vector<float>> planes(size_t(info.channels), std::vector<float>(size_t(info.frames)));
    // Sample i of channel c sits at i * channels + c: in stereo, frame 3 of the second channel is
    // element 7.
    for (size_t i = 0; i < size_t(info.frames); ++i)
        for (size_t c = 0; c < planes.size(); ++c) planes[c][i] = interleaved[i * planes.size() + c];
    if (format) *format = info.format;
    if (rate) *rate = info.samplerate;
    return planes;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool exists(const std::string& path) {
    struct stat st{};
    // stat follows links, so a folder counts as existing and a dangling link does not.
    return ::stat(path.c_str(), &st) == 0;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace hosttest
