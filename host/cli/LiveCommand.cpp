// `lumo-tuner live`
#include "Commands.h"

#include "CommonOptions.h"
#include "HostError.h"
#include "LiveSession.h"
#include "NumberParsing.h"
#include "OutputFile.h"
#include "appkit/ScreenWindow.h"

#include <cmath>

namespace lumo::host {
namespace {

std::vector<OptionSpec> liveOptions() {
    std::vector<OptionSpec> specs = {{"audio", true},     {"device", true},     {"channels", true},
                                     {"connect", true},   {"monitor", false},   {"reconnect", false},
                                     {"json", false},     {"no-window", false}, {"seconds", true},
                                     {"scale", true},
                                     {"bundle", true}};
    specs.insert(specs.end(), kSettingsOptions.begin(), kSettingsOptions.end());
    specs.insert(specs.end(), kDisplayOptions.begin(), kDisplayOptions.end());
    return specs;
}

}  // namespace

int runLive(const Args& raw) {
    Arguments args(raw, liveOptions());
    live::LiveOptions options;
    options.bundlePath = bundleOption(args);
    options.audio = args.value("audio").value_or("");
    if (!options.audio.empty() && options.audio != "jack" && options.audio != "alsa")
        throw usageError("--audio " + options.audio + ": not alsa or jack");
    if (auto v = args.value("channels")) {
        auto n = parseInteger(*v);
        if (!n || (*n != 1 && *n != 2)) throw usageError("--channels " + *v + ": 1 or 2");
        options.channels = uint32_t(*n);
    }
    // `--connect A B ...`: the first port is the option's value, the others
    // follow as operands.
    if (auto first = args.value("connect")) {
        options.connect.push_back(*first);
        for (const std::string& port : args.operands()) options.connect.push_back(port);
    } else if (!args.operands().empty()) {
        throw usageError("live takes no FILE; \"" + args.operands()[0] + "\" is not an option (try live --help)");
    }
    options.monitor = args.flag("monitor");
    if (options.audio == "alsa" && (options.monitor || !options.connect.empty()))
        throw usageError(std::string(options.monitor ? "--monitor" : "--connect") + " is for --audio jack");
    if (args.value("device") && options.audio == "jack") throw usageError("--device is for --audio alsa");
    options.device = args.value("device").value_or("default");
    options.reconnect = args.flag("reconnect");
    options.json = args.flag("json");
    if (auto v = args.value("seconds")) {
        auto s = parseReal(*v);
        if (!s || !(*s > 0) || !std::isfinite(*s)) throw usageError("--seconds " + *v + ": a number of seconds above 0");
        options.seconds = *s;
    }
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
    if (auto path = args.value("save-preset")) checkOutputPath(*path);
    options.statePath = args.value("state").value_or("");
    options.saveStatePath = args.value("save-state").value_or("");
    live::runLive(options, stdout);
    savePresetOption(args, options.settings);
    return kExitOk;
}

}  // namespace lumo::host
