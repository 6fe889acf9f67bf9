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
// Every setting of kSettingFields, each given on the command line or else in
// the --preset file.
TunerSettings settingsOption(const Arguments& args);
// --save-preset FILE: the settings as a preset file, written whole.
void savePresetOption(const Arguments& args, const TunerSettings& settings);
// The options behind settingsOption(), with --state, --save-state, --preset
// and --save-preset.
extern const std::vector<OptionSpec> kSettingsOptions;
// --display, --strobe, --sensitivity, checked; `display` when none is given.
ResolvedDisplay displayOption(const Arguments& args, const char* display);
extern const std::vector<OptionSpec> kDisplayOptions;

constexpr uint32_t kMaximumBlockFrames = 65536;

}  // namespace lumo::host
