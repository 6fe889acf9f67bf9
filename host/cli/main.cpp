// lumo-tuner: the tuner's host program on the command line.
#include "Commands.h"
#include "HostError.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace lumo::host;

struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* (*help)();
};

const Command kCommands[] = {
    {"analyze", runAnalyze, analyzeHelp},
    {"demo", runDemo, demoHelp},
    {"live", runLive, liveHelp},
    {"temperaments", runTemperaments, temperamentsHelp},
};

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

bool asksForHelp(const Args& args) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

int dispatch(const Args& all) {
    if (all.empty()) {
        std::fputs(mainHelp(), stderr);
        return kExitUsage;
    }
    const std::string& name = all[0];
    Args rest(all.begin() + 1, all.end());
    if (name == "--help" || name == "-h") {
        std::fputs(mainHelp(), stdout);
        return kExitOk;
    }
    if (name == "help") {
        if (rest.empty()) {
            std::fputs(mainHelp(), stdout);
            return kExitOk;
        }
        const Command* c = findCommand(rest[0]);
        if (!c) throw usageError("no command \"" + rest[0] + "\" (try --help)");
        std::fputs(c->help(), stdout);
        return kExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) throw usageError("no command \"" + name + "\" (try --help)");
    if (asksForHelp(rest)) {
        std::fputs(command->help(), stdout);
        return kExitOk;
    }
    return command->run(rest);
}

}  // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    try {
        return dispatch(args);
    } catch (const HostError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "lumo-tuner: %s\n", e.what());
        return e.exitCode();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "lumo-tuner: %s\n", e.what());
        return kExitFailure;
    }
}
