#pragma once
// A small LV2 host on lilv, for the tests and the benchmark: loads one plug-in
// by URI, gives it a URID map and the block-length options, connects every
// port (controls to values it holds, audio to buffers the caller may replace,
// atom ports to sequences: inputs the caller may fill, outputs of at least
// the port's rsz:minimumSize) and runs it.
// [main thread] for everything but run(), which is the render side.
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumo::lv2 {

// How the host offers the worker extension: not at all; running each job
// inside schedule_work (as hosts may when not in real time) with its response
// delivered right after the run; or on a thread of its own that polls, so the
// render side makes no system call. Two broken hosts besides: one that takes
// every job and never runs it, one that refuses every job.
enum class Worker { None, Inline, Thread, Lost, Refusing };

// How a test names the host's offer: "no_worker", "worker" (run inline in the
// host's cycle), "thread_worker".
inline const char* workerName(Worker w) {
    return w == Worker::None ? "no_worker" : w == Worker::Inline ? "worker" : "thread_worker";
}

class LilvRunner {
public:
    // `bundleDir` (absolute) loads that bundle only; empty loads LV2_PATH.
    // Throws std::runtime_error when the plug-in cannot be found or instantiated.
    LilvRunner(const std::string& pluginUri, double sampleRateHz, uint32_t maxFrames,
               const std::string& bundleDir = "", Worker worker = Worker::Inline);
    ~LilvRunner();
    LilvRunner(const LilvRunner&) = delete;
    LilvRunner& operator=(const LilvRunner&) = delete;

    // The index of the port with this symbol; throws when there is none.
    uint32_t port(const std::string& symbol) const;
    std::vector<uint32_t> audioInputs() const;
    std::vector<uint32_t> audioOutputs() const;

    float& control(uint32_t port);
    // The minimum and maximum a control port declares.
    std::pair<float, float> range(const std::string& symbol) const;
    float& control(const std::string& symbol) { return control(port(symbol)); }
    // The buffer an audio port is connected to (maxFrames floats unless replaced).
    float* audio(uint32_t port);
    // Connects an audio port to the caller's buffer (in-place runs).
    void connectAudio(uint32_t port, float* data);

    // The host's URID map, as the plug-in has it.
    const LV2_URID_Map& uridMap() const;
    LV2_URID map(const char* uri) const;
    // Appends `atom` (header and body) to an atom input port's sequence for
    // the next run, at frame 0. Throws when it does not fit.
    void sendEvent(uint32_t port, const LV2_Atom* atom);
    // Appends an event whose atom claims `claimedSize` bytes of body while
    // none follow, as a hostile host might.
    void sendForgedEvent(uint32_t port, LV2_URID type, uint32_t claimedSize);
    // What the plug-in wrote on an atom output port in the last run.
    const LV2_Atom_Sequence* sequence(uint32_t port) const;
    // Each of its events' atoms, from an aligned copy; answers their number.
    size_t forEachEvent(uint32_t port, const std::function<void(const LV2_Atom&)>& each) const;
    // The room the plug-in is offered on an atom output port from the next
    // run on, as a host with smaller buffers would offer (at most what the
    // port has; 0 restores it).
    void limitOutput(uint32_t port, uint32_t bytes);
    uint32_t outputCapacity(uint32_t port) const;
    // Connects the atom ports to sequences 4 bytes off 8-byte alignment, as
    // jalv 1.6 hands them out (or back to aligned ones). Events already sent wait no more.
    void alignAtomsToFourBytes(bool fourOnly);

    void activate();
    void deactivate();
    // [render thread] as far as the plug-in goes; the atom reset is the host's.
    // Runs, then hands the worker's responses back to the plug-in. Output
    // sequences stay readable until the next run; input events are used up.
    void run(uint32_t frames);
    // [main thread] Waits until the worker thread has answered every job.
    void waitForWorker();

    // The lines the plug-in wrote to the host's log (log:log), oldest first.
    std::vector<std::string> logLines() const;

    // [main thread] The plug-in's state (input control ports and its own) as
    // lilv saves it: DIR/state.ttl. Restoring sets the ports, then the rest.
    void saveState(const std::string& dir);
    void restoreState(const std::string& dir);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace lumo::lv2
