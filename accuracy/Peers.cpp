/*
 * Adapts three kinds of pitch detector to one function signature: library code called directly,
 * LV2 plug-ins run in a lilv host, and the aubiopitch command reading a WAV file. Small wrappers
 * bind a plug-in or a method name to the shared lv2 and aubio functions, and detectors() lists the
 * resulting function pointers. Detector objects, hosts and processes are created anew in each
 * call, so a note's result does not build on the note before it.
 */
#include "Peers.h"

#include "LilvRunner.h"
#include "core/DetectionWindow.h"
#include "core/PitchDetector.h"
#include "core/PrecisePitch.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace lumo::accuracy {
namespace {

// Rounds down, so a last partial block gets no estimate: 10000 samples in blocks of 4096 make 2.
// The block length must not be 0.
size_t blockCount(const Note& n, uint32_t block) { return n.audio.size() / block; }

// Hands detectPitch one block at a time with no earlier audio, and turns a pitch outside the
// detection window into 0.
std::vector<double> classic(const Note& n, uint32_t block, const std::string&) {
    std::vector<double> out;
    for (size_t b = 0; b < blockCount(n, block); ++b) {
        const float hz = lumo::core::detectPitch(n.audio.data() + b * block, block, float(n.rate));
        out.push_back(lumo::core::isInDetectionWindow(hz) ? hz : 0.0);
    }
    return out;
}

// One detector object lives through the whole note and takes the blocks in order, unlike classic,
// which passes each block by itself. Its results go out unfiltered.
std::vector<double> precise(const Note& n, uint32_t block, const std::string&) {
    lumo::core::PrecisePitchDetector d(n.rate);
    std::vector<double> out;
    for (size_t b = 0; b < blockCount(n, block); ++b) out.push_back(d.process(n.audio.data() + b * block, block));
    return out;
}

// An LV2 tuner in the lilv host, fed in 256-frame runs; its frequency output
// read at each block's end.
std::vector<double> lv2(const Note& n, uint32_t block, const char* uri, const char* output) {
    constexpr uint32_t kRun = 256;
    lumo::lv2::LilvRunner host(uri, n.rate, kRun);
    const auto inputs = host.audioInputs();
    if (inputs.empty()) throw std::runtime_error(std::string(uri) + " has no audio input");
    const uint32_t out = host.port(output);
    host.activate();
    std::vector<double> result;
    // Frame count at which the next reading is due.
    size_t next = block;
    // Frames after the last full run are never fed, so the result can be shorter than blockCount;
    // callers must go by its size.
    for (size_t at = 0; at + kRun <= n.audio.size() && result.size() < blockCount(n, block); at += kRun) {
        // The mono note goes to each audio input, so a plug-in with several hears the same signal
        // on all of them.
        for (uint32_t in : inputs) std::copy(n.audio.begin() + long(at), n.audio.begin() + long(at + kRun), host.audio(in));
        host.run(kRun);
        // Reads after the first run that reaches the block's end. With blocks of 1000 frames the
        // readings fall after frames 1024 and 2048. The loop, rather than a single test, serves
        // blocks shorter than a run, where several readings come due at once.
        while (at + kRun >= next && result.size() < blockCount(n, block)) {
            const double hz = host.control(out);
            result.push_back(std::isfinite(hz) && hz > 0 ? hz : 0.0);
            next += block;
        }
    }
    host.deactivate();
    return result;
}

std::vector<double> tuna(const Note& n, uint32_t block, const std::string&) {
    return lv2(n, block, "http://gareus.org/oss/lv2/tuna#one", "freq_out");
}
std::vector<double> gxtuner(const Note& n, uint32_t block, const std::string&) {
    return lv2(n, block, "http://guitarix.sourceforge.net/plugins/gxtuner#tuner", "FREQ");
}

// aubiopitch on the note written as a file: its frame nearest each block's
// centre (aubio stamps frames by their start; its window is 2048 frames).
std::vector<double> aubio(const Note& n, uint32_t block, const std::string& folder, const char* method) {
    // The name is fixed, so each call overwrites the last file, and two calls must not share a
    // folder at the same time.
    const std::string wav = folder + "/aubio-input.wav";
    SF_INFO info{};
    info.samplerate = int(n.rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + wav);
    sf_writef_float(f, n.audio.data(), sf_count_t(n.audio.size()));
    sf_close(f);
    const std::string command = std::string("aubiopitch -i '") + wav + "' -p " + method + " -u Hz -B 2048 -H 256 -r " +
                                std::to_string(int(n.rate)) + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run aubiopitch");
    std::vector<std::pair<double, double>> frames;
    double t, hz;
    while (std::fscanf(p, "%lf %lf", &t, &hz) == 2) frames.push_back({t, hz});
    if (pclose(p) != 0 || frames.empty()) throw std::runtime_error("aubiopitch gave nothing for " + n.label);
    std::vector<double> out;
    // Carried from block to block: the centres only increase, so the search never needs to go
    // back. A tie moves on to the later frame, and blocks past the last frame keep using it.
    size_t k = 0;
    for (size_t b = 0; b < blockCount(n, block); ++b) {
        // Half the 2048-frame window is taken off because a frame's stamp is its start. For block
        // 0 of 4096 frames the centre is frame 2048, so the stamp wanted is that of frame 1024.
        const double centre = (double(b) + 0.5) * block / n.rate - 1024.0 / n.rate;
        while (k + 1 < frames.size() && std::abs(frames[k + 1].first - centre) <= std::abs(frames[k].first - centre)) ++k;
        const double v = frames[k].second;
        out.push_back(v >= lumo::core::kDetectionWindowLowHz && v <= lumo::core::kDetectionWindowHighHz ? v : 0.0);
    }
    return out;
}

std::vector<double> aubioYin(const Note& n, uint32_t b, const std::string& folder) { return aubio(n, b, folder, "yin"); }
std::vector<double> aubioYinFft(const Note& n, uint32_t b, const std::string& folder) {
    return aubio(n, b, folder, "yinfft");
}

}  // namespace

// Built once, on the first call. The order is the row order of the tables, and the names are the
// keys scores are stored under; the goal check looks up "precise" by that exact name.
const std::vector<Detector>& detectors() {
    static const std::vector<Detector> list = {
        {"classic", classic},       {"precise", precise}, {"aubio yin", aubioYin},
        {"aubio yinfft", aubioYinFft}, {"x42 tuna", tuna},   {"gx tuner", gxtuner},
    };
    return list;
}

}  // namespace lumo::accuracy
