// The unit's process-wide construction lock, made on first use.
#include "aukit/ConstructionLock.h"

std::recursive_mutex& AUConstructionLock() {
    static std::once_flag once;
    static std::recursive_mutex* lock = nullptr;
    // Never destroyed: a unit may still be built or closed while statics unwind.
    std::call_once(once, [] { lock = new std::recursive_mutex; });
    return *lock;
}
