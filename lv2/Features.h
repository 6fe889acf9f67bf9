#pragma once
// The host's features, scanned once for those wanted. The scan ends as soon
// as every wanted one is found, so the entries after them are never read, and
// an entry without a URI (lv2file passes one) is passed over.
#include <lv2/core/lv2.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace lumo::lv2 {

// [any thread] Each wanted URI's feature, or nullptr when the host offers none.
template <size_t N>
std::array<const LV2_Feature*, N> findFeatures(const LV2_Feature* const* features,
                                               const std::array<const char*, N>& wanted) {
    std::array<const LV2_Feature*, N> found{};
    size_t missing = N;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr && missing > 0; ++f)
        for (size_t i = 0; i < N && (*f)->URI != nullptr; ++i)
            if (found[i] == nullptr && std::strcmp((*f)->URI, wanted[i]) == 0) {
                found[i] = *f;
                --missing;
                break;
            }
    return found;
}

}  // namespace lumo::lv2
