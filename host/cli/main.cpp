// lumo-tuner: the tuner's host program on the command line.
#include "Commands.h"
#include "HostError.h"
#include "Interruption.h"
#include "TextOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace lumo::host;

// One command: the word typed, the function that runs it with the arguments after that word, and
// its help text.
struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* (*help)();
};

const Command kCommands[] = {
    {"analyze", runAnalyze, analyzeHelp},
    {"demo", runDemo, demoHelp},
    {"live", runLive, liveHelp},
    {"piano", runPiano, pianoHelp},
    {"temperaments", runTemperaments, temperamentsHelp},
};

// Matches the exact name; null means unknown, and callers turn that into a usage error.
const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// Whether `word` comes before "--" (after which everything is a FILE).
bool hasOption(const Args& args, const char* word, const char* alias = nullptr) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == word || (alias && a == alias)) return true;
    }
    return false;
}

// Options of every command may come before its name: they are moved behind it.
Args withGlobalsAfterCommand(const Args& all) {
    Args globals, out;
    size_t i = 0;
    // Stops at the command name, a lone "-" or "--".
    for (; i < all.size() && all[i].size() > 1 && all[i][0] == '-' && all[i] != "--"; ++i) {
        const std::string& a = all[i];
        if (a == "--bundle") {
            if (i + 1 >= all.size()) throw usageError("--bundle needs a value");
            globals.push_back(a);
            // The value moves along with its option; otherwise the path would be taken for the
            // command name.
            globals.push_back(all[++i]);
        } else if (a.rfind("--bundle=", 0) == 0 || a == "--help" || a == "-h" || a == "--version") {
            globals.push_back(a);
        } else {
            throw usageError("unknown option " + a + " before the command (try --help)");
        }
    }
    if (i < all.size()) out.push_back(all[i++]);
    // `--bundle X live --json` becomes `live --bundle X --json`. Placed directly behind the name,
    // the moved options precede any "--", and a later --bundle overrides this one, as Arguments
    // keeps the last value.
    out.insert(out.end(), globals.begin(), globals.end());
    out.insert(out.end(), all.begin() + std::ptrdiff_t(i), all.end());
    return out;
}

int dispatch(const Args& given) {
    if (hasOption(given, "--version")) {
        printTo(stdout, "lumo-tuner %s\n", LUMO_VERSION);
        return kExitOk;
    }
    const Args all = withGlobalsAfterCommand(given);
    const bool help = hasOption(all, "--help", "-h");
    if (all.empty() || all[0][0] == '-') {
        putTo(help ? stdout : stderr, mainHelp());
        return help ? kExitOk : kExitUsage;
    }
    const std::string& name = all[0];
    Args rest(all.begin() + 1, all.end());
    if (name == "help") {
        const Args topics(rest.begin(), std::find(rest.begin(), rest.end(), std::string("--help")));
        if (topics.empty() || topics[0][0] == '-') {
            putTo(stdout, mainHelp());
            return kExitOk;
        }
        const Command* c = findCommand(topics[0]);
        if (!c) throw usageError("no command \"" + topics[0] + "\" (try --help)");
        putTo(stdout, c->help());
        return kExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) throw usageError("no command \"" + name + "\" (try --help)");
    if (help) {
        putTo(stdout, command->help());
        return kExitOk;
    }
    return command->run(rest);
}

}  // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    reportOutputFailures();
    try {
        const int code = dispatch(args);
        closeStandardOutput();
        return code;
    } catch (const std::exception& e) {
        flushBeforeError();
        // Whatever failed after a signal failed because of it.
        if (int s = pendingInterruption()) {
            HostError stopped = interruptionError(s);
            std::fprintf(stderr, "lumo-tuner: %s\n", stopped.what());
            return stopped.exitCode();
        }
        const HostError* host = dynamic_cast<const HostError*>(&e);
        std::fprintf(stderr, "lumo-tuner: %s\n", e.what());
        return host ? host->exitCode() : kExitFailure;
    }
}
