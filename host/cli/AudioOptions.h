#pragma once
// The live stream's options, shared by `live` and `piano measure --live`:
// --audio, --device, --channels, --connect PORT... (--connect-out for live's
// monitor) and --seconds, checked where they arrive.
// [main thread]
#include "Arguments.h"
#include "Commands.h"
#include "LiveSession.h"

#include <vector>

namespace lumo::host {

// --audio, --device, --channels, --seconds (the port lists are taken apart first).
extern const std::vector<OptionSpec> kAudioOptions;

// `--connect A B ...` and `--connect-out X Y ...`: each takes the word after it
// (whatever it is, or its =VALUE) and the words that follow up to the next
// option. Returns the other arguments.
Args takePortLists(const Args& raw, std::vector<std::string>& in, std::vector<std::string>& out);

// The stream's options into `options` (whose connect lists takePortLists
// filled): usage errors for a bad backend, channel count, port name or time,
// and for options of the other backend.
void audioOptions(const Arguments& args, live::LiveOptions& options);

}  // namespace lumo::host
