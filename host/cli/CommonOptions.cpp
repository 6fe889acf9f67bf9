#include "CommonOptions.h"

#include "ComponentLocation.h"
#include "HostError.h"
#include "NumberParsing.h"

namespace lumo::host {

const std::vector<OptionSpec> kSettingsOptions = {
    {"reference", true}, {"tuning", true}, {"tonic", true}, {"transpose", true}, {"detector", true},
    {"state", true},     {"save-state", true}, {"scl", true},      {"kbm", true},
};

TunerSettings settingsOption(const Arguments& args) {
    TunerSettings s;
    s.reference = args.value("reference");
    s.tuning = args.value("tuning");
    s.tonic = args.value("tonic");
    s.transpose = args.value("transpose");
    s.detector = args.value("detector");
    s.scl = args.value("scl");
    s.kbm = args.value("kbm");
    return s;
}

const std::vector<OptionSpec> kDisplayOptions = {{"display", true}, {"strobe", true}, {"sensitivity", true}};

ResolvedDisplay displayOption(const Arguments& args, const char* display) {
    DisplayChoice choice;
    choice.display = args.value("display").value_or(display);
    choice.strobe = args.value("strobe");
    choice.sensitivity = args.value("sensitivity");
    return resolveDisplay(choice);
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
    if (*n < 1 || *n > kMaximumBlockFrames)
        throw HostError("--block " + *v + ": out of range (1 to " + std::to_string(kMaximumBlockFrames) + ")");
    return uint32_t(*n);
}

std::optional<double> everyOption(const Arguments& args) {
    auto v = args.value("every");
    if (!v) return std::nullopt;
    auto s = parseReal(*v);
    if (!s) throw usageError("--every " + *v + ": not a number of seconds");
    if (*s < 0) throw usageError("--every " + *v + ": must not be negative");
    return *s;
}

}  // namespace lumo::host
