#pragma once
// Option values shared by the commands, checked where they arrive.
// [any thread]; no shared state.
#include "Arguments.h"
#include "DisplayChoice.h"
#include "TunerSettings.h"

#include <optional>
#include <string>

namespace lumo::host {

std::string bundleOption(const Arguments& args);  // --bundle, or the build tree's bundle
uint32_t blockOption(const Arguments& args);      // --block N, 1..65536, default 512
std::optional<double> everyOption(const Arguments& args);  // --every S, >= 0
// --reference, --tuning, --tonic, --transpose, --detector
TunerSettings settingsOption(const Arguments& args);
// The options behind settingsOption(), with --state and --save-state.
extern const std::vector<OptionSpec> kSettingsOptions;
// --display, --strobe, --sensitivity, checked; `display` when none is given.
ResolvedDisplay displayOption(const Arguments& args, const char* display);
extern const std::vector<OptionSpec> kDisplayOptions;

constexpr uint32_t kMaximumBlockFrames = 65536;

}  // namespace lumo::host
