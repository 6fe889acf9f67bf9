#pragma once
// The patch messages a host sends to the plug-in's control port, forged as
// hosts forge them.
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LilvRunner.h"

// A patch:Set of one of the file parameters, as a host forges it.
inline std::vector<uint64_t> patchSet(const lumo::lv2::LilvRunner& host, const char* property, const std::string& path) {
    std::vector<uint64_t> buffer(64 + path.size() / 8);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(&host.uridMap()));
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, host.map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, host.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, host.map(property));
    lv2_atom_forge_key(&forge, host.map(LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), uint32_t(path.size()));
    lv2_atom_forge_pop(&forge, &frame);
    return buffer;
}

inline std::vector<uint64_t> patchGet(const lumo::lv2::LilvRunner& host) {
    std::vector<uint64_t> buffer(8);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(&host.uridMap()));
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, host.map(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge, &frame);
    return buffer;
}
