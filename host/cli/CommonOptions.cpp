/*
 * Reads the options that several commands share and turns them into checked values. The two tables
 * name the options for settings and display, and a command adds them to its own list before
 * parsing. `bundle`, `block` and `every` are in neither table, so a command that uses their
 * readers lists them itself, as analyzeOptions does.
 */
#include "CommonOptions.h"

#include "ComponentLocation.h"
#include "HostError.h"
#include "NumberParsing.h"
#include "OutputFile.h"
#include "PresetFile.h"

namespace lumo::host {

// Built from kSettingFields, the same table settingsOption reads, so a field added there becomes
// an option and is read without a change here.
const std::vector<OptionSpec> kSettingsOptions = [] {
    std::vector<OptionSpec> specs;
    for (const SettingField& f : kSettingFields) specs.push_back({f.name, true});
    for (const char* name : {"state", "save-state", "preset", "save-preset"}) specs.push_back({name, true});
    return specs;
}();

TunerSettings settingsOption(const Arguments& args) {
    TunerSettings s;
    // A setting that was not given stays empty, and that is how the preset loop below knows which
    // ones it may fill.
    for (const SettingField& f : kSettingFields) s.*f.member = args.value(f.name);
    // The command line wins over the preset, setting by setting.
    if (auto preset = args.value("preset")) {
        const TunerSettings saved = readPresetFile(*preset);
        for (const SettingField& f : kSettingFields)
            if (!(s.*f.member)) s.*f.member = saved.*f.member;
    }
    return s;
}

const std::vector<OptionSpec> kDisplayOptions = {{"display", true}, {"strobe", true}, {"sensitivity", true}};

// `display` is the caller's default; strobe and sensitivity stay empty when not given, for
// resolveDisplay to settle.
ResolvedDisplay displayOption(const Arguments& args, const char* display) {
    DisplayChoice choice;
    choice.display = args.value("display").value_or(display);
    choice.strobe = args.value("strobe");
    choice.sensitivity = args.value("sensitivity");
    return resolveDisplay(choice);
}

void savePresetOption(const Arguments& args, const TunerSettings& settings) {
    // Given the result of settingsOption, this saves the merged set: preset values together with
    // what the command line replaced.
    if (auto path = args.value("save-preset")) writeOutputFile(*path, presetText(settings));
}

std::string bundleOption(const Arguments& args) {
    if (auto v = args.value("bundle")) return *v;
    return defaultComponentBundlePath();
}

uint32_t blockOption(const Arguments& args) {
    auto v = args.value("block");
    if (!v) return 512;
    auto n = parseInteger(*v);
    if (!n) throw usageError("--block " + *v + ": not a whole number of frames");
    // Text that is no number is a usage error, a number out of range a plain HostError.
    if (*n < 1 || *n > kMaximumBlockFrames)
        throw HostError("--block " + *v + ": out of range (1 to " + std::to_string(kMaximumBlockFrames) + ")");
    return uint32_t(*n);
}

std::optional<double> everyOption(const Arguments& args) {
    auto v = args.value("every");
    if (!v) return std::nullopt;
    auto s = parseReal(*v);
    if (!s) throw usageError("--every " + *v + ": not a number of seconds");
    // Zero is accepted, and differs from leaving the option out, which answers nullopt so the
    // caller picks its default.
    if (*s < 0) throw usageError("--every " + *v + ": must not be negative");
    return *s;
}

}  // namespace lumo::host
