#pragma once
// The one lock held while any unit instance is built, through either entry
// point. Defined by the component that links the kit (once per process).
// [any thread], never the render thread.
#include <mutex>

std::recursive_mutex& AUConstructionLock();
