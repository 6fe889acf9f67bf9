// `lumo-tuner live`
#include "Commands.h"

#include "AudioOptions.h"
#include "CommonOptions.h"
#include "HostError.h"
#include "LiveSession.h"
#include "NumberParsing.h"
#include "OutputFile.h"
#include "appkit/ScreenWindow.h"

namespace lumo::host {
namespace {

// True marks an option that takes a value, false a bare flag. The shared lists are defined in
// other source files, so they are joined when the command runs; a constant at namespace scope here
// could be initialized before them and copy empty lists.
std::vector<OptionSpec> liveOptions() {
    std::vector<OptionSpec> specs = {{"monitor", false}, {"reconnect", false}, {"json", false},
                                     {"no-window", false}, {"scale", true},  {"bundle", true}};
    for (const auto& list : {kAudioOptions, kSettingsOptions, kDisplayOptions})
        specs.insert(specs.end(), list.begin(), list.end());
    return specs;
}

}  // namespace

int runLive(const Args& all) {
    live::LiveOptions options;
    // Port lists may hold several names after one option, so they are taken out first and
    // Arguments parses what is left.
    const Args raw = takePortLists(all, options.connect, options.connectOut);
    Arguments args(raw, liveOptions());
    options.bundlePath = bundleOption(args);
    audioOptions(args, options);
    if (!args.operands().empty())
        throw usageError("live takes no FILE; \"" + args.operands()[0] + "\" is not an option (try live --help)");
    // Connecting the outputs makes them.
    options.monitor = args.flag("monitor") || !options.connectOut.empty();
    // Tested after --connect-out has switched the monitor on; the message names the option the
    // user gave.
    if (options.audio == "alsa" && options.monitor)
        throw usageError(std::string(!options.connectOut.empty() ? "--connect-out" : "--monitor") +
                         " is for --audio jack");
    options.reconnect = args.flag("reconnect");
    options.json = args.flag("json");
    options.window = !args.flag("no-window");
    if (auto v = args.value("scale")) {
        auto n = parseInteger(*v);
        if (!n || *n < 1 || *n > ScreenWindowOptions::kMaxScale)
            throw usageError("--scale " + *v + ": a whole number from 1 to " +
                             std::to_string(ScreenWindowOptions::kMaxScale));
        if (!options.window) throw usageError("--scale is for the window; it does nothing with --no-window");
        options.scale = int(*n);
    }
    options.display = displayOption(args, "musician");
    options.settings = settingsOption(args);
    // The preset is written only after the live run, so a path that cannot be used is reported
    // here, before any audio starts.
    if (auto path = args.value("save-preset")) checkOutputPath(*path);
    options.statePath = args.value("state").value_or("");
    options.saveStatePath = args.value("save-state").value_or("");
    live::runLive(options, stdout);
    savePresetOption(args, options.settings);
    return kExitOk;
}

}  // namespace lumo::host
