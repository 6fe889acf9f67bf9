#pragma once
// The capture blocks on their way from the plug-in to a UI, which may live in
// another process. A UI sends a CaptureOn object on the control port; from the
// run that reads it on, every completed block goes out on the notify port as
// CaptureChunk objects of at most kCaptureChunkFrames samples, until a
// CaptureOff. A chunk names its block (counted from activation, so a gap shows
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
#include <vector>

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

// 8 KB of samples: a 44.1 kHz block is two chunks, a 192 kHz one seven.
inline constexpr uint32_t kCaptureChunkFrames = 2048;
// The notify buffer the plug-in asks hosts for: a 192 kHz block and its chunk
// headers twice over. Smaller buffers work too; a block then takes several runs.
inline constexpr uint32_t kNotifyMinimumBytes = 131072;
// Longer blocks (rates above 23 MHz) are not believed by a UI.
inline constexpr uint32_t kCaptureLargestBlock = 1u << 24;

struct CaptureUrids {
    LV2_URID on = 0, off = 0, chunk = 0, block = 0, length = 0, offset = 0, dropped = 0, samples = 0, rate = 0;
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

// A UI's request: an object of type CaptureOn or CaptureOff without properties.
inline LV2_Atom_Object captureRequest(const CaptureUrids& urids, bool on) {
    LV2_Atom_Object request{};
    request.atom.size = sizeof(LV2_Atom_Object_Body);
    request.atom.type = urids.atomObject;
    request.body.otype = on ? urids.on : urids.off;
    return request;
}

struct CaptureChunk {
    uint64_t block = 0;    // 1 for the first block after activation
    uint32_t length = 0;   // frames of the whole block
    uint32_t offset = 0;   // of this chunk's first sample in the block
    uint64_t dropped = 0;  // blocks dropped before this one since activation
    double rateHz = 0.0;   // the plug-in's sample rate
    const float* samples = nullptr;  // valid as long as the atom
    uint32_t frames = 0;
};

// [any thread] The chunk in `atom` (header and body); false for anything else
// or a chunk that does not fit its own block.
inline bool readCaptureChunk(const LV2_Atom* atom, const CaptureUrids& urids, CaptureChunk* out) {
    if (!urids.isObject(atom->type) || atom->size < sizeof(LV2_Atom_Object_Body)) return false;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != urids.chunk) return false;
    const LV2_Atom *block = nullptr, *length = nullptr, *offset = nullptr, *dropped = nullptr, *samples = nullptr,
                   *rate = nullptr;
    lv2_atom_object_get(object, urids.block, &block, urids.length, &length, urids.offset, &offset, urids.dropped,
                        &dropped, urids.samples, &samples, urids.rate, &rate, 0);
    if (!block || !length || !offset || !dropped || !samples || !rate) return false;
    if (block->type != urids.atomLong || dropped->type != urids.atomLong || length->type != urids.atomInt ||
        offset->type != urids.atomInt || samples->type != urids.atomVector || rate->type != urids.atomDouble)
        return false;
    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(samples);
    if (vector->atom.size < sizeof(LV2_Atom_Vector_Body) || vector->body.child_type != urids.atomFloat ||
        vector->body.child_size != sizeof(float))
        return false;
    CaptureChunk c;
    c.block = uint64_t(reinterpret_cast<const LV2_Atom_Long*>(block)->body);
    c.dropped = uint64_t(reinterpret_cast<const LV2_Atom_Long*>(dropped)->body);
    c.rateHz = reinterpret_cast<const LV2_Atom_Double*>(rate)->body;
    const int32_t blockLength = reinterpret_cast<const LV2_Atom_Int*>(length)->body;
    const int32_t chunkOffset = reinterpret_cast<const LV2_Atom_Int*>(offset)->body;
    c.frames = (vector->atom.size - uint32_t(sizeof(LV2_Atom_Vector_Body))) / sizeof(float);
    c.samples = reinterpret_cast<const float*>(vector + 1);
    if (blockLength <= 0 || uint32_t(blockLength) > kCaptureLargestBlock || chunkOffset < 0 ||
        uint64_t(chunkOffset) + c.frames > uint64_t(blockLength) || c.frames == 0 || !(c.rateHz > 0.0))
        return false;
    c.length = uint32_t(blockLength);
    c.offset = uint32_t(chunkOffset);
    *out = c;
    return true;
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
