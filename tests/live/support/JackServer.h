#pragma once
// A JACK server of the test's own: jackd with the dummy driver. JACK keeps
// a machine-wide table of at most eight servers, and a server that is killed
// leaves its entry until a server of the same name starts again; so tests take
// their names from a small pool, each name held through a lock file, and reuse
// them. Clients find the server through JACK_DEFAULT_SERVER, which env() gives.
#include "Child.h"

#include <memory>

namespace livetest {

class JackServer {
public:
    // Takes a name from the pool (waiting for one), starts jackd and waits
    // until it answers; started() tells whether it did.
    explicit JackServer(int sampleRate, int periodFrames = 256);
    ~JackServer();

    bool started() const { return mStarted; }
    const std::string& name() const { return mName; }
    std::string env() const { return "JACK_DEFAULT_SERVER=" + mName; }
    Child& process() { return *mJackd; }
    // Stops the server with the signal (it must end), leaves it down for
    // `downSeconds`, then starts it again under the same name.
    bool restart(int signal, int sampleRate, int periodFrames = 256, double downSeconds = 0);
    // Runs a JACK tool (jack_bufsize, jack_lsp, ...) against this server; its exit code.
    int tool(std::vector<std::string> argv, std::string* out = nullptr) const;

private:
    bool start(int sampleRate, int periodFrames);
    bool startOnce(int sampleRate, int periodFrames);
    void stop(int signal);

    int mSlotLock = -1;
    std::string mName;
    std::unique_ptr<Child> mJackd;
    bool mStarted = false;
};

// A server with lumo-test-tone playing 445 Hz on "tone:out_1".
struct ToneOnJack {
    explicit ToneOnJack(int rate, int period = 256, double hz = 445);
    JackServer server;
    std::unique_ptr<Child> tone;
    bool ready = false;
};

}  // namespace livetest
