/*
 * Runs as a JACK client whose process callback gathers the port buffers and passes them to an
 * AudioProcessor without copying samples. The constructor registers ports and callbacks while the
 * client is inactive; start() publishes the processor, activates the client and only then makes
 * connections. The remaining callbacks merely record what happened, for the main thread to poll.
 * stop() withdraws the processor and waits until no callback can still be using it.
 */
#include "JackBackend.h"

#include "HostError.h"

#include <cstring>
#include <thread>
#include <jack/jack.h>

namespace lumo::live {
namespace {

// libjack's own messages ("Cannot connect to server socket ...") would come
// before ours for every failed attempt; our one line says what matters.
void quiet(const char*) {}

// The handlers belong to the library, not to a client, so they can and must be set before the
// first attempt to open one.
void silenceLibrary() {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
}

// The status is a set of bits and several may be up at once; the first match decides. 0x11,
// general failure plus server failed, gives the first message, while 0x21 matches none and is
// printed as a number.
std::string openFailure(jack_status_t status) {
    if (status & JackServerFailed) return "no JACK server is running (start one, or use --audio alsa)";
    if (status & JackVersionError) return "the JACK server speaks another protocol version";
    if (status & JackShmFailure) return "cannot reach the JACK server's shared memory";
    return "cannot open a JACK client (status 0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", unsigned(status));
        return std::string(hex);
    }() + ")";
}

}  // namespace

bool JackBackend::serverRunning() {
    silenceLibrary();
    jack_status_t status{};
    // JackNoStartServer keeps the question from changing the answer: without it, opening a client
    // could launch a server.
    jack_client_t* probe = jack_client_open("lumo-tuner-probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

JackBackend::JackBackend(const JackOptions& options) : mOptions(options) {
    if (!liveChannelsAccepted(mOptions.channels))
        throw host::HostError("JACK input takes " + liveChannelsText() + " channels, not " +
                              std::to_string(mOptions.channels));
    silenceLibrary();
    jack_status_t status{};
    mClient = jack_client_open("lumo-tuner", JackNoStartServer, &status);
    if (!mClient) throw host::HostError(openFailure(status));
    try {
        registerPorts();
    } catch (...) {
        // No destructor follows a throwing constructor. Closing the client also gives up the ports
        // registered so far.
        jack_client_close(mClient);
        throw;
    }
}

void JackBackend::registerPorts() {
    for (uint32_t c = 0; c < mOptions.channels; ++c) {
        const std::string in = "in_" + std::to_string(c + 1);
        jack_port_t* port = jack_port_register(mClient, in.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!port) throw host::HostError("JACK refused the port " + in);
        mInputs.push_back(port);
        // Without monitoring mOutputs stays empty, which is how onProcess() knows to hand over
        // null planes.
        if (!mOptions.monitor) continue;
        const std::string out = "out_" + std::to_string(c + 1);
        port = jack_port_register(mClient, out.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!port) throw host::HostError("JACK refused the port " + out);
        mOutputs.push_back(port);
    }
    mInputPlanes = std::make_unique<const float*[]>(mOptions.channels);
    mOutputPlanes = std::make_unique<float*[]>(mOptions.channels);
    mFrames.store(jack_get_buffer_size(mClient), std::memory_order_relaxed);
    mRate.store(jack_get_sample_rate(mClient), std::memory_order_relaxed);
    // JACK wants its callbacks registered before activation, so this belongs in the constructor's
    // path and not after jack_activate().
    jack_set_process_callback(mClient, &onProcess, this);
    jack_set_buffer_size_callback(mClient, &onBufferSize, this);
    jack_set_sample_rate_callback(mClient, &onSampleRate, this);
    jack_set_xrun_callback(mClient, &onXrun, this);
    jack_on_info_shutdown(mClient, &onShutdown, this);
}

JackBackend::~JackBackend() {
    stop();
    if (mClient) jack_client_close(mClient);
}

StreamShape JackBackend::shape() const {
    // Rate and size are loaded separately, so a change may fall between them. The callback raises
    // mShapeChanged after storing its value, so the main thread is then told to look again.
    return {double(mRate.load(std::memory_order_relaxed)), mOptions.channels,
            mFrames.load(std::memory_order_relaxed)};
}

void JackBackend::start(AudioProcessor& processor) {
    if (mActive) return;
    // Published before activation, because the process callback may already run before
    // jack_activate() returns.
    mProcessor.store(&processor);
    if (jack_activate(mClient) != 0) {
        mProcessor.store(nullptr);
        throw host::HostError("the JACK server did not start the client");
    }
    // Set before connecting: if a connection below throws, the client is already active, and
    // stop() must still know to deactivate it.
    mActive = true;
    // The server may have given the client another name if "lumo-tuner" was taken, so port names
    // are built from the actual one.
    const std::string own = jack_get_client_name(mClient);
    // Each given port in turn to our port `own:prefix_k`, k cycling over the
    // channels; `option` names the ports' option in the messages.
    auto connectAll = [&](const std::vector<std::string>& ports, const char* prefix, bool ours, const char* option) {
        for (size_t i = 0; i < ports.size(); ++i) {
            const std::string& given = ports[i];
            // With two channels, three given ports go to in_1, in_2 and in_1 again.
            const std::string mine = own + ":" + prefix + std::to_string(i % mOptions.channels + 1);
            if (!jack_port_by_name(mClient, given.c_str()))
                throw host::HostError(std::string(option) + " " + given + ": no such JACK port (see jack_lsp)");
            // jack_connect() takes the source first: our output feeds a given port, while a given
            // port feeds our input.
            const std::string& from = ours ? mine : given;
            const std::string& to = ours ? given : mine;
            int r = jack_connect(mClient, from.c_str(), to.c_str());
            // EEXIST means the two ports are already connected, which is the wanted result.
            if (r != 0 && r != EEXIST)
                throw host::HostError(std::string(option) + " " + given + ": JACK refused to connect it");
        }
    };
    connectAll(mOptions.connect, "in_", false, "--connect");
    if (mOptions.monitor) connectAll(mOptions.connectOut, "out_", true, "--connect-out");
}

void JackBackend::stop() noexcept {
    if (!mActive) return;
    // A server that is gone cannot deactivate; its process thread is gone too.
    if (!mLost.load(std::memory_order_acquire)) jack_deactivate(mClient);
    mActive = false;
    // Clearing comes before the wait: a callback that begins later finds nullptr and does nothing,
    // so the loop below waits only for one that had already taken the pointer. After that the
    // caller may destroy the processor.
    mProcessor.store(nullptr);
    while (mInProcess.load()) std::this_thread::yield();
}

bool JackBackend::lost(std::string* why) const {
    if (!mLost.load(std::memory_order_acquire)) return false;
    if (why) {
        *why = "the JACK server stopped";
        // The reason stays empty when JACK gave none, and the brackets are then left out.
        if (mLostReason[0]) *why += std::string(" (") + mLostReason + ")";
    }
    return true;
}

int JackBackend::onProcess(jack_nframes_t frames, void* arg) noexcept {
    auto* self = static_cast<JackBackend*>(arg);
    // Raised before the processor is loaded. In the opposite order, stop() could find the flag
    // down while this callback already held the pointer.
    self->mInProcess.store(true);
    if (AudioProcessor* processor = self->mProcessor.load()) {
        const uint32_t channels = self->mOptions.channels;
        for (uint32_t c = 0; c < channels; ++c) {
            // Buffers are fetched anew in each callback, since JACK does not promise the same
            // address from one cycle to the next.
            self->mInputPlanes[c] = static_cast<const float*>(jack_port_get_buffer(self->mInputs[c], frames));
            self->mOutputPlanes[c] = self->mOutputs.empty()
                                         ? nullptr
                                         : static_cast<float*>(jack_port_get_buffer(self->mOutputs[c], frames));
        }
        processor->process(self->mInputPlanes.get(), self->mOutputPlanes.get(), frames);
    }
    self->mInProcess.store(false);
    return 0;
}

// JACK's notification thread.
int JackBackend::onBufferSize(jack_nframes_t frames, void* arg) noexcept {
    auto* self = static_cast<JackBackend*>(arg);
    // Only a real change raises the flag: a call that repeats the known size, say 256 after 256,
    // causes no needless re-initialization.
    if (self->mFrames.exchange(frames, std::memory_order_relaxed) != frames)
        self->mShapeChanged.store(true, std::memory_order_release);
    return 0;
}

int JackBackend::onSampleRate(jack_nframes_t rate, void* arg) noexcept {
    auto* self = static_cast<JackBackend*>(arg);
    if (self->mRate.exchange(rate, std::memory_order_relaxed) != rate)
        self->mShapeChanged.store(true, std::memory_order_release);
    return 0;
}

int JackBackend::onXrun(void* arg) noexcept {
    static_cast<JackBackend*>(arg)->mXruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackBackend::onShutdown(jack_status_t, const char* reason, void* arg) noexcept {
    auto* self = static_cast<JackBackend*>(arg);
    // Once mLost is up the main thread may be reading the reason, so a second call must not write
    // it again.
    if (self->mLost.load(std::memory_order_relaxed)) return;
    // Copying one byte less than the zeroed array holds keeps the text terminated.
    if (reason) std::strncpy(self->mLostReason, reason, sizeof self->mLostReason - 1);
    self->mLost.store(true, std::memory_order_release);
}

}  // namespace lumo::live
