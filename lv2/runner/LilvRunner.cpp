/*
 * Loads one LV2 plug-in through lilv and plays its host: it owns the memory behind the ports, maps
 * URIs, gathers the log and serves the worker in the mode chosen at construction. A run offers the
 * atom outputs their room, runs the plug-in, hands over the worker's responses and then empties
 * the atom inputs, so events are sent before a run and output is read after it. Jobs and responses
 * share one mutex, which is not held while the plug-in is called. State goes to and from a
 * directory, the control ports' values with it.
 */
#include "LilvRunner.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lumo::lv2 {
namespace {

// Bytes offered on an atom port, unless the plug-in's data asks for a larger minimum.
constexpr uint32_t kAtomCapacity = 65536;

// A CV port counts as Audio; a port of kind Other is connected to nullptr.
enum class Kind { Control, Audio, Atom, Other };

}  // namespace

// The feature structs below carry this object's address as their handle, so it must stay where it
// was built; the runner's unique_ptr keeps it there.
struct LilvRunner::Impl {
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::vector<Kind> kinds;
    std::vector<bool> isInput;
    // The plug-in's ports point into this vector and into the buffers below, so none of them may
    // be resized once the constructor has connected the ports.
    std::vector<float> controls;
    std::vector<std::vector<float>> buffers;
    std::vector<std::vector<uint64_t>> atoms;  // 8-byte aligned
    // The atom ports alone: each run resets them, and a run's own cost should
    // not grow with the plug-in's count of other ports.
    std::vector<size_t> atomPorts;
    std::vector<uint32_t> atomCapacity;        // bytes offered on each output
    uint32_t atomShift = 0;                    // 4: sequences only 4-byte aligned
    LV2_Atom_Sequence* sequenceOf(size_t i) {
        return reinterpret_cast<LV2_Atom_Sequence*>(reinterpret_cast<uint8_t*>(atoms[i].data()) + atomShift);
    }
    // Room from the sequence's start, the same at either shift: 65536 bytes are held in 8193
    // words, 65544 bytes, and the 8 taken off leave space for the shift of 4.
    uint32_t atomBytes(size_t i) const { return uint32_t(atoms[i].size() * sizeof(uint64_t)) - 8; }
    LV2_URID sequenceType = 0;
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map map{this, &Impl::mapUri};
    LV2_URID_Unmap unmap{this, &Impl::unmapUri};
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    bool active = false;

    // What the plug-in wrote to the host's log, from any thread.
    std::mutex logLock;
    std::vector<std::string> logLines;
    static int logVPrintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
        char line[4096];
        // A longer message is cut to 4095 characters, while the value returned is the length it
        // would have had uncut.
        const int n = std::vsnprintf(line, sizeof line, format, args);
        auto* self = static_cast<Impl*>(handle);
        const std::lock_guard<std::mutex> hold(self->logLock);
        self->logLines.emplace_back(line);
        return n;
    }
    static int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int n = logVPrintf(handle, type, format, args);
        va_end(args);
        return n;
    }
    LV2_Log_Log log{this, &Impl::logPrintf, &Impl::logVPrintf};

    Worker workerMode = Worker::None;
    const LV2_Worker_Interface* workerInterface = nullptr;
    LV2_Worker_Schedule schedule{this, &Impl::scheduleWork};

    // Fixed slots, so the render side allocates nothing; a job that does not
    // fit is refused as a full queue.
    struct Message {
        uint32_t size = 0;
        std::array<uint8_t, 256> bytes{};
    };
    struct Queue {
        std::array<Message, 16> slots;
        size_t head = 0, count = 0;
        bool push(uint32_t size, const void* data) {
            if (count == slots.size() || size > Message{}.bytes.size()) return false;
            // The first free slot, wrapping round: head 14 with 3 waiting gives 17 % 16, slot 1.
            Message& m = slots[(head + count++) % slots.size()];
            m.size = size;
            std::memcpy(m.bytes.data(), data, size);
            return true;
        }
        bool pop(Message& out) {
            if (count == 0) return false;
            out = slots[head];
            head = (head + 1) % slots.size();
            --count;
            return true;
        }
    };
    std::mutex queueLock;  // a test host's worker: uncontended, and never held long
    Queue jobs, responses;
    // jobsOpen counts the jobs queued or still being worked on; responsesWaiting lets a run
    // without responses pass without taking the lock.
    std::atomic<int> jobsOpen{0}, responsesWaiting{0};
    std::atomic<bool> stopping{false};
    std::thread workerThread;

    // The plug-in calls this from its work(), on the worker thread or, with Inline, within its own
    // schedule call. Either way the response waits in the queue until deliverResponses.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        auto* m = static_cast<Impl*>(h);
        std::lock_guard lock(m->queueLock);
        if (!m->responses.push(size, data)) return LV2_WORKER_ERR_NO_SPACE;
        m->responsesWaiting.fetch_add(1);
        return LV2_WORKER_SUCCESS;
    }
    void doWork(const Message& job) {
        workerInterface->work(lilv_instance_get_handle(instance), &Impl::respond, this, job.size, job.bytes.data());
    }
    // Lost reports success and drops the job, so no response ever comes; Refusing answers like a
    // full queue; Inline works before returning; otherwise the job goes to the thread. With None
    // the plug-in is not given this feature at all.
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
        auto* m = static_cast<Impl*>(h);
        if (m->workerMode == Worker::Lost) return LV2_WORKER_SUCCESS;
        if (m->workerMode == Worker::Refusing) return LV2_WORKER_ERR_NO_SPACE;
        if (m->workerMode == Worker::Inline) {
            Message job;
            // The same limit as the queue's: 256 bytes are taken, 257 refused, whichever mode is
            // tested.
            if (size > job.bytes.size()) return LV2_WORKER_ERR_NO_SPACE;
            job.size = size;
            std::memcpy(job.bytes.data(), data, size);
            m->doWork(job);
            return LV2_WORKER_SUCCESS;
        }
        std::lock_guard lock(m->queueLock);
        if (!m->jobs.push(size, data)) return LV2_WORKER_ERR_NO_SPACE;
        m->jobsOpen.fetch_add(1);
        return LV2_WORKER_SUCCESS;
    }
    void workerLoop() {
        // Looked at between jobs only: a job being worked on is finished, those still queued at
        // the stop are dropped.
        while (!stopping.load()) {
            Message job;
            bool got;
            {
                // The lock ends with this scope, before the work: respond() takes the same mutex,
                // which is not recursive, and would deadlock under it.
                std::lock_guard lock(queueLock);
                got = jobs.pop(job);
            }
            if (!got) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            doWork(job);
            // Counted down after the work and not at the pop, so that a count of zero means the
            // responses are queued too.
            jobsOpen.fetch_sub(1);
        }
    }
    // Called after the plug-in's run, on the same thread, as the worker extension asks of a host.
    // Responses that arrive while the loop is going are delivered in the same round.
    void deliverResponses() {
        if (workerInterface == nullptr || responsesWaiting.load() == 0) return;
        const LV2_Handle handle = lilv_instance_get_handle(instance);
        for (;;) {
            Message r;
            {
                // Released before work_response, since the plug-in may schedule another job from
                // there and scheduleWork locks this mutex.
                std::lock_guard lock(queueLock);
                if (!responses.pop(r)) break;
            }
            responsesWaiting.fetch_sub(1);
            workerInterface->work_response(handle, r.size, r.bytes.data());
        }
        // Optional in the interface; called once after the last response, and not at all in a run
        // that had none waiting.
        if (workerInterface->end_run) workerInterface->end_run(handle);
    }

    static LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri) {
        auto& uris = static_cast<Impl*>(h)->uris;
        // The size is read before the insertion, so the first URI gets 1 and 0, which LV2 keeps
        // for no URID, is not given out. A URI already known keeps its number, as emplace leaves
        // an existing entry alone.
        auto [it, added] = uris.emplace(uri, LV2_URID(uris.size() + 1));
        return it->second;
    }
    static const char* unmapUri(LV2_URID_Unmap_Handle h, LV2_URID urid) {
        // A linear search by number. The pointer returned is the map's own key, good for the
        // runner's life, since entries are not removed and a map's nodes do not move.
        for (const auto& [uri, id] : static_cast<Impl*>(h)->uris)
            if (id == urid) return uri.c_str();
        return nullptr;
    }
    LV2_URID id(const char* uri) { return mapUri(this, uri); }

    // Inputs empty, outputs offering their room (as the whole buffer, the
    // smaller of the two readings hosts and plug-ins take of it).
    void resetAtoms(bool inputs, bool outputs) {
        for (size_t i : atomPorts) {
            if (isInput[i] ? !inputs : !outputs) continue;
            auto* seq = sequenceOf(i);
            // Written anew each time, because the plug-in overwrites the header of an output. An
            // empty input has size 8, not 0: the size counts the sequence body's unit and pad.
            seq->atom.type = sequenceType;
            seq->atom.size = isInput[i] ? sizeof(LV2_Atom_Sequence_Body) : atomCapacity[i];
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
    }
};

LilvRunner::LilvRunner(const std::string& pluginUri, double sampleRateHz, uint32_t maxFrames,
                       const std::string& bundleDir, Worker worker)
    : mImpl(std::make_unique<Impl>()) {
    Impl& m = *mImpl;
    m.workerMode = worker;
    m.world = lilv_world_new();
    if (bundleDir.empty()) {
        lilv_world_load_all(m.world);
    } else {
        // The slash at the end marks the URI as a directory, which lilv needs to resolve the
        // bundle's files against it.
        const std::string dir = bundleDir.back() == '/' ? bundleDir : bundleDir + "/";
        LilvNode* uri = lilv_new_file_uri(m.world, nullptr, dir.c_str());
        lilv_world_load_bundle(m.world, uri);
        lilv_node_free(uri);
    }
    LilvNode* uri = lilv_new_uri(m.world, pluginUri.c_str());
    m.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(m.world), uri);
    lilv_node_free(uri);
    if (m.plugin == nullptr) {
        // Freed by hand here and after a failed instantiation: a constructor that throws does not
        // get its destructor run.
        lilv_world_free(m.world);
        throw std::runtime_error("no LV2 plug-in " + pluginUri);
    }

    m.maxBlock = static_cast<int32_t>(maxFrames);
    // The plug-in may keep these pointers, so both the list and the block length live in Impl
    // rather than on the stack. Nominal and largest length are the same value; the zeroed entry
    // ends the list.
    m.options = {
        {LV2_OPTIONS_INSTANCE, 0, m.id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), m.id(LV2_ATOM__Int),
         &m.maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, m.id(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), m.id(LV2_ATOM__Int),
         &m.maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, &m.map};
    const LV2_Feature unmapFeature{LV2_URID__unmap, &m.unmap};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, m.options.data()};
    const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &m.schedule};
    const LV2_Feature logFeature{LV2_LOG__log, &m.log};
    // A nullptr ends the list. With None it stands in the schedule feature's place, so the list
    // just ends one entry earlier.
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &bounded, &logFeature,
                                     worker == Worker::None ? nullptr : &scheduleFeature, nullptr};
    m.instance = lilv_plugin_instantiate(m.plugin, sampleRateHz, features);
    if (m.instance == nullptr) {
        lilv_world_free(m.world);
        throw std::runtime_error("cannot instantiate " + pluginUri);
    }

    const uint32_t n = lilv_plugin_get_num_ports(m.plugin);
    m.kinds.resize(n, Kind::Other);
    m.isInput.resize(n);
    m.controls.resize(n, 0.0f);
    m.buffers.resize(n);
    m.atoms.resize(n);
    m.atomCapacity.resize(n, 0);
    m.sequenceType = m.id(LV2_ATOM__Sequence);
    LilvNode* minimumSize = lilv_new_uri(m.world, LV2_RESIZE_PORT__minimumSize);
    std::vector<float> minimum(n), maximum(n), defaults(n);
    lilv_plugin_get_port_ranges_float(m.plugin, minimum.data(), maximum.data(), defaults.data());
    LilvNode* input = lilv_new_uri(m.world, LILV_URI_INPUT_PORT);
    LilvNode* control = lilv_new_uri(m.world, LILV_URI_CONTROL_PORT);
    LilvNode* audio = lilv_new_uri(m.world, LILV_URI_AUDIO_PORT);
    LilvNode* atom = lilv_new_uri(m.world, LV2_ATOM__AtomPort);
    LilvNode* cv = lilv_new_uri(m.world, LILV_URI_CV_PORT);
    for (uint32_t i = 0; i < n; ++i) {
        const LilvPort* p = lilv_plugin_get_port_by_index(m.plugin, i);
        m.isInput[i] = lilv_port_is_a(m.plugin, p, input);
        void* data = nullptr;
        if (lilv_port_is_a(m.plugin, p, control)) {
            m.kinds[i] = Kind::Control;
            // lilv gives NaN for a port without a default.
            m.controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            data = &m.controls[i];
        } else if (lilv_port_is_a(m.plugin, p, audio) || lilv_port_is_a(m.plugin, p, cv)) {
            m.kinds[i] = Kind::Audio;
            m.buffers[i].assign(maxFrames, 0.0f);
            data = m.buffers[i].data();
        } else if (lilv_port_is_a(m.plugin, p, atom)) {
            m.kinds[i] = Kind::Atom;
            m.atomPorts.push_back(i);
            uint32_t bytes = kAtomCapacity;
            if (LilvNodes* sizes = lilv_port_get_value(m.plugin, p, minimumSize)) {
                const LilvNode* size = lilv_nodes_get_first(sizes);
                // A larger minimum is rounded up to whole 8-byte words: 70001 becomes 70008. A
                // minimum of 65536 or less, or one that is no integer, leaves the default.
                if (size != nullptr && lilv_node_is_int(size) && lilv_node_as_int(size) > int(bytes))
                    bytes = uint32_t(lilv_node_as_int(size) + 7) & ~7u;
                lilv_nodes_free(sizes);
            }
            m.atoms[i].assign(bytes / sizeof(uint64_t) + 1, 0);  // room to be shifted
            m.atomCapacity[i] = bytes;
            data = m.atoms[i].data();
        }
        // Every port is connected before the first run, even one of unknown kind, which gets
        // nullptr.
        lilv_instance_connect_port(m.instance, i, data);
    }
    for (LilvNode* node : {input, control, audio, atom, cv, minimumSize}) lilv_node_free(node);
    // Makes the zeroed inputs valid empty sequences, so sendEvent can append to them before the
    // first run.
    m.resetAtoms(true, true);
    if (worker != Worker::None)
        m.workerInterface =
            static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(m.instance, LV2_WORKER__interface));
    // Started last, because the loop uses the instance and the interface without a lock. Without
    // an interface there is no thread.
    if (worker == Worker::Thread && m.workerInterface != nullptr)
        m.workerThread = std::thread([&m] { m.workerLoop(); });
}

LilvRunner::~LilvRunner() {
    // The thread is joined before anything is freed, since it may still be inside the plug-in's
    // work(). The instance then goes before the world it was loaded from.
    mImpl->stopping.store(true);
    if (mImpl->workerThread.joinable()) mImpl->workerThread.join();
    if (mImpl->active) lilv_instance_deactivate(mImpl->instance);
    lilv_instance_free(mImpl->instance);
    lilv_world_free(mImpl->world);
}

// Looks the symbol up in the plug-in's data; an unknown one throws instead of giving an index that
// could be used by mistake.
uint32_t LilvRunner::port(const std::string& symbol) const {
    LilvNode* node = lilv_new_string(mImpl->world, symbol.c_str());
    const LilvPort* p = lilv_plugin_get_port_by_symbol(mImpl->plugin, node);
    lilv_node_free(node);
    if (p == nullptr) throw std::runtime_error("no port " + symbol);
    return lilv_port_get_index(mImpl->plugin, p);
}

// Indexes in port order, CV inputs among them.
std::vector<uint32_t> LilvRunner::audioInputs() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < mImpl->kinds.size(); ++i)
        if (mImpl->kinds[i] == Kind::Audio && mImpl->isInput[i]) out.push_back(i);
    return out;
}

std::vector<uint32_t> LilvRunner::audioOutputs() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < mImpl->kinds.size(); ++i)
        if (mImpl->kinds[i] == Kind::Audio && !mImpl->isInput[i]) out.push_back(i);
    return out;
}

// The very float the plug-in is connected to: a value written here is seen at the next run, and a
// control output is read here after one. An index past the last port throws.
float& LilvRunner::control(uint32_t port) { return mImpl->controls.at(port); }

// A bound the plug-in's data does not give comes back as NaN.
std::pair<float, float> LilvRunner::range(const std::string& symbol) const {
    const uint32_t n = lilv_plugin_get_num_ports(mImpl->plugin);
    std::vector<float> minimum(n), maximum(n);
    lilv_plugin_get_port_ranges_float(mImpl->plugin, minimum.data(), maximum.data(), nullptr);
    const uint32_t p = port(symbol);
    return {minimum[p], maximum[p]};
}

float* LilvRunner::audio(uint32_t port) { return mImpl->buffers.at(port).data(); }

// The memory must last through the runs that use it. audio() goes on returning the runner's own
// buffer, which the plug-in no longer sees until it is connected again.
void LilvRunner::connectAudio(uint32_t port, float* data) { lilv_instance_connect_port(mImpl->instance, port, data); }

void LilvRunner::activate() {
    lilv_instance_activate(mImpl->instance);
    mImpl->active = true;
}

void LilvRunner::deactivate() {
    lilv_instance_deactivate(mImpl->instance);
    mImpl->active = false;
}

// With the runner's own buffers, `frames` must not exceed the constructor's maxFrames, their
// length. The inputs are emptied last, so an event reaches one run only; the outputs stay readable
// until the next run.
void LilvRunner::run(uint32_t frames) {
    mImpl->resetAtoms(false, true);
    lilv_instance_run(mImpl->instance, frames);
    mImpl->deliverResponses();
    mImpl->resetAtoms(true, false);
}

const LV2_URID_Map& LilvRunner::uridMap() const { return mImpl->map; }

// Adds the URI when it is new, although const: the table lies behind mImpl.
LV2_URID LilvRunner::map(const char* uri) const { return mImpl->id(uri); }

// Appends a copy of the atom at frame 0 of the next run; events keep the order in which they were
// sent.
void LilvRunner::sendEvent(uint32_t port, const LV2_Atom* atom) {
    Impl& m = *mImpl;
    if (port >= m.kinds.size() || m.kinds[port] != Kind::Atom || !m.isInput[port])
        throw std::runtime_error("port " + std::to_string(port) + " is no atom input");
    auto* seq = m.sequenceOf(port);
    const uint32_t bytes = sizeof(LV2_Atom_Event) + atom->size;
    const uint32_t used = sizeof(LV2_Atom) + seq->atom.size;
    // Checked without the padding, which still fits: `used` and the room are both multiples of 8,
    // so rounding the end up to 8 cannot pass the room.
    if (used + bytes > m.atomBytes(port)) throw std::runtime_error("the event does not fit");
    // Byte copies: the sequence may be only 4-byte aligned.
    uint8_t* event = reinterpret_cast<uint8_t*>(seq) + used;
    const int64_t frames = 0;
    std::memcpy(event + offsetof(LV2_Atom_Event, time), &frames, sizeof frames);
    std::memcpy(event + offsetof(LV2_Atom_Event, body), atom, sizeof(LV2_Atom) + atom->size);
    // The padding counts too, so the next event starts on an 8-byte step: an atom of 5 bytes makes
    // an event of 21, and the size grows from 8 to 32.
    seq->atom.size += lv2_atom_pad_size(bytes);
}

// For testing how a plug-in takes an event whose atom claims more bytes than the sequence holds.
// The sequence's own size stays true; only the atom's is changed.
void LilvRunner::sendForgedEvent(uint32_t port, LV2_URID type, uint32_t claimedSize) {
    const LV2_Atom header{0, type};
    sendEvent(port, &header);
    // The size claimed after the event went in whole.
    auto* seq = mImpl->sequenceOf(port);
    // The event just sent has no body, so it is the last 16 bytes of the sequence: with it alone
    // the size is 24, and it starts at 8 + 24 - 16 = 16, right behind the sequence header.
    uint8_t* last = reinterpret_cast<uint8_t*>(seq) + sizeof(LV2_Atom) + seq->atom.size - sizeof(LV2_Atom_Event);
    std::memcpy(last + offsetof(LV2_Atom_Event, body) + offsetof(LV2_Atom, size), &claimedSize, sizeof claimedSize);
}

// Passes each event's atom as an 8-byte aligned copy that lives only for the call, and returns how
// many there were. An overrun throws after the events before it have been passed on.
size_t LilvRunner::forEachEvent(uint32_t port, const std::function<void(const LV2_Atom&)>& each) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(sequence(port));
    const size_t end = sizeof(LV2_Atom) + reinterpret_cast<const LV2_Atom*>(bytes)->size;
    size_t count = 0;
    std::vector<uint64_t> copy;
    // An empty sequence ends at 16, so the first test, 16 + 16 <= 16, fails and the count is 0.
    for (size_t at = sizeof(LV2_Atom_Sequence); at + sizeof(LV2_Atom_Event) <= end; ++count) {
        LV2_Atom header;
        std::memcpy(&header, bytes + at + offsetof(LV2_Atom_Event, body), sizeof header);
        if (at + sizeof(LV2_Atom_Event) + header.size > end) throw std::runtime_error("an event overruns its sequence");
        copy.assign((sizeof header + header.size + 7) / 8, 0);
        std::memcpy(copy.data(), bytes + at + offsetof(LV2_Atom_Event, body), sizeof header + header.size);
        each(*reinterpret_cast<const LV2_Atom*>(copy.data()));
        // Steps over the padding as sendEvent lays it out: 16 + 5 bytes advance by 24.
        at += lv2_atom_pad_size(uint32_t(sizeof(LV2_Atom_Event)) + header.size);
    }
    return count;
}

const LV2_Atom_Sequence* LilvRunner::sequence(uint32_t port) const {
    if (port >= mImpl->kinds.size() || mImpl->kinds[port] != Kind::Atom)
        throw std::runtime_error("port " + std::to_string(port) + " is no atom port");
    return mImpl->sequenceOf(port);
}

// Takes effect at the next run, when the outputs are offered again. 0 gives back the whole buffer,
// and a larger wish is held to it.
void LilvRunner::limitOutput(uint32_t port, uint32_t bytes) {
    Impl& m = *mImpl;
    if (port >= m.kinds.size() || m.kinds[port] != Kind::Atom || m.isInput[port])
        throw std::runtime_error("port " + std::to_string(port) + " is no atom output");
    const uint32_t whole = m.atomBytes(port);
    m.atomCapacity[port] = bytes == 0 ? whole : std::min(bytes, whole);
}

uint32_t LilvRunner::outputCapacity(uint32_t port) const { return mImpl->atomCapacity.at(port); }

void LilvRunner::alignAtomsToFourBytes(bool fourOnly) {
    Impl& m = *mImpl;
    // Set before the loop, as sequenceOf adds the shift to the address each port is connected to.
    // The headers then lie elsewhere, so they are written anew, which drops events sent but not
    // yet run.
    m.atomShift = fourOnly ? 4 : 0;
    for (size_t i = 0; i < m.atoms.size(); ++i)
        if (m.kinds[i] == Kind::Atom) lilv_instance_connect_port(m.instance, uint32_t(i), m.sequenceOf(i));
    m.resetAtoms(true, true);
}

// Spins rather than sleeps, so the caller's core and caches stay as they were.
namespace {

struct PortAccess {
    LilvRunner* runner;
    LV2_URID floatType;
};

// lilv asks this for each control port's value while it builds a state; the pointer leads into the
// runner's own controls.
const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    auto* access = static_cast<PortAccess*>(user);
    *size = sizeof(float);
    *type = access->floatType;
    return &access->runner->control(symbol);
}

void setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
    auto* access = static_cast<PortAccess*>(user);
    // A value of another type or size is ignored, and the port keeps what it had.
    if (size == sizeof(float) && type == access->floatType)
        std::memcpy(&access->runner->control(symbol), value, sizeof(float));
}

}  // namespace

void LilvRunner::saveState(const std::string& dir) {
    Impl& m = *mImpl;
    PortAccess access{this, m.id(LV2_ATOM__Float)};
    LilvState* state = lilv_state_new_from_instance(m.plugin, m.instance, &m.map, nullptr, nullptr, nullptr,
                                                    dir.c_str(), &portValue, &access,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    if (state == nullptr) throw std::runtime_error("no state from the instance");
    const int failed = lilv_state_save(m.world, &m.map, &m.unmap, state, nullptr, dir.c_str(), "state.ttl");
    // Freed before the result is looked at, so a failed save does not leak it.
    lilv_state_free(state);
    if (failed) throw std::runtime_error("cannot save the state in " + dir);
}

void LilvRunner::restoreState(const std::string& dir) {
    Impl& m = *mImpl;
    const std::string path = dir + "/state.ttl";
    LilvState* state = lilv_state_new_from_file(m.world, &m.map, nullptr, path.c_str());
    if (state == nullptr) throw std::runtime_error("cannot read " + path);
    PortAccess access{this, m.id(LV2_ATOM__Float)};
    // Sets the control ports through setPortValue and gives the instance its saved properties;
    // ports the state does not name keep their values.
    lilv_state_restore(state, m.instance, &setPortValue, &access, 0, nullptr);
    lilv_state_free(state);
}

// On return the responses are queued but not delivered: the plug-in gets them in the next run.
void LilvRunner::waitForWorker() {
    while (mImpl->jobsOpen.load() > 0) {
    }
}

// A copy taken under the lock, as the worker thread may log meanwhile. Lines add up over the
// runner's life.
std::vector<std::string> LilvRunner::logLines() const {
    const std::lock_guard<std::mutex> hold(mImpl->logLock);
    return mImpl->logLines;
}

}  // namespace lumo::lv2
