/*
 * Turns a live stream into measured piano notes. The backend's thread mixes its channels to mono
 * into a lock-free ring; the main thread empties that ring on each poll into a held-note
 * measurement and reports through the caller's callbacks. Besides the ring, the main thread
 * watches a running total of lost samples and xruns, and starts the measurement anew when it
 * moves. When a run ends, or the stream is lost, the backend is stopped first, then the ring
 * drained, then the measurement finished, so the held note keeps its last samples.
 */
#include "PianoListening.h"

#include "AudioBackend.h"
#include "HostError.h"
#include "Interruption.h"
#include "SampleRing.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace lumo::live {
namespace {

// The main thread looks at the stream this often; the ring holds far more
// than a note's measurement keeps it away.
constexpr auto kPoll = std::chrono::milliseconds(20);
// At 48 kHz this asks for 384000 samples, which the ring rounds up to 524288, nearly 11 seconds.
constexpr double kRingSeconds = 8.0;
constexpr double kHeldEverySeconds = 0.1;

// The stream mixed to mono, handed to the main thread.
class MonoTap final : public AudioProcessor {
public:
    explicit MonoTap(const StreamShape& shape)
        : mChannels(shape.channels), mRing(std::size_t(kRingSeconds * shape.sampleRate)),
          mMono(std::max<uint32_t>(shape.frames, 256)) {}

    // [render thread] no lock, no allocation
    void process(const float* const* input, float* const* output, uint32_t frames) noexcept override {
        for (uint32_t c = 0; c < mChannels; ++c)
            if (output[c] != nullptr) std::fill(output[c], output[c] + frames, 0.0f);
        // The scratch buffer cannot grow on this thread, so a longer call goes through in pieces:
        // 600 frames with room for 256 become 256, 256 and 88.
        for (uint32_t done = 0; done < frames;) {
            const uint32_t n = std::min<uint32_t>(frames - done, uint32_t(mMono.size()));
            for (uint32_t i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (uint32_t c = 0; c < mChannels; ++c) sum += input[c][done + i];
                // The mean rather than the sum: two channels both at 1.0 give 1.0, not 2.0.
                mMono[i] = sum / float(mChannels);
            }
            mRing.write(mMono.data(), n);
            done += n;
        }
    }

    SampleRing& ring() { return mRing; }

private:
    const uint32_t mChannels;
    SampleRing mRing;
    std::vector<float> mMono;  // the audio thread's alone
};

class Listening {
public:
    Listening(const host::PianoMeasureOptions& measure, const PianoListenEvents& events, double rate)
        : mMeasure(measure), mEvents(events), mHeld(std::make_unique<host::HeldNotes>(rate, measure)) {}

    // Everything the ring holds, measured. A gap in the stream (the ring
    // full, or the backend's xruns: `gaps` counts both) would be measured as a
    // splice: the note held across it is heard anew.
    void drain(MonoTap& tap, uint64_t gaps) {
        // The count is a running total, so remembering the last one seen makes each increase
        // restart the measurement once.
        if (gaps != mGaps) {
            mGaps = gaps;
            // Asked before restart(), which discards the old measurement and its held note.
            const bool holding = mHeld->heldNote() != 0;
            restart(mHeld->sampleRate());
            if (holding && mEvents.notice)
                mEvents.notice("a gap in the stream (xrun or overrun); the note held now is heard anew");
        }
        for (;;) {
            const std::size_t n = tap.ring().read(mChunk.data(), mChunk.size());
            if (n == 0) break;
            report(mHeld->feed(mChunk.data(), n));
        }
    }

    // The deadline goes back to 0 with the measurement: one left over from the old clock could
    // keep showHeld() silent for as long as the old run had lasted.
    void restart(double rate) {
        mHeld = std::make_unique<host::HeldNotes>(rate, mMeasure);
        mNextHeld = 0.0;
    }
    void finish() { report(mHeld->finish()); }

    // Paced by the measurement's own seconds, not the wall clock: a report at 1.0 s puts the next
    // at 1.1 s or the first poll after it.
    void showHeld() {
        if (mEvents.held && mHeld->seconds() >= mNextHeld) {
            mNextHeld = mHeld->seconds() + kHeldEverySeconds;
            mEvents.held(mHeld->heldNote(), mHeld->heldSeconds());
        }
    }

private:
    void report(const std::vector<host::MeasuredNote>& notes) {
        if (mEvents.taken)
            for (const host::MeasuredNote& n : notes) mEvents.taken(n);
    }

    // Both are references to the caller's objects, which must outlive this one.
    const host::PianoMeasureOptions& mMeasure;
    const PianoListenEvents& mEvents;
    std::unique_ptr<host::HeldNotes> mHeld;
    std::vector<float> mChunk = std::vector<float>(8192);
    uint64_t mGaps = 0;
    double mNextHeld = 0.0;
};

}  // namespace

int listenForPianoNotes(const LiveOptions& options, const host::PianoMeasureOptions& measure,
                        const PianoListenEvents& events) {
    host::installInterruptionHandlers();
    std::unique_ptr<AudioBackend> backend = openBackend(options);
    StreamShape shape = backend->shape();
    MonoTap tap(shape);
    Listening listening(measure, events, shape.sampleRate);
    if (events.listening) events.listening(backend->name(), shape.sampleRate);
    backend->start(tap);

    // The default is infinity, which no clock duration can hold; the cap of 1e9 seconds is over 31
    // years.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(std::min(options.seconds, 1e9)));
    const auto gaps = [&] { return tap.ring().lost() + backend->xruns(); };
    std::string why;
    while (host::pendingInterruption() == 0 && std::chrono::steady_clock::now() < end) {
        listening.drain(tap, gaps());
        listening.showHeld();
        // The held note is taken before the throw, so losing the stream does not lose what was
        // already heard.
        if (backend->lost(&why)) {
            backend->stop();
            listening.drain(tap, gaps());
            listening.finish();
            throw host::HostError(why);
        }
        // A shape change that leaves the rate alone does not disturb the note in progress.
        if (backend->takeShapeChange() && backend->shape().sampleRate != shape.sampleRate) {
            // What the ring holds may be of either rate: heard anew from here.
            listening.drain(tap, gaps());
            listening.finish();
            shape = backend->shape();
            listening.restart(shape.sampleRate);
            if (events.notice)
                events.notice("the stream's rate is now " + std::to_string(int64_t(shape.sampleRate)) + " Hz");
        }
        std::this_thread::sleep_for(kPoll);
    }
    const int signal = host::acceptInterruption();
    backend->stop();
    listening.drain(tap, gaps());
    listening.finish();
    return signal;
}

}  // namespace lumo::live
