/*
 * Captures sound through alsa-lib on a thread of its own and hands it, at most one period at a
 * time, to an AudioProcessor as separate float planes. The constructor opens the device, and
 * setUp() settles format, channel count, rate and period before sizing the buffers, so the capture
 * loop itself allocates nothing. start() launches the thread, which has the PCM and the buffers to
 * itself until stop() has joined it. News travels back through atomics: mXruns counts overruns,
 * and mLost publishes mLostReason for lost().
 */
#include "AlsaBackend.h"

#include "HostError.h"
#include "foundation/Clock.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <algorithm>

namespace lumo::live {
namespace {

// alsa-lib prints its own diagnostics for every failed call; ours is one line.
void quiet(const char*, int, const char*, int, const char*, ...) {}

// Only requests: the device may settle on other sizes, and setUp() reads the real period back. At
// 48000 Hz, 256 frames last about 5.3 ms, and four periods let the thread lag about 21 ms before
// an overrun.
constexpr snd_pcm_uframes_t kPeriodFrames = 256;
constexpr unsigned kPeriods = 4;
constexpr unsigned kPreferredRate = 48000;  // when the device takes any rate
constexpr int kWaitMilliseconds = 100;      // how often the capture thread looks at the stop flag

// Frees the parameter block on each way out of setUp(), which throws from many places. A failed
// allocation leaves p null, which setUp() tests.
struct HwParams {
    snd_pcm_hw_params_t* p = nullptr;
    HwParams() { snd_pcm_hw_params_malloc(&p); }
    ~HwParams() { snd_pcm_hw_params_free(p); }
};

std::string failure(const std::string& device, const char* what, int err) {
    return "ALSA device \"" + device + "\": " + what + " (" + snd_strerror(err) + ")";
}

}  // namespace

AlsaBackend::AlsaBackend(const AlsaOptions& options) : mDevice(options.device) {
    if (!liveChannelsAccepted(options.channels))
        throw host::HostError("ALSA capture takes " + liveChannelsText() + " channels, not " +
                              std::to_string(options.channels));
    snd_lib_error_set_handler(quiet);
    // With SND_PCM_NONBLOCK a busy device fails at once instead of holding up the open, and later
    // reads return -EAGAIN rather than block past the stop flag.
    int err = snd_pcm_open(&mPcm, mDevice.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        mPcm = nullptr;
        throw host::HostError(failure(mDevice, "cannot open it for capture", err));
    }
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here.
    try {
        setUp(options);
    } catch (...) {
        snd_pcm_close(mPcm);
        throw;
    }
}

void AlsaBackend::setUp(const AlsaOptions& options) {
    int err = 0;
    HwParams hw;
    if (!hw.p || (err = snd_pcm_hw_params_any(mPcm, hw.p)) < 0)
        throw host::HostError(failure(mDevice, "offers no capture set-up", err));
    if ((err = snd_pcm_hw_params_set_access(mPcm, hw.p, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        throw host::HostError(failure(mDevice, "cannot deliver interleaved frames", err));
    // In order of preference: the first format the device accepts wins, and mSample remembers it
    // for the buffer size below and the conversion in toPlanes().
    const std::pair<snd_pcm_format_t, Sample> formats[] = {
        {SND_PCM_FORMAT_FLOAT_LE, Sample::Float}, {SND_PCM_FORMAT_S32_LE, Sample::Int32},
        {SND_PCM_FORMAT_S16_LE, Sample::Int16}};
    bool formatSet = false;
    for (const auto& [format, sample] : formats)
        if (snd_pcm_hw_params_set_format(mPcm, hw.p, format) == 0) {
            mSample = sample;
            formatSet = true;
            break;
        }
    if (!formatSet) throw host::HostError(failure(mDevice, "offers no float, 32-bit or 16-bit samples", -EINVAL));
    unsigned channels = options.channels;
    if (snd_pcm_hw_params_set_channels(mPcm, hw.p, channels) < 0) {
        // The other of the two accepted counts: 3 - 1 = 2 and 3 - 2 = 1. This holds only while
        // live input is limited to one or two channels. The count in use goes into mShape, so
        // callers must read shape() and not their own request.
        channels = 3 - options.channels;
        if ((err = snd_pcm_hw_params_set_channels(mPcm, hw.p, channels)) < 0)
            throw host::HostError(failure(mDevice, "captures neither one nor two channels", err));
    }
    // The device's own rate: the one it has when it has only one, else the
    // usual rate of desktop audio.
    unsigned rateMin = 0, rateMax = 0;
    int dir = 0;
    snd_pcm_hw_params_get_rate_min(hw.p, &rateMin, &dir);
    snd_pcm_hw_params_get_rate_max(hw.p, &rateMax, &dir);
    // A device fixed at 44100 Hz keeps 44100; one that spans 8000 to 192000 Hz is asked for 48000.
    // The call below may still move to the nearest rate on offer.
    unsigned rate = rateMin == rateMax ? rateMin : kPreferredRate;
    if ((err = snd_pcm_hw_params_set_rate_near(mPcm, hw.p, &rate, nullptr)) < 0)
        throw host::HostError(failure(mDevice, "refuses every sample rate", err));
    snd_pcm_uframes_t period = kPeriodFrames;
    snd_pcm_hw_params_set_period_size_near(mPcm, hw.p, &period, nullptr);
    // Based on the period the device chose, not on the constant: a period of 441 frames asks for a
    // buffer of 1764.
    snd_pcm_uframes_t buffer = period * kPeriods;
    snd_pcm_hw_params_set_buffer_size_near(mPcm, hw.p, &buffer);
    if ((err = snd_pcm_hw_params(mPcm, hw.p)) < 0) throw host::HostError(failure(mDevice, "refuses the set-up", err));
    snd_pcm_hw_params_get_period_size(hw.p, &period, nullptr);
    snd_pcm_hw_params_get_rate(hw.p, &rate, nullptr);

    mShape = {double(rate), channels, uint32_t(period)};
    // For 256 stereo frames that makes 1024 bytes of 16-bit samples, or 2048 bytes of float or
    // 32-bit ones.
    const size_t bytes = mSample == Sample::Int16 ? 2 : 4;
    mInterleaved.assign(period * channels * bytes, 0);
    mPlanes.assign(channels, std::vector<float>(period));
    // These pointers stay valid only as long as no plane is resized, so the planes keep this size
    // for the backend's life.
    for (auto& plane : mPlanes) mInputs.push_back(plane.data());
    mOutputs.assign(channels, nullptr);
}

AlsaBackend::~AlsaBackend() {
    stop();
    if (mPcm) snd_pcm_close(mPcm);
}

void AlsaBackend::start(AudioProcessor& processor) {
    if (mThread.joinable()) return;
    mProcessor = &processor;
    // Capture has to be started explicitly: the thread waits before it reads, and a stream that is
    // merely prepared gathers no frames. Preparing also makes a restart possible after the drop in
    // stop().
    int err = snd_pcm_prepare(mPcm);
    if (err >= 0) err = snd_pcm_start(mPcm);
    if (err < 0) throw host::HostError(failure(mDevice, "cannot start capturing", err));
    mRunning.store(true, std::memory_order_release);
    mThread = std::thread([this] { capture(); });
}

void AlsaBackend::stop() noexcept {
    // A thread that ended by itself on a lost device is still joinable, so it is joined here as
    // well.
    if (!mThread.joinable()) return;
    mRunning.store(false, std::memory_order_release);
    // Can take about 100 ms, the longest single wait or pause in capture(), plus a process call
    // under way. The PCM is dropped only afterwards, when the thread no longer uses it.
    mThread.join();
    snd_pcm_drop(mPcm);
    mProcessor = nullptr;
}

bool AlsaBackend::lost(std::string* why) const {
    if (!mLost.load(std::memory_order_acquire)) return false;
    if (why) *why = "ALSA device \"" + mDevice + "\" stopped (" + mLostReason + ")";
    return true;
}

void AlsaBackend::toPlanes(uint32_t frames) noexcept {
    const uint32_t channels = mShape.channels;
    for (uint32_t c = 0; c < channels; ++c) {
        float* plane = mPlanes[c].data();
        switch (mSample) {
        case Sample::Float: {
            const float* in = reinterpret_cast<const float*>(mInterleaved.data());
            // Frames are interleaved, so in stereo the second channel's sample of frame 3 is in[3
            // * 2 + 1] = in[7].
            for (uint32_t i = 0; i < frames; ++i) plane[i] = in[i * channels + c];
            break;
        }
        case Sample::Int32: {
            const int32_t* in = reinterpret_cast<const int32_t*>(mInterleaved.data());
            // A float cannot hold all 32 bits; dividing in double keeps the value exact until the
            // single rounding to float. -2147483648 becomes -1.0 and 1073741824 becomes 0.5.
            for (uint32_t i = 0; i < frames; ++i) plane[i] = float(double(in[i * channels + c]) / 2147483648.0);
            break;
        }
        case Sample::Int16: {
            const int16_t* in = reinterpret_cast<const int16_t*>(mInterleaved.data());
            for (uint32_t i = 0; i < frames; ++i) plane[i] = float(in[i * channels + c]) / 32768.0f;
            break;
        }
        }
    }
}

// The capture thread: waits for a period, reads it, renders it. Overruns are
// counted and the stream restarted; anything else ends it as lost. A device
// without a clock of its own (a plugin reading a file) would deliver as fast
// as it is read, and the panel would drop nearly every block: frames are taken
// no faster than the rate says.
void AlsaBackend::capture() noexcept {
    const auto period = snd_pcm_uframes_t(mShape.frames);
    const double start = Clock::monotonic();
    uint64_t framesRead = 0;
    while (mRunning.load(std::memory_order_acquire)) {
        const double due = double(framesRead) / mShape.sampleRate;  // seconds after start
        const double elapsed = Clock::monotonic() - start;
        // One period of lead is allowed. At 48000 Hz, with 512 frames read after 2 ms, due is 10.7
        // ms, beyond 2 + 5.3 ms, so the thread sleeps 8.7 ms. The cap keeps each sleep short
        // enough to notice the stop flag.
        if (due > elapsed + double(period) / mShape.sampleRate) {
            const double ahead = std::min(due - elapsed, double(kWaitMilliseconds) / 1000);
            timespec pause{time_t(ahead), long((ahead - double(time_t(ahead))) * 1e9)};
            nanosleep(&pause, nullptr);
            continue;
        }
        int err = snd_pcm_wait(mPcm, kWaitMilliseconds);
        if (err == 0) continue;  // nothing yet: look at the stop flag again
        // A failed wait and a failed read share one path: either error code lands in got as a
        // negative number. A read brings at most one period, which is what the buffers hold.
        snd_pcm_sframes_t got = err < 0 ? err : snd_pcm_readi(mPcm, mInterleaved.data(), period);
        if (got == -EAGAIN) continue;
        if (got < 0) {
            if (got == -EPIPE) mXruns.fetch_add(1, std::memory_order_relaxed);
            // After an overrun, recovery leaves the stream prepared but not running, hence the
            // start that follows. Errors it cannot handle come back unchanged and end the thread.
            err = snd_pcm_recover(mPcm, int(got), 1);
            if (err >= 0 && got != -ESTRPIPE) err = snd_pcm_start(mPcm);
            if (err < 0) {
                // The array starts zeroed and its last byte is never written, so a long message is
                // cut but still terminated.
                std::strncpy(mLostReason, snd_strerror(err), sizeof mLostReason - 1);
                mLost.store(true, std::memory_order_release);
                return;
            }
            continue;
        }
        if (got == 0) continue;
        framesRead += uint64_t(got);
        toPlanes(uint32_t(got));
        mProcessor->process(mInputs.data(), mOutputs.data(), uint32_t(got));
    }
}

}  // namespace lumo::live
