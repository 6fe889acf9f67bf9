#pragma once
// One source of seconds for the whole process (and one for each MainContext,
// on the thread that has it bound). Live, it is the wall clock
// (monotonic). When a host analyses a file it switches to a virtual clock and
// advances it with audio time, so timeouts behave as live but run faster than
// real time and deterministically. Only differences matter.
namespace Clock {
double now();                  // [any thread], the render thread included; no lock
double monotonic();            // [any thread] the wall clock's seconds, whichever clock now() follows
void useVirtual(double start); // [main thread], before work starts
void useWall();
bool isVirtual();
void advance(double seconds);  // virtual clock only; ignored on the wall clock
void set(double seconds);      // virtual clock only
}  // namespace Clock

// timeIntervalSinceReferenceDate
struct NSDate {
    static double timeIntervalSinceReferenceDate() { return Clock::now(); }
};
