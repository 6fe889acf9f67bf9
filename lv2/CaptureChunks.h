#pragma once
// The capture blocks on their way from the plug-in to a UI, which may live in
// another process. A UI sends a CaptureOn object on the control port, naming
// itself by a listener number; from the run that reads it on, every completed
// block goes out on the notify port as CaptureChunk objects of at most
// kCaptureChunkFrames samples, until every listener has sent its CaptureOff
// (a host may show two UIs of one instance, which both hear the notify port). A chunk names its block (counted from activation, so a gap shows
// blocks that were not sent), the block's length, its own offset in the block,
// the blocks dropped before it because the host's notify buffers were full, and
// the plug-in's sample rate (a UI that was offered none, or another, learns it).
// Shared by the plug-in, the UI and the tests.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "TunerUnitProperties.h"

namespace lumo::lv2 {

inline constexpr const char* kCaptureOnUri = "urn:lumo:strobe-tuner#CaptureOn";
inline constexpr const char* kCaptureOffUri = "urn:lumo:strobe-tuner#CaptureOff";
inline constexpr const char* kCaptureChunkUri = "urn:lumo:strobe-tuner#CaptureChunk";
inline constexpr const char* kCaptureBlockUri = "urn:lumo:strobe-tuner#block";      // atom:Long
inline constexpr const char* kCaptureLengthUri = "urn:lumo:strobe-tuner#length";    // atom:Int
inline constexpr const char* kCaptureOffsetUri = "urn:lumo:strobe-tuner#offset";    // atom:Int
inline constexpr const char* kCaptureDroppedUri = "urn:lumo:strobe-tuner#dropped";  // atom:Long
inline constexpr const char* kCaptureSamplesUri = "urn:lumo:strobe-tuner#samples";  // atom:Vector of atom:Float
inline constexpr const char* kCaptureRateUri = "urn:lumo:strobe-tuner#rate";        // atom:Double, Hz
inline constexpr const char* kCaptureListenerUri = "urn:lumo:strobe-tuner#listener";  // atom:Long

// 8 KB of samples: a 44.1 kHz block is two chunks, a 192 kHz one seven.
inline constexpr uint32_t kCaptureChunkFrames = 2048;
// The notify buffer the plug-in asks hosts for: a 192 kHz block and its chunk
// headers twice over. Smaller buffers work too; a block then takes several runs.
inline constexpr uint32_t kNotifyMinimumBytes = 131072;
struct CaptureUrids {
    LV2_URID on = 0, off = 0, chunk = 0, block = 0, length = 0, offset = 0, dropped = 0, samples = 0, rate = 0;
    LV2_URID listener = 0;
    LV2_URID atomFloat = 0, atomInt = 0, atomLong = 0, atomDouble = 0, atomVector = 0, atomObject = 0, atomBlank = 0;
    LV2_URID sequence = 0, eventTransfer = 0;

    CaptureUrids() = default;
    // [main thread]
    explicit CaptureUrids(const LV2_URID_Map& map) {
        auto id = [&map](const char* uri) { return map.map(map.handle, uri); };
        on = id(kCaptureOnUri);
        off = id(kCaptureOffUri);
        chunk = id(kCaptureChunkUri);
        block = id(kCaptureBlockUri);
        length = id(kCaptureLengthUri);
        offset = id(kCaptureOffsetUri);
        dropped = id(kCaptureDroppedUri);
        samples = id(kCaptureSamplesUri);
        rate = id(kCaptureRateUri);
        listener = id(kCaptureListenerUri);
        atomFloat = id(LV2_ATOM__Float);
        atomInt = id(LV2_ATOM__Int);
        atomLong = id(LV2_ATOM__Long);
        atomDouble = id(LV2_ATOM__Double);
        atomVector = id(LV2_ATOM__Vector);
        atomObject = id(LV2_ATOM__Object);
        atomBlank = id(LV2_ATOM__Blank);
        sequence = id(LV2_ATOM__Sequence);
        eventTransfer = id(LV2_ATOM__eventTransfer);
    }
    bool isObject(LV2_URID type) const { return type != 0 && (type == atomObject || type == atomBlank); }
};

// The bytes one chunk event of `frames` samples takes in a sequence, padding
// included: event header, object body, five scalar properties (each padded
// to 24 bytes) and the vector property.
constexpr uint32_t captureChunkEventBytes(uint32_t frames) {
    return uint32_t(sizeof(LV2_Atom_Event)) + uint32_t(sizeof(LV2_Atom_Object_Body)) + 5 * 24 +
           uint32_t(sizeof(LV2_Atom_Property_Body)) + uint32_t(sizeof(LV2_Atom_Vector_Body)) +
           ((frames * 4u + 7u) & ~7u);
}

// A UI's request: an object of type CaptureOn or CaptureOff with one
// property, the listener (any number the UI's instance alone is likely to
// choose; a request without one is listener 0's).
struct CaptureRequest {
    LV2_Atom atom;
    LV2_Atom_Object_Body body;
    LV2_Atom_Property_Body property;
    int64_t listener;
};
static_assert(sizeof(CaptureRequest) == 40);

inline CaptureRequest captureRequest(const CaptureUrids& urids, bool on, uint64_t listener = 0) {
    CaptureRequest request{};
    request.atom.size = uint32_t(sizeof(CaptureRequest) - sizeof(LV2_Atom));
    request.atom.type = urids.atomObject;
    request.body.otype = on ? urids.on : urids.off;
    request.property.key = urids.listener;
    request.property.value.size = sizeof(int64_t);
    request.property.value.type = urids.atomLong;
    request.listener = int64_t(listener);
    return request;
}

// [any thread] The listener a request names, from its object's body (`size`
// bytes at `body`, not necessarily aligned); 0 when it names none. Every
// property is checked against the body before it is stepped over.
inline uint64_t captureRequestListener(const uint8_t* body, uint64_t size, const CaptureUrids& urids) {
    for (uint64_t at = sizeof(LV2_Atom_Object_Body); at + sizeof(LV2_Atom_Property_Body) <= size;) {
        LV2_Atom_Property_Body property;
        std::memcpy(&property, body + at, sizeof property);
        const uint64_t value = at + sizeof(LV2_Atom_Property_Body);
        if (property.value.size > size - value) return 0;
        if (property.key == urids.listener && property.value.type == urids.atomLong &&
            property.value.size >= sizeof(int64_t)) {
            int64_t listener = 0;
            std::memcpy(&listener, body + value, sizeof listener);
            return uint64_t(listener);
        }
        at = value + ((uint64_t(property.value.size) + 7u) & ~uint64_t(7));
    }
    return 0;
}

// [one thread] The listeners that asked for blocks and have not let go. A
// listener that never lets go (its UI lost) stays; past kMost, the latest
// takes the last place.
class CaptureListeners {
public:
    static constexpr size_t kMost = 16;
    void add(uint64_t listener) {
        for (size_t i = 0; i < mCount; ++i)
            if (mListeners[i] == listener) return;
        if (mCount < kMost) ++mCount;
        mListeners[mCount - 1] = listener;
    }
    void remove(uint64_t listener) {
        for (size_t i = 0; i < mCount; ++i)
            if (mListeners[i] == listener) {
                mListeners[i] = mListeners[--mCount];
                return;
            }
    }
    bool any() const { return mCount > 0; }

private:
    uint64_t mListeners[kMost] = {};
    size_t mCount = 0;
};

struct CaptureChunk {
    uint64_t block = 0;    // 1 for the first block after activation
    uint32_t length = 0;   // frames of the whole block
    uint32_t offset = 0;   // of this chunk's first sample in the block
    uint64_t dropped = 0;  // blocks dropped before this one since activation
    double rateHz = 0.0;   // the plug-in's sample rate
    const float* samples = nullptr;  // valid as long as the atom
    uint32_t frames = 0;
};

enum class ChunkRead {
    NotAChunk,  // another object or atom: not ours to judge
    Refused,    // a chunk that does not hold together, or a block no unit sends
    Read,
};

// [any thread] The properties of `object` (header and body, `object->atom.size`
// bytes of body known to be there), each handed to `each(key, value)` after
// its header and its value are found to lie inside the object; false when one
// does not, and nothing after it is looked at. Sizes add up in 64 bits.
template <typename Each>
bool forEachCaptureProperty(const LV2_Atom_Object* object, Each&& each) {
    const auto* body = reinterpret_cast<const uint8_t*>(&object->body);
    const uint64_t end = object->atom.size;
    for (uint64_t at = sizeof(LV2_Atom_Object_Body); at < end;) {
        if (end - at < sizeof(LV2_Atom_Property_Body)) return false;
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(body + at);
        const uint64_t value = at + sizeof(LV2_Atom_Property_Body);
        if (property->value.size > end - value) return false;
        each(property->key, &property->value);
        at = value + ((uint64_t(property->value.size) + 7u) & ~uint64_t(7));
    }
    return true;
}

// [any thread] The chunk in `atom` (header and body, `atom->size` bytes of
// body known to be there). A chunk's block is at most the unit's own block
// length at the rate it names, which is one the unit runs at.
inline ChunkRead readCaptureChunk(const LV2_Atom* atom, const CaptureUrids& urids, CaptureChunk* out) {
    if (!urids.isObject(atom->type) || atom->size < sizeof(LV2_Atom_Object_Body)) return ChunkRead::NotAChunk;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != urids.chunk) return ChunkRead::NotAChunk;
    const LV2_Atom *block = nullptr, *length = nullptr, *offset = nullptr, *dropped = nullptr, *samples = nullptr,
                   *rate = nullptr;
    const bool whole = forEachCaptureProperty(object, [&](uint32_t key, const LV2_Atom* value) {
        const std::pair<LV2_URID, const LV2_Atom**> slots[] = {{urids.block, &block},     {urids.length, &length},
                                                               {urids.offset, &offset},   {urids.dropped, &dropped},
                                                               {urids.samples, &samples}, {urids.rate, &rate}};
        for (const auto& [id, slot] : slots)
            if (key == id && *slot == nullptr) *slot = value;
    });
    if (!whole || !block || !length || !offset || !dropped || !samples || !rate) return ChunkRead::Refused;
    auto holds = [](const LV2_Atom* a, LV2_URID type, uint32_t size) { return a->type == type && a->size >= size; };
    if (!holds(block, urids.atomLong, 8) || !holds(dropped, urids.atomLong, 8) || !holds(length, urids.atomInt, 4) ||
        !holds(offset, urids.atomInt, 4) || !holds(rate, urids.atomDouble, 8) ||
        !holds(samples, urids.atomVector, sizeof(LV2_Atom_Vector_Body)))
        return ChunkRead::Refused;
    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(samples);
    if (vector->body.child_type != urids.atomFloat || vector->body.child_size != sizeof(float))
        return ChunkRead::Refused;
    CaptureChunk c;
    c.block = uint64_t(reinterpret_cast<const LV2_Atom_Long*>(block)->body);
    c.dropped = uint64_t(reinterpret_cast<const LV2_Atom_Long*>(dropped)->body);
    c.rateHz = reinterpret_cast<const LV2_Atom_Double*>(rate)->body;
    const int32_t blockLength = reinterpret_cast<const LV2_Atom_Int*>(length)->body;
    const int32_t chunkOffset = reinterpret_cast<const LV2_Atom_Int*>(offset)->body;
    c.frames = (vector->atom.size - uint32_t(sizeof(LV2_Atom_Vector_Body))) / sizeof(float);
    c.samples = reinterpret_cast<const float*>(vector + 1);
    if (!TunerAcceptsSampleRate(c.rateHz) || blockLength <= 0 ||
        uint32_t(blockLength) > TunerCaptureBlockLength(c.rateHz) || chunkOffset < 0 ||
        uint64_t(chunkOffset) + c.frames > uint64_t(blockLength) || c.frames == 0)
        return ChunkRead::Refused;
    c.length = uint32_t(blockLength);
    c.offset = uint32_t(chunkOffset);
    *out = c;
    return ChunkRead::Read;
}

// [any thread], one caller per instance. Blocks put together from their chunks, which arrive in order.
// A chunk that does not continue the block in progress abandons it (counted);
// one at offset 0 starts the next.
class CaptureAssembly {
public:
    // true: `chunk` completed a block, which block() now holds.
    bool add(const CaptureChunk& chunk) {
        const bool continues = mOpen && chunk.block == mBlock && chunk.offset == mNext && chunk.length == mLength;
        if (!continues) {
            if (mOpen) ++mAbandoned;
            mOpen = false;
            if (chunk.offset != 0) return false;
            mBlock = chunk.block;
            mLength = chunk.length;
            mNext = 0;
            if (mSamples.size() < mLength) mSamples.resize(mLength);
            mOpen = true;
        }
        std::memcpy(mSamples.data() + mNext, chunk.samples, size_t(chunk.frames) * sizeof(float));
        mNext += chunk.frames;
        if (mNext < mLength) return false;
        mOpen = false;
        return true;
    }
    std::span<const float> block() const { return {mSamples.data(), mLength}; }
    uint64_t blockNumber() const { return mBlock; }
    uint64_t abandoned() const { return mAbandoned; }

private:
    std::vector<float> mSamples;
    uint64_t mBlock = 0;
    uint32_t mLength = 0;
    uint32_t mNext = 0;
    bool mOpen = false;
    uint64_t mAbandoned = 0;
};

}  // namespace lumo::lv2
