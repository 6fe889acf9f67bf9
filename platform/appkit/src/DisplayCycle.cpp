#include "DisplayCycle.h"

#include "appkit/Window.h"

#include <algorithm>
#include <vector>

namespace appkit_internal::DisplayCycle {
namespace {
// Windows do not retain themselves here: a window leaves the list when it is
// ordered out or destroyed.
std::vector<NSWindow*>& windows() {
    static std::vector<NSWindow*> list;
    return list;
}
bool gObserverInstalled = false;
}  // namespace

void add(NSWindow* window) {
    auto& w = windows();
    if (std::find(w.begin(), w.end(), window) == w.end()) w.push_back(window);
    if (!gObserverInstalled) {
        gObserverInstalled = true;
        NSRunLoop::mainRunLoop()->addObserver([] { runOnce(); });
    }
}

void remove(NSWindow* window) {
    auto& w = windows();
    w.erase(std::remove(w.begin(), w.end(), window), w.end());
}

void runOnce() {
    // Retained copies: drawing may order windows out or release them.
    std::vector<Ref<NSWindow>> list;
    for (NSWindow* w : windows()) list.push_back(Ref<NSWindow>::retain(w));
    for (const Ref<NSWindow>& w : list)
        if (w->isVisible()) w->displayIfNeeded();
}

}  // namespace appkit_internal::DisplayCycle
