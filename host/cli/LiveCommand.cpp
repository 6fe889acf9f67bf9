// `lumo-tuner live`
#include "Commands.h"

#include "AudioBackend.h"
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
                                     {"monitor", false},   {"reconnect", false},
                                     {"json", false},     {"no-window", false}, {"seconds", true},
                                     {"scale", true},
                                     {"bundle", true}};
    specs.insert(specs.end(), kSettingsOptions.begin(), kSettingsOptions.end());
    specs.insert(specs.end(), kDisplayOptions.begin(), kDisplayOptions.end());
    return specs;
}

// `--connect A B ...` and `--connect-out X Y ...`: each takes the word after it
// (whatever it is, or its =VALUE) and the words that follow up to the next
// option. Returns the other arguments.
Args takePortLists(const Args& raw, std::vector<std::string>& in, std::vector<std::string>& out) {
    Args rest;
    std::vector<std::string>* list = nullptr;  // the option whose ports follow
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string& word = raw[i];
        std::vector<std::string>* named = nullptr;
        std::string value;
        for (auto [option, target] : {std::pair<std::string, std::vector<std::string>*>{"--connect", &in},
                                      std::pair<std::string, std::vector<std::string>*>{"--connect-out", &out}}) {
            if (word == option) {
                if (i + 1 >= raw.size()) throw usageError(option + " needs a PORT");
                named = target;
                value = raw[++i];
            } else if (word.rfind(option + "=", 0) == 0) {
                named = target;
                value = word.substr(option.size() + 1);
            }
        }
        if (named != nullptr) {
            named->push_back(value);
            list = named;
            continue;
        }
        if (word.rfind("--", 0) == 0) list = nullptr;  // another option ends the list
        if (list != nullptr) list->push_back(word);
        else rest.push_back(word);
    }
    return rest;
}

}  // namespace

int runLive(const Args& all) {
    live::LiveOptions options;
    const Args raw = takePortLists(all, options.connect, options.connectOut);
    Arguments args(raw, liveOptions());
    options.bundlePath = bundleOption(args);
    options.audio = args.value("audio").value_or("");
    if (!options.audio.empty() && options.audio != "jack" && options.audio != "alsa")
        throw usageError("--audio " + options.audio + ": not alsa or jack");
    if (auto v = args.value("channels")) {
        auto n = parseInteger(*v);
        if (!n || *n < 1 || *n > live::kMostLiveChannels)
            throw usageError("--channels " + *v + ": " + live::liveChannelsText());
        options.channels = uint32_t(*n);
    }
    for (auto [option, ports] : {std::pair{"--connect", &options.connect}, std::pair{"--connect-out", &options.connectOut}})
        for (const std::string& port : *ports)
            if (port.empty())
                throw usageError(std::string(option) + " \"\": not a JACK port name (jack_lsp lists them)");
    if (!args.operands().empty())
        throw usageError("live takes no FILE; \"" + args.operands()[0] + "\" is not an option (try live --help)");
    // Connecting the outputs makes them.
    options.monitor = args.flag("monitor") || !options.connectOut.empty();
    if (options.audio == "alsa" && (options.monitor || !options.connect.empty()))
        throw usageError(std::string(!options.connectOut.empty() ? "--connect-out"
                                     : options.monitor          ? "--monitor"
                                                                : "--connect") +
                         " is for --audio jack");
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
