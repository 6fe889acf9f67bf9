/*
 * Turns the words of a live command line into LiveOptions, in two passes. takePortLists goes
 * first, over the raw words, because a port list runs over several words where the options in
 * kAudioOptions take one value each. What it leaves is parsed into Arguments, from which
 * audioOptions fills in the rest. The port lists must already be in `options` by then, since
 * audioOptions checks them against the chosen backend.
 */
#include "AudioOptions.h"

#include "AudioBackend.h"
#include "HostError.h"
#include "NumberParsing.h"

#include <cmath>

namespace lumo::host {

const std::vector<OptionSpec> kAudioOptions = {
    {"audio", true}, {"device", true}, {"channels", true}, {"seconds", true}};

// `--connect a b --seconds 5 x` puts a and b into `in` and returns `--seconds 5 x`: once another
// option has ended the list, later plain words are ordinary arguments again.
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
                // Moving `i` on keeps the outer loop from reading the port a second time, even one
                // that starts with "--".
                value = raw[++i];
            } else if (word.rfind(option + "=", 0) == 0) {
                // The "=" is part of the match, so "--connect-out=X" is not mistaken for
                // "--connect".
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

void audioOptions(const Arguments& args, live::LiveOptions& options) {
    options.audio = args.value("audio").value_or("");
    if (!options.audio.empty() && options.audio != "jack" && options.audio != "alsa")
        throw usageError("--audio " + options.audio + ": not alsa or jack");
    if (auto v = args.value("channels")) {
        // The range is checked before the cast, so a negative count cannot wrap into a huge one.
        auto n = parseInteger(*v);
        if (!n || *n < 1 || *n > live::kMostLiveChannels)
            throw usageError("--channels " + *v + ": " + live::liveChannelsText());
        options.channels = uint32_t(*n);
    }
    for (auto [option, ports] : {std::pair{"--connect", &options.connect}, std::pair{"--connect-out", &options.connectOut}})
        for (const std::string& port : *ports)
            if (port.empty())
                throw usageError(std::string(option) + " \"\": not a JACK port name (jack_lsp lists them)");
    if (options.audio == "alsa" && !options.connect.empty()) throw usageError("--connect is for --audio jack");
    // Looks at the argument and not at options.device, which is "default" when none was given.
    if (args.value("device") && options.audio == "jack") throw usageError("--device is for --audio alsa");
    options.device = args.value("device").value_or("default");
    if (auto v = args.value("seconds")) {
        auto s = parseReal(*v);
        // Written as !(s > 0) so that NaN is refused too; infinity needs the separate test.
        if (!s || !(*s > 0) || !std::isfinite(*s)) throw usageError("--seconds " + *v + ": a number of seconds above 0");
        options.seconds = *s;
    }
}

}  // namespace lumo::host
