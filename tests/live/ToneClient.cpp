// lumo-test-tone: a JACK client for the live tests. Plays a sine on its output
// ports (out_1, ...) after an optional silence, says "ready" on stdout once
// active, and runs until SIGTERM or SIGINT. With HZ 0 it listens instead: an
// input port in_1, and a line "peak P" on stdout every 0.2 s with the largest
// magnitude it heard since the last line. With a WAV file (mono, at the
// server's rate) in place of HZ it plays the file once, from the period its
// out_1 is first connected in, and says "played" when it is through.
//   lumo-test-tone NAME HZ|FILE.wav [DELAY_SECONDS [CHANNELS]]
#include <jack/jack.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> gStop{false};
jack_port_t* gListen = nullptr;
// relaxed: one value handed to the printing thread, read and reset there.
std::atomic<float> gPeak{0};
std::vector<jack_port_t*> gPorts;
double gHz = 0, gRate = 48000, gPhase = 0;
long long gSilentFrames = 0;
std::vector<float> gFile;  // the file to play, when one is given
// relaxed: a position the printing thread only compares with the file's end.
std::atomic<size_t> gPlayed{0};

// [render thread] JACK's process thread
int process(jack_nframes_t frames, void*) {
    if (gListen) {
        const float* in = static_cast<const float*>(jack_port_get_buffer(gListen, frames));
        float peak = gPeak.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(in[i]));
        gPeak.store(peak, std::memory_order_relaxed);
        return 0;
    }
    float* out[2] = {};
    const size_t ports = gPorts.size();
    for (size_t c = 0; c < ports; ++c) out[c] = static_cast<float*>(jack_port_get_buffer(gPorts[c], frames));
    if (!gFile.empty()) {
        size_t at = gPlayed.load(std::memory_order_relaxed);
        const bool heard = at > 0 || jack_port_connected(gPorts[0]) > 0;
        for (jack_nframes_t i = 0; i < frames; ++i) out[0][i] = heard && at < gFile.size() ? gFile[at++] : 0.0f;
        gPlayed.store(at, std::memory_order_relaxed);
        return 0;
    }
    for (jack_nframes_t i = 0; i < frames; ++i) {
        float v = 0;
        if (gSilentFrames > 0) {
            --gSilentFrames;
        } else {
            v = float(0.5 * std::sin(gPhase));
            gPhase += 2 * M_PI * gHz / gRate;
            if (gPhase > 2 * M_PI) gPhase -= 2 * M_PI;
        }
        for (size_t c = 0; c < ports; ++c) out[c][i] = v;
    }
    return 0;
}

void onSignal(int) { gStop = true; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumo-test-tone NAME HZ [DELAY_SECONDS [CHANNELS]]\n");
        return 2;
    }
    const std::string source = argv[2];
    int fileRate = 0;
    if (source.size() > 4 && source.compare(source.size() - 4, 4, ".wav") == 0) {
        SF_INFO info{};
        SNDFILE* f = sf_open(source.c_str(), SFM_READ, &info);
        if (!f || info.channels != 1) {
            std::fprintf(stderr, "lumo-test-tone: %s: not a mono sound file\n", source.c_str());
            return 1;
        }
        gFile.resize(size_t(info.frames));
        sf_readf_float(f, gFile.data(), info.frames);
        sf_close(f);
        gHz = 1;  // plays
        fileRate = info.samplerate;
    } else {
        gHz = std::atof(argv[2]);
    }
    const double delay = argc > 3 ? std::atof(argv[3]) : 0;
    const int channels = argc > 4 && std::atoi(argv[4]) == 2 ? 2 : 1;
    jack_status_t status{};
    jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, &status);
    if (!client) {
        std::fprintf(stderr, "lumo-test-tone: no JACK server (status 0x%x)\n", unsigned(status));
        return 1;
    }
    gRate = jack_get_sample_rate(client);
    if (fileRate != 0 && fileRate != int(gRate)) {
        std::fprintf(stderr, "lumo-test-tone: the file is at %d Hz, the server at %.0f Hz\n", fileRate, gRate);
        return 1;
    }
    gSilentFrames = static_cast<long long>(delay * gRate);
    if (gHz == 0) gListen = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    for (int c = 0; c < channels && gHz != 0; ++c)
        gPorts.push_back(jack_port_register(client, ("out_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsOutput, 0));
    jack_set_process_callback(client, process, nullptr);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    if (jack_activate(client) != 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    bool played = false;
    for (int tick = 0; !gStop; ++tick) {
        ::usleep(20000);
        if (!played && !gFile.empty() && gPlayed.load(std::memory_order_relaxed) == gFile.size()) {
            std::printf("played\n");
            std::fflush(stdout);
            played = true;
        }
        if (gListen && tick % 10 == 9) {
            std::printf("peak %.3f\n", double(gPeak.exchange(0, std::memory_order_relaxed)));
            std::fflush(stdout);
        }
    }
    jack_deactivate(client);
    jack_client_close(client);
    return 0;
}
