#pragma once
// The one lock held while any unit instance is built, through either entry
// point. Defined by the component that links the kit (once per process).
#include <mutex>

std::recursive_mutex& AUConstructionLock();
