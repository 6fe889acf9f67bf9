#pragma once
// A capture chunk as the plug-in forges it (its properties in the plug-in's
// order: block, length, offset, dropped, rate, samples), in a buffer of the
// test's own that a case may then spoil byte by byte.
#include <lv2/atom/forge.h>

#include <cstdint>
#include <vector>

#include "CaptureChunks.h"

namespace lumo::lv2test {

struct ForgedChunk {
    std::vector<uint64_t> words;  // 8-byte aligned, as hosts hand atoms over

    ForgedChunk(LV2_URID_Map& map, uint64_t block, int32_t length, int32_t offset, double rateHz,
                const std::vector<float>& samples)
        : words(64 + samples.size() / 2) {
        const lv2::CaptureUrids urids(map);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(words.data()), words.size() * 8);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urids.chunk);
        lv2_atom_forge_key(&forge, urids.block);
        lv2_atom_forge_long(&forge, int64_t(block));
        lv2_atom_forge_key(&forge, urids.length);
        lv2_atom_forge_int(&forge, length);
        lv2_atom_forge_key(&forge, urids.offset);
        lv2_atom_forge_int(&forge, offset);
        lv2_atom_forge_key(&forge, urids.dropped);
        lv2_atom_forge_long(&forge, 0);
        lv2_atom_forge_key(&forge, urids.rate);
        lv2_atom_forge_double(&forge, rateHz);
        lv2_atom_forge_key(&forge, urids.samples);
        lv2_atom_forge_vector(&forge, sizeof(float), urids.atomFloat, uint32_t(samples.size()), samples.data());
        lv2_atom_forge_pop(&forge, &frame);
    }
    LV2_Atom* atom() { return reinterpret_cast<LV2_Atom*>(words.data()); }
    uint32_t bytes() const { return uint32_t(sizeof(LV2_Atom)) + reinterpret_cast<const LV2_Atom*>(words.data())->size; }
    // The header of property `index` (0: block ... 5: samples).
    LV2_Atom_Property_Body* property(int index) {
        auto* at = reinterpret_cast<uint8_t*>(words.data()) + sizeof(LV2_Atom_Object);
        for (int i = 0; i < index; ++i) {
            const auto* p = reinterpret_cast<LV2_Atom_Property_Body*>(at);
            at += sizeof(LV2_Atom_Property_Body) + ((p->value.size + 7u) & ~7u);
        }
        return reinterpret_cast<LV2_Atom_Property_Body*>(at);
    }
};

}  // namespace lumo::lv2test
