#include "DisplayCycle.h"

#include "appkit/Window.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace appkit_internal::DisplayCycle {
namespace {
// The windows of one main run loop (the process's, or a MainContext's), drawn
// by that loop's observer, which owns them: when the loop goes, so do they.
// Windows do not retain themselves here: a window leaves its list when it is
// ordered out or destroyed.
struct LoopWindows {
    std::vector<NSWindow*> windows;  // guarded by gMutex
};

// Two contexts' loops may run on two threads at once.
std::mutex gMutex;
// weak: an entry whose loop has gone expires, and a new loop at the same
// address gets an observer of its own.
std::map<NSRunLoop*, std::weak_ptr<LoopWindows>>& cycles() {
    static auto* map = new std::map<NSRunLoop*, std::weak_ptr<LoopWindows>>();
    return *map;
}

void draw(const LoopWindows& cycle) {
    // Retained copies: drawing may order windows out or release them.
    std::vector<Ref<NSWindow>> list;
    {
        std::lock_guard lock(gMutex);
        for (NSWindow* w : cycle.windows) list.push_back(Ref<NSWindow>::retain(w));
    }
    for (const Ref<NSWindow>& w : list)
        if (w->isVisible()) w->displayIfNeeded();
}
}  // namespace

void add(NSWindow* window) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<LoopWindows> cycle;
    bool fresh = false;
    {
        std::lock_guard lock(gMutex);
        auto& map = cycles();
        std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
        cycle = map[loop].lock();
        if (!cycle) {
            cycle = std::make_shared<LoopWindows>();
            map[loop] = cycle;
            fresh = true;
        }
        auto& w = cycle->windows;
        if (std::find(w.begin(), w.end(), window) == w.end()) w.push_back(window);
    }
    if (fresh) loop->addObserver([cycle] { draw(*cycle); });
}

void remove(NSWindow* window) {
    std::lock_guard lock(gMutex);
    for (auto& [loop, weak] : cycles())
        if (std::shared_ptr<LoopWindows> cycle = weak.lock())
            std::erase(cycle->windows, window);
}

void runOnce() {
    std::shared_ptr<LoopWindows> cycle;
    {
        std::lock_guard lock(gMutex);
        auto it = cycles().find(NSRunLoop::mainRunLoop());
        if (it != cycles().end()) cycle = it->second.lock();
    }
    if (cycle) draw(*cycle);
}

}  // namespace appkit_internal::DisplayCycle
