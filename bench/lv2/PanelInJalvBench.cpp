// An LV2 tuner's panel open in jalv.gtk3, on an Xvfb and a JACK dummy server
// of the bench's own, a 445 Hz tone playing into the plug-in: the CPU the
// whole host process uses per second (its audio thread, its UI and the panel
// drawing), ours against guitarix GxTuner's panel in the same run. Both UIs
// are updated 60 times a second (jalv -r 60), as our strobe needs.
#include "JackServer.h"
#include "TestFiles.h"
#include "Xvfb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using livetest::Child;

constexpr int kRate = 48000;
constexpr double kWarmSeconds = 2.0, kMeasuredSeconds = 4.0;

struct Plugin {
    const char* uri;
    const char* name;
};
const Plugin kPlugins[] = {{"urn:lumo:strobe-tuner#mono", "lumo (ours)"},
                           {"http://guitarix.sourceforge.net/plugins/gxtuner#tuner", "guitarix gxtuner"}};

// Seconds of CPU every thread of the process has used (the scheduler's own
// count, in nanoseconds).
double processCpuSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    double sum = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + e->d_name + "/schedstat");
        double ns = 0;
        if (stat >> ns) sum += ns * 1e-9;
    }
    closedir(dir);
    return sum;
}

// The first audio input port of `client`, "" when it has none (yet).
std::string audioInputOf(const livetest::JackServer& server, const std::string& client) {
    std::string listing;
    if (server.tool({"jack_lsp", "-p", "-t"}, &listing) != 0) return "";
    std::istringstream lines(listing);
    std::string line, port;
    bool input = false;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] != '\t' && line[0] != ' ') {
            port = line;
            input = false;
        } else if (line.find("properties:") != std::string::npos) {
            input = line.find("input") != std::string::npos;
        } else if (input && line.find("audio") != std::string::npos && port.rfind(client + ":", 0) == 0) {
            return port;
        }
    }
    return "";
}

bool waitUntil(double seconds, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void BM_PanelInJalv(benchmark::State& state) {
    const Plugin& plugin = kPlugins[state.range(0)];
    state.SetLabel(plugin.name);
    if (livetest::programPath("jalv.gtk3").empty()) {
        state.SkipWithError("no jalv.gtk3");
        return;
    }
    livetest::Xvfb x;
    if (!x.started()) {
        state.SkipWithError("no Xvfb to open the panel on");
        return;
    }
    livetest::JackServer server(kRate);
    if (!server.started()) {
        state.SkipWithError("jackd did not start");
        return;
    }
    hosttest::TempFolder folder;
    const std::string tone = folder.file("tone.wav");
    hosttest::writeSine(tone, 445.0, kRate, 1, 60.0);
    // Our bundles first, then where the host looks by default (lilv's own
    // search path when LV2_PATH is not set).
    const char* given = std::getenv("LV2_PATH");
    const std::string lv2Path =
        std::string(LUMO_LV2_PATH) + ":" + (given && *given ? given : "~/.lv2:/usr/local/lib/lv2:/usr/lib/lv2");
    const std::vector<std::string> env = {x.env(), server.env(), "LV2_PATH=" + lv2Path};
    double cpuPerSecond = 0;
    for (auto _ : state) {
        const std::string client = livetest::uniqueName("panel");
        Child host({livetest::programPath("jalv.gtk3"), "-r", "60", "-n", client, "-x", plugin.uri}, env);
        std::string input;
        if (!waitUntil(20, [&] { return !(input = audioInputOf(server, client)).empty(); })) {
            state.SkipWithError(("jalv.gtk3 did not start " + std::string(plugin.uri)).c_str());
            return;
        }
        Child play({livetest::programPath("jack-play"), tone}, env);
        const std::string out = "jack-play-" + std::to_string(play.pid()) + ":out_1";
        if (!waitUntil(10, [&] { return server.tool({"jack_connect", out, input}) == 0; })) {
            state.SkipWithError("cannot connect the tone");
            return;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kWarmSeconds));
        const double before = processCpuSeconds(host.pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasuredSeconds));
        const double after = processCpuSeconds(host.pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (before < 0 || after < 0) {
            state.SkipWithError("jalv.gtk3 ended");
            return;
        }
        cpuPerSecond = (after - before) / wall;
    }
    state.counters["host_cpu_us_per_s"] = cpuPerSecond * 1e6;
}

BENCHMARK(BM_PanelInJalv)->ArgName("plugin")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
