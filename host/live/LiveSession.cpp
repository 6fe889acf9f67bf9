#include "LiveSession.h"

#include "AlsaBackend.h"
#include "HostError.h"
#include "Interruption.h"
#include "JackBackend.h"
#include "JsonLines.h"
#include "LiveRenderer.h"
#include "OutputFile.h"
#include "PianoKeys.h"
#include "SavedState.h"
#include "TerminalReadout.h"
#include "TextOutput.h"
#include "TunerSession.h"
#include "appkit/ScreenWindow.h"
#include "PresetChooser.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

#include <memory>
#include <unistd.h>

namespace lumo::live {
namespace {

// How often the main thread looks at the stream's flags, and how often a lost
// stream is tried again.
constexpr double kWatchSeconds = 0.05;
constexpr double kReconnectSeconds = 0.5;

// The first SIGINT, SIGTERM or SIGHUP ends the run loop; the run finishes as at its end.
void stopMainLoop() { NSRunLoop::mainRunLoop()->stop(); }  // an atomic store and at most a write(2)

// A fragment, not a whole object: it starts with a comma so that printLine() can splice it in.
std::string streamJson(const AudioBackend& backend) {
    const StreamShape s = backend.shape();
    return ",\"audio\":" + host::jsonString(backend.name()) + ",\"sample_rate\":" +
           std::to_string(int64_t(s.sampleRate)) + ",\"channels\":" + std::to_string(s.channels) +
           ",\"frames\":" + std::to_string(s.frames);
}

void printLine(std::FILE* out, std::string line, const std::string& extra) {
    line.insert(line.size() - 1, extra);
    host::printTo(out, "%s\n", line.c_str());
    host::flushTo(out);
}

// The stream behind the session: watched from the main thread, reopened when
// lost and asked to.
class StreamWatch {
public:
    StreamWatch(const LiveOptions& options, std::unique_ptr<AudioBackend> backend, LiveRenderer& renderer)
        : mOptions(options), mBackend(std::move(backend)), mRenderer(renderer) {}
    // Ends the calls into the renderer, which is held by reference and must outlive this object.
    ~StreamWatch() { stop(); }

    AudioBackend* backend() const { return mBackend.get(); }
    const std::string& failure() const { return mFailure; }
    // A new backend counts from zero, so the counts of earlier ones are carried along: 3 before a
    // loss and 2 since give 5.
    uint64_t xruns() const { return mXrunsBefore + (mBackend ? mBackend->xruns() : 0); }

    void start() { mBackend->start(mRenderer); }
    void stop() noexcept {
        if (mBackend) mBackend->stop();
    }

    // [main thread] false: the session ends (failure() says why).
    bool look() {
        // No backend means the stream was lost and a reconnect is pending.
        if (!mBackend) return reopen();
        std::string why;
        if (mBackend->lost(&why)) {
            if (!mOptions.reconnect) {
                mFailure = why;
                return false;
            }
            std::fprintf(stderr, "lumo-tuner: %s; reconnecting\n", why.c_str());
            // Has to be read before the reset below destroys the counter.
            mXrunsBefore += mBackend->xruns();
            // Destroying the backend also stops it, so nothing calls the renderer while there is
            // no stream.
            mBackend.reset();
            mNextTry = Clock::now() + kReconnectSeconds;
            return true;
        }
        if (mBackend->takeShapeChange()) {
            const StreamShape shape = mBackend->shape();
            // The rate or size may have changed and changed back before this look. Comparing
            // avoids setting up the unit again, and the silent periods that brings, for nothing.
            if (!(shape == mRenderer.shape())) mRenderer.reshape(shape);
        }
        return true;
    }

private:
    // Returns true whether or not the attempt worked, so a stream that stays away does not end the
    // session.
    bool reopen() {
        if (Clock::now() < mNextTry) return true;
        // Set before the attempt, so a failed one is also followed by a pause: a try at 10.5 s
        // allows the next from 11.0 s.
        mNextTry = Clock::now() + kReconnectSeconds;
        try {
            // Runs the whole choice again: with no backend named, a session that lost JACK can
            // come back on ALSA.
            std::unique_ptr<AudioBackend> next = openBackend(mOptions);
            const StreamShape shape = next->shape();
            if (!(shape == mRenderer.shape())) mRenderer.reshape(shape);
            // The renderer already fits the new shape by now. The backend is kept only once it has
            // started; on a throw `next` closes it and mBackend stays empty for another try.
            next->start(mRenderer);
            mBackend = std::move(next);
            std::fprintf(stderr, "lumo-tuner: reconnected\n");
        } catch (const host::HostError&) {
            // Not back yet: the next look tries again.
        }
        return true;
    }

    const LiveOptions& mOptions;
    std::unique_ptr<AudioBackend> mBackend;
    LiveRenderer& mRenderer;
    std::string mFailure;
    uint64_t mXrunsBefore = 0;
    double mNextTry = 0;
};

// The panel's window: titled, with the component's icon.
std::unique_ptr<ScreenWindow> openWindow(host::TunerSession& session, int scale) {
    ScreenWindowOptions options;
    options.title = "Lumo Strobe Tuner";
    options.scale = scale;
    const std::string icon = session.unit().iconPath();
    if (!icon.empty()) options.icon = imageFromICNSFile(icon);
    std::string error;
    std::unique_ptr<ScreenWindow> window = ScreenWindow::open(session.panel().window(), options, &error);
    if (!window) throw host::HostError(error + " (give --no-window to run without one)");
    return window;
}

}  // namespace

std::unique_ptr<AudioBackend> openBackend(const LiveOptions& o) {
    const std::string audio = !o.audio.empty() ? o.audio : JackBackend::serverRunning() ? "jack" : "alsa";
    if (audio == "jack")
        return std::make_unique<JackBackend>(JackOptions{o.channels, o.monitor, o.connect, o.connectOut});
    if (audio == "alsa" && o.audio.empty()) {
        // Chosen because no JACK server answered: the message says both.
        try {
            return std::make_unique<AlsaBackend>(AlsaOptions{o.device, o.channels});
        } catch (const host::HostError& e) {
            throw host::HostError(std::string("no JACK server is running, and ") + e.what() +
                                  " (start one, or give --audio and --device)");
        }
    }
    if (audio == "alsa") return std::make_unique<AlsaBackend>(AlsaOptions{o.device, o.channels});
    throw host::usageError("--audio " + audio + ": not alsa or jack");
}

void runLive(const LiveOptions& options, std::FILE* out) {
    host::installInterruptionHandlers(stopMainLoop);
    // The state is saved at the end: a name it cannot go under is refused now.
    if (!options.saveStatePath.empty()) host::checkOutputPath(options.saveStatePath);
    Ref<NSDictionary> state;
    if (!options.statePath.empty()) state = host::readStateFile(options.statePath);
    std::unique_ptr<AudioBackend> backend = openBackend(options);
    const StreamShape shape = backend->shape();

    host::SessionConfig config;
    config.bundlePath = options.bundlePath;
    config.sampleRate = shape.sampleRate;
    config.channels = shape.channels;
    config.maximumFrames = shape.frames;
    config.state = state.get();
    config.stateFile = options.statePath;
    config.wallClock = true;
    host::TunerSession session(config);
    if (state) host::checkParameterRanges(options.statePath, session.unit());
    applyDisplay(session, options.display);
    applySettings(session, resolveSettings(options.settings, session.reader().read(0, true)));

    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    // The chooser outlives the window that holds its menu.
    Ref<PresetChooser> presets;
    std::unique_ptr<ScreenWindow> window;
    if (options.window) {
        window = openWindow(session, options.scale);
        presets = PresetChooser::make(session);
        window->setContextMenu(presets->menu());
        window->setCloseHandler([loop] { loop->stop(); });
        window->setKeyHandler([&session](const std::string& key) {
            const std::optional<host::PanelAction> action = host::pianoKeyAction(key, session.reader().read(0, false));
            if (!action) return false;
            ClassRegistry::sendAction(action->selector.c_str(), session.panel().panelView(),
                                      make<NSString>(action->value).get());
            return true;
        });
        window->attachToRunLoop(loop);
    }

    LiveRenderer renderer(session.unit(), shape);
    const std::string stream = streamJson(*backend);
    // A lost stream comes back on the backend the run started with, never on
    // the other one (JACK gone is no reason to take the microphone).
    LiveOptions reopening = options;
    reopening.audio = backend->name();
    StreamWatch watch(reopening, std::move(backend), renderer);

    const double start = Clock::now();
    if (options.json) printLine(out, host::panelJson("panel", session.reader().read(0, true)), stream);
    watch.start();

    int64_t seen = 0, dropped = 0;
    session.reader().readCounts(seen, dropped);
    // Without a window or JSON, a terminal shows a line of its own.
    const bool terminal = !options.json && !options.window && ::isatty(::fileno(out)) == 1;
    // A line that cannot be written ends the run, which then finishes as at its end.
    std::string outputLost;
    // After the display cycle's observer: the reading is of a drawn panel.
    const NSRunLoop::ObserverId observer = loop->addObserver([&] {
        if ((!options.json && !terminal) || !outputLost.empty()) return;
        int64_t blocks = 0, lost = 0;
        session.reader().readCounts(blocks, lost);
        if (blocks <= seen) return;
        seen = blocks;
        const host::PanelReading reading = session.reader().read(Clock::now() - start, options.json);
        if (terminal) {
            // Redrawn in place: back to the line's start, the line, the rest cleared.
            std::fprintf(out, "\r%s\x1b[K", terminalLine(reading).c_str());
            std::fflush(out);
            return;
        }
        try {
            printLine(out, host::panelJson("block", reading), ",\"xruns\":" + std::to_string(watch.xruns()));
        } catch (const host::HostError& e) {
            outputLost = e.what();
            loop->stop();
        }
    });
    std::string windowLost;
    const NSRunLoop::TimerId timer = loop->addTimer(start + kWatchSeconds, kWatchSeconds, [&] {
        if (!watch.look() || (window && window->lost(&windowLost))) loop->stop();
    }, {NSDefaultRunLoopMode});

    // A signal before this point stopped nothing yet; one after it stops the loop.
    host::stopIfInterrupted();
    loop->runUntilDate(start + options.seconds);
    if (terminal && seen > 0) std::fputc('\n', out);
    const int signal = host::acceptInterruption();
    watch.stop();
    loop->removeTimer(timer);
    loop->removeObserver(observer);

    if (!options.saveStatePath.empty()) host::saveStateFile(session.unit(), options.saveStatePath);
    // A write that a signal cut short failed because of it.
    if (!outputLost.empty() && !signal) throw host::HostError(outputLost);
    if (!watch.failure().empty()) throw host::HostError(watch.failure());
    if (!windowLost.empty()) throw host::HostError(windowLost);
    if (options.json && outputLost.empty()) {
        host::AnalysisSummary summary;
        const host::PanelReading last = session.reader().read(Clock::now() - start, false);
        summary.blocks = last.blocks;
        summary.dropped = last.dropped;
        summary.seconds = Clock::now() - start;
        printLine(out, host::summaryJson(summary),
                  ",\"xruns\":" + std::to_string(watch.xruns()) + ",\"frames\":" +
                      std::to_string(renderer.shape().frames));
    }
    if (signal) throw host::interruptionError(signal, options.saveStatePath.empty() ? "" : "the state is saved");
}

}  // namespace lumo::live
