#pragma once
// The four settings a user gives on the command line, checked against what the
// panel lists and written to the unit as a host's automation would; and the
// panel's choice of detector, sent to the panel.
// [main thread]
#include "PanelReading.h"
#include "PianoSettings.h"
#include "ScaleFiles.h"

#include <array>
#include <optional>
#include <string>

namespace lumo::host {

class TunerSession;

struct TunerSettings {
    std::optional<std::string> reference;  // Hz
    std::optional<std::string> tuning;     // a title of the tuning menu, or its number
    std::optional<std::string> tonic;      // a pitch name ("C#", "Db", "C#/Db"), or 0..11
    std::optional<std::string> transpose;  // semitones
    std::optional<std::string> detector;   // "classic" or "precise"
    std::optional<std::string> scl, kbm;   // Scala scale and keyboard map files
    std::optional<std::string> instrument; // a preset's name: "guitar", "drop-d", ...
    std::optional<std::string> strings;    // "D A D G B E", "E2 A2 D3 G3 B3 E4"
    std::optional<std::string> offsets;    // "E:-2 B:+1.5"
    std::optional<std::string> inTune;     // cents either side of the target
    std::optional<std::string> lock, partial, stretch;  // PianoSettings.h
};

// Each setting under its one name: the command line's option (with "--") and
// the preset file's key. Paths are files, read relative to a preset's folder.
struct SettingField {
    const char* name;
    std::optional<std::string> TunerSettings::*member;
    bool isPath;
};
inline constexpr std::array<SettingField, 14> kSettingFields = {{
    {"reference", &TunerSettings::reference, false},
    {"tuning", &TunerSettings::tuning, false},
    {"tonic", &TunerSettings::tonic, false},
    {"transpose", &TunerSettings::transpose, false},
    {"detector", &TunerSettings::detector, false},
    {"scl", &TunerSettings::scl, true},
    {"kbm", &TunerSettings::kbm, true},
    {"instrument", &TunerSettings::instrument, false},
    {"strings", &TunerSettings::strings, false},
    {"offsets", &TunerSettings::offsets, false},
    {"in-tune", &TunerSettings::inTune, false},
    {"lock", &TunerSettings::lock, false},
    {"partial", &TunerSettings::partial, false},
    {"stretch", &TunerSettings::stretch, true},
}};

struct ResolvedSettings {
    std::optional<float> reference, tuning, tonic, transpose;
    std::optional<std::string> detector;
    ResolvedPiano piano;
    std::optional<ScaleFiles> scale;
    std::optional<std::string> strings;  // the open strings as note names with octaves
    std::optional<std::string> offsets;  // as the panel reads them
    std::optional<float> inTuneCents;
};

// Throws HostError (exit 1) naming the option for a value out of range or a
// name the panel does not list, or the file and line of a malformed Scala
// file; usage errors (exit 2) for --kbm without --scl, and for --tuning with
// --scl or --reference with --kbm, which they replace. `menus` is a reading with the panel's menus.
ResolvedSettings resolveSettings(const TunerSettings& settings, const PanelReading& menus);
void applySettings(TunerSession& session, const ResolvedSettings& settings);

// The number of temperaments behind the tuning menu's fixed items.
int temperamentCount(const PanelReading& menus);

// The Tuning value that item `index` of the tuning menu names, or -1 for the
// divider, which names none (choosing it selects equal temperament).
int tuningNamedByMenuItem(size_t index);

// "guitar, drop-d, ...": the instrument presets, for help and error texts.
std::string instrumentNamesText();

// "349 to 499.9" and "-11 to 11", for help and error texts.
std::string referencePitchRangeText();
std::string transposeRangeText();

}  // namespace lumo::host
