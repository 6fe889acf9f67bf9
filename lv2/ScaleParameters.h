#pragma once
// The scale as the host chooses it: two file parameters (patch:writable, range
// atom:Path) that the host sets with patch:Set on the control port and reads
// back from the notify port, where the plug-in answers patch:Get and tells
// every change. An empty path takes the file back: the scale's, to the Tuning
// port's temperament; the map's, to the default map. Beside the paths the
// plug-in tells the files' texts (the state keys' properties, atom:String),
// which its UI reads, since a session moved elsewhere keeps the texts but not
// the files. Read by the plug-in, its UI, the description and the tests.
#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

#include "TunerPorts.h"

namespace lumo::lv2 {

struct PatchUrids {
    LV2_URID set = 0, get = 0, property = 0, value = 0, atomPath = 0, atomString = 0, atomUrid = 0;
    LV2_URID scaleFile = 0, scaleMapFile = 0, scaleText = 0, scaleMapText = 0;

    PatchUrids() = default;
    // [main thread] The file parameters (TunerPorts.h), and the state keys
    // that name the files' texts.
    explicit PatchUrids(const LV2_URID_Map& m)
        : set(m.map(m.handle, LV2_PATCH__Set)), get(m.map(m.handle, LV2_PATCH__Get)),
          property(m.map(m.handle, LV2_PATCH__property)), value(m.map(m.handle, LV2_PATCH__value)),
          atomPath(m.map(m.handle, LV2_ATOM__Path)), atomString(m.map(m.handle, LV2_ATOM__String)),
          atomUrid(m.map(m.handle, LV2_ATOM__URID)), scaleFile(m.map(m.handle, kScaleFileUri)),
          scaleMapFile(m.map(m.handle, kScaleMapFileUri)), scaleText(m.map(m.handle, kScaleStateKey)),
          scaleMapText(m.map(m.handle, kScaleMapStateKey)) {}
};

// Where a property's value lies in an object's body.
struct PropertyValue {
    bool found = false;
    uint32_t type = 0;
    uint64_t offset = 0;  // from the body's start
    uint32_t size = 0;
};

// [any thread] The value of property `key` in an object's body (`size` bytes
// at `body`, not necessarily aligned). Every property is checked against the
// body before it is stepped over.
inline PropertyValue findProperty(const uint8_t* body, uint64_t size, LV2_URID key) {
    for (uint64_t at = sizeof(LV2_Atom_Object_Body); at + sizeof(LV2_Atom_Property_Body) <= size;) {
        LV2_Atom_Property_Body property;
        std::memcpy(&property, body + at, sizeof property);
        const uint64_t value = at + sizeof(LV2_Atom_Property_Body);
        if (property.value.size > size - value) return {};
        if (property.key == key) return {true, property.value.type, value, property.value.size};
        at = value + ((uint64_t(property.value.size) + 7u) & ~uint64_t(7));
    }
    return {};
}

// [any thread] The URID a patch message's patch:property names, 0 for none.
inline LV2_URID patchProperty(const uint8_t* body, uint64_t size, const PatchUrids& urids) {
    const PropertyValue p = findProperty(body, size, urids.property);
    if (!p.found || p.type != urids.atomUrid || p.size < sizeof(LV2_URID)) return 0;
    LV2_URID urid = 0;
    std::memcpy(&urid, body + p.offset, sizeof urid);
    return urid;
}

}  // namespace lumo::lv2
