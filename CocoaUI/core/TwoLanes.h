#pragma once
// Two lanes of doubles: each lane takes exactly the operations the one value
// would, so the figures are the same to the last bit, computed two at a time.
#include <cstring>

namespace lumo::core {

using V2 = double __attribute__((vector_size(16)));

inline V2 load2(const double* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store2(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
inline V2 swapped(V2 v) { return V2{v[1], v[0]}; }

}  // namespace lumo::core
