#pragma once
// Preset files: a tuning as plain text, one setting a line, "name = value",
// under the command line's option names without their dashes (reference,
// tuning, tonic, transpose, detector, scl, kbm, instrument, strings, offsets,
// in-tune). "#" starts a comment line; scl and kbm are paths, relative to the
// preset's own folder. [any thread]; no shared state.
#include "TunerSettings.h"

#include <string>
#include <string_view>

namespace lumo::host {

// Throws HostError naming the file (and "FILE:LINE: what") for a file that
// cannot be read, a line without "=", a name that is no setting, or a setting
// given twice. The values are checked where the settings are resolved.
TunerSettings readPresetFile(const std::string& path);
TunerSettings parsePreset(std::string_view text, const std::string& path);

// The settings given, as a preset file's text; paths made absolute.
std::string presetText(const TunerSettings& settings);

}  // namespace lumo::host
