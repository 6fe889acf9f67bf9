#pragma once
// The display cycle: after every pass of the main run loop, each window on
// screen draws what was marked. [main thread]
class NSWindow;

namespace appkit_internal::DisplayCycle {
void add(NSWindow* window);     // installs the run-loop observer on first use
void remove(NSWindow* window);  // safe for a window that was never added
void runOnce();                 // what the observer does
}  // namespace appkit_internal::DisplayCycle
