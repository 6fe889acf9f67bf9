#pragma once
// The four settings a user gives on the command line, checked against what the
// panel lists and written to the unit as a host's automation would; and the
// panel's choice of detector, sent to the panel.
// [main thread]
#include "PanelReading.h"
#include "PianoSettings.h"
#include "ScaleFiles.h"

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
    PianoOptions piano;
    std::optional<std::string> scl, kbm;   // Scala scale and keyboard map files
};

struct ResolvedSettings {
    std::optional<float> reference, tuning, tonic, transpose;
    std::optional<std::string> detector;
    ResolvedPiano piano;
    std::optional<ScaleFiles> scale;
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

// "349 to 499.9" and "-11 to 11", for help and error texts.
std::string referencePitchRangeText();
std::string transposeRangeText();

}  // namespace lumo::host
