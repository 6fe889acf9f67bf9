/*
 * Turns option texts into checked values, then writes them to a running session. resolveSettings()
 * touches no session: it compares names with a reading of the panel's menus and throws at the
 * first bad value. applySettings() sends the result in a fixed order, the unit's parameters before
 * the panel's actions and the piano settings last. So a value that fails its check reaches neither
 * unit nor panel.
 */
#include "TunerSettings.h"

#include "Formatted.h"
#include "HostError.h"
#include "NumberParsing.h"
#include "TunerSession.h"
#include "TunerUnitProperties.h"

#include "core/Instruments.h"
#include "core/Sweeteners.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace lumo::host {
namespace {

std::string folded(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char may be negative.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// "C#/Db (277.2Hz)" → {"c#/db", "c#", "db"}
std::vector<std::string> tonicNames(const std::string& title) {
    // A title without " (" gives npos here, and substr then keeps all of it.
    std::string name = title.substr(0, title.find(" ("));
    std::vector<std::string> names{folded(name)};
    size_t slash = name.find('/');
    if (slash != std::string::npos) {
        names.push_back(folded(name.substr(0, slash)));
        names.push_back(folded(name.substr(slash + 1)));
    }
    return names;
}

// An option's value given as a number: nullopt for a name; HostError
// `outOfRange` for a number outside 0 to `highest`.
std::optional<float> numberFromZeroTo(const std::string& value, int highest, const std::string& outOfRange) {
    const auto n = parseInteger(value);
    if (!n) return std::nullopt;
    if (*n < 0 || *n > highest) throw HostError(outOfRange);
    return float(*n);
}

float resolveTuning(const std::string& value, const PanelReading& menus) {
    // The highest value is accepted too: with a count of 5, "5" passes and "6" throws. The cap
    // holds even if the menu lists more than the parameter can take.
    int count = std::min(temperamentCount(menus), kTunerTuningHighest);
    if (auto n = numberFromZeroTo(value, count, "--tuning " + value + ": no such temperament (0 to " +
                                                    std::to_string(count) + "; see `lumo-tuner temperaments`)"))
        return *n;
    // Only a text that is not an integer gets this far. It must equal a whole menu title, apart
    // from case, and the first match wins.
    std::string wanted = folded(value);
    for (size_t i = 0; i < menus.tuningMenu.size(); ++i) {
        // The divider gives -1 and is passed over, so its title cannot be chosen by name.
        const int tuning = tuningNamedByMenuItem(i);
        if (tuning >= 0 && folded(menus.tuningMenu[i]) == wanted) return float(tuning);
    }
    throw HostError("--tuning " + value + ": the panel lists no such temperament (see `lumo-tuner temperaments`)");
}

// A tonic's value is its position in the menu. If "C#/Db (277.2Hz)" is the second item, then "C#",
// "db" and "C#/Db" all give 1.
float resolveTonic(const std::string& value, const PanelReading& menus) {
    if (auto n = numberFromZeroTo(value, kTunerTonicHighest,
                                  "--tonic " + value + ": out of range (0 to " + std::to_string(kTunerTonicHighest) +
                                      ", or a pitch name)"))
        return *n;
    std::string wanted = folded(value);
    for (size_t i = 0; i < menus.tonicMenu.size(); ++i)
        for (const std::string& name : tonicNames(menus.tonicMenu[i]))
            if (name == wanted) return float(i);
    throw HostError("--tonic " + value + ": not a pitch name (C, C#, Db, … B) or 0 to " +
                    std::to_string(kTunerTonicHighest));
}

// Strings, offsets and the in-tune band, checked here so the panel gets only
// what it reads.
void resolveSweeteners(const TunerSettings& settings, ResolvedSettings& out) {
    // Stays empty when neither option is given. With both, the instrument's keys only set the
    // octave for --strings, whose own keys then replace them.
    std::optional<core::StringKeys> keys;
    if (settings.instrument) {
        keys = core::instrumentStrings(*settings.instrument);
        if (!keys)
            throw HostError("--instrument " + *settings.instrument + ": no such instrument (" + instrumentNamesText() +
                            ")");
    }
    if (settings.strings) {
        try {
            // Names without octaves lie nearest the instrument's first string (a guitar's E2 by default).
            keys = keys ? core::parseStrings(*settings.strings, keys->front()) : core::parseStrings(*settings.strings);
        } catch (const std::invalid_argument& e) {
            // The parser's exception becomes a HostError that names the option and quotes the
            // text, so callers have one type to catch.
            throw HostError("--strings \"" + *settings.strings + "\": " + e.what());
        }
    }
    if (keys) {
        // Needs out.scale filled in already. A 19-degree scale given with --instrument stops here,
        // while --offsets alone is not held to 12 degrees.
        if (out.scale && out.scale->degreeCount != 12)
            throw usageError("--strings and --instrument need a 12-degree tuning; the scale has " +
                             std::to_string(out.scale->degreeCount) + " degrees");
        std::string names;
        // Writes the keys back as names with octaves, parted by spaces, so a preset and a typed
        // list reach the panel in one form.
        for (int32_t key : *keys) names += (names.empty() ? "" : " ") + core::keyName(key);
        out.strings = names;
    }
    if (settings.offsets) {
        try {
            // Keeps the parsed offsets' own text instead of what the user typed.
            out.offsets = core::parseOffsets(*settings.offsets).text();
        } catch (const std::invalid_argument& e) {
            throw HostError("--offsets \"" + *settings.offsets + "\": " + e.what());
        }
    }
    if (settings.inTune) {
        auto cents = parseReal(*settings.inTune);
        if (!cents) throw usageError("--in-tune " + *settings.inTune + ": not a number of cents");
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well. Both ends, 0 and the widest band, are allowed.
        if (!(*cents >= 0 && *cents <= core::kWidestInTuneBandCents))
            throw HostError("--in-tune " + *settings.inTune + ": out of range (0 to " +
                            formatted("%g", core::kWidestInTuneBandCents) + " cents)");
        out.inTuneCents = float(*cents);
    }
}

}  // namespace

std::string instrumentNamesText() {
    std::string names;
    for (const core::InstrumentPreset& p : core::instrumentPresets()) names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

int temperamentCount(const PanelReading& menus) {
    // The size is capped before the cast, so a huge menu cannot turn into a negative item count.
    return TunerTemperamentCountOfMenu(static_cast<SInt32>(std::min<size_t>(menus.tuningMenu.size(), INT32_MAX)));
}

int tuningNamedByMenuItem(size_t index) {
    // An index beyond 32 bits would change its value in the cast below, so it is answered as
    // naming nothing.
    if (index > size_t(INT32_MAX)) return -1;
    const auto item = static_cast<SInt32>(index);
    return item == kTuningMenuDividerItem ? -1 : TunerTuningOfMenuItem(item);
}

std::string referencePitchRangeText() {
    // %g drops trailing zeros, giving "349" where std::to_string of a double would give
    // "349.000000".
    return formatted("%g to %g", kTunerReferencePitchLowestHz, kTunerReferencePitchHighestHz);
}

std::string transposeRangeText() {
    return std::to_string(kTunerTransposeLowest) + " to " + std::to_string(kTunerTransposeHighest);
}

ResolvedSettings resolveSettings(const TunerSettings& settings, const PanelReading& menus) {
    ResolvedSettings out;
    if (settings.reference) {
        auto hz = parseReal(*settings.reference);
        if (!hz) throw usageError("--reference " + *settings.reference + ": not a number");
        // Compared as a double, before the narrowing to float. The negated form refuses NaN too.
        if (!(*hz >= kTunerReferencePitchLowestHz && *hz <= kTunerReferencePitchHighestHz))
            throw HostError("--reference " + *settings.reference + ": out of range (" + referencePitchRangeText() +
                            " Hz)");
        out.reference = float(*hz);
    }
    // The menus serve only these two settings; the others are checked without them.
    if (settings.tuning) out.tuning = resolveTuning(*settings.tuning, menus);
    if (settings.tonic) out.tonic = resolveTonic(*settings.tonic, menus);
    if (settings.transpose) {
        auto n = parseInteger(*settings.transpose);
        if (!n) throw usageError("--transpose " + *settings.transpose + ": not a whole number of semitones");
        if (*n < kTunerTransposeLowest || *n > kTunerTransposeHighest)
            throw HostError("--transpose " + *settings.transpose + ": out of range (" + transposeRangeText() + ")");
        out.transpose = float(*n);
    }
    if (settings.detector) {
        if (*settings.detector != "classic" && *settings.detector != "precise")
            throw usageError("--detector " + *settings.detector + ": classic or precise");
        out.detector = *settings.detector;
    }
    // The three conflicts are looked for before a scale file is opened, so a wrong combination is
    // reported even when the files cannot be read.
    if (settings.kbm && !settings.scl) throw usageError("--kbm " + *settings.kbm + ": needs --scl");
    if (settings.scl && settings.tuning) throw usageError("--scl and --tuning: the scale replaces the tuning");
    if (settings.kbm && settings.reference)
        throw usageError("--kbm and --reference: the map gives its own reference frequency");
    // Must come before resolveSweeteners(), which reads the scale's degree count from `out`.
    if (settings.scl) out.scale = readScaleFiles(*settings.scl, settings.kbm);
    resolveSweeteners(settings, out);
    out.piano = resolvePiano({settings.lock, settings.partial, settings.stretch});
    return out;
}

// Each test asks whether a setting was given, not whether it is nonzero: a transposition of 0 is
// still written. When a step throws, the settings sent before it stay in force.
void applySettings(TunerSession& session, const ResolvedSettings& s) {
    if (s.reference) session.unit().setParameter(kTunerParam_ReferencePitch, *s.reference);
    if (s.tuning) session.unit().setParameter(kTunerParam_Tuning, *s.tuning);
    if (s.tonic) session.unit().setParameter(kTunerParam_Tonic, *s.tonic);
    if (s.transpose) session.unit().setParameter(kTunerParam_Transpose, *s.transpose);
    // A false answer from sendAction means the choice did not reach a taker, and is thrown instead
    // of being dropped. The temporary string lives until the end of the whole condition, so it
    // outlasts the call.
    if (s.detector && !ClassRegistry::sendAction("setDetector:", session.panel().panelView(), make<NSString>(*s.detector).get()))
        throw HostError("--detector " + *s.detector + ": the panel has no choice of detector");
    if (s.scale) sendScaleFiles(session.panel(), *s.scale);
    NSView* panel = session.panel().panelView();
    if (s.strings && !ClassRegistry::sendAction("setStrings:", panel, make<NSString>(*s.strings).get()))
        throw HostError("--strings: the panel takes no strings");
    if (s.offsets && !ClassRegistry::sendAction("setOffsets:", panel, make<NSString>(*s.offsets).get()))
        throw HostError("--offsets: the panel takes no offsets");
    if (s.inTuneCents &&
        !ClassRegistry::sendAction("setInTuneBand:", panel, NSNumber::numberWithFloat(*s.inTuneCents).get()))
        throw HostError("--in-tune: the panel has no in-tune band to set");
    // Moves virtual time on by 0.1 s, so the clock has advanced when this function returns.
    session.settle();
    // After the transposition has reached the panel: a lock names a written note.
    applyPiano(session, s.piano);
}

}  // namespace lumo::host
