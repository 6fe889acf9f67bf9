// An instrument's strings, offsets per note and the in-tune band on the
// panel: set by the host through setStrings:, setOffsets: and setInTuneBand:.
#include "LumoStrobeTunerCocoaUIView.h"

#include <algorithm>
#include <stdexcept>

#include "core/NoteCalculator.h"
#include "core/NoteLock.h"
#include "core/TuningModel.h"

namespace {

std::string textOf(const NSObject* sender) {
    const auto* s = as<NSString>(sender);
    return s != nullptr ? s->UTF8String() : std::string();
}

}  // namespace

void LumoStrobeTunerCocoaUIView::chooseStrings(NSObject* sender) {
    // A preset's name or the strings as notes; "" for none. Text
    // that names no strings is logged and changes nothing.
    const std::string text = textOf(sender);
    try {
        if (text.empty())
            mStrings.clear();
        else if (const std::optional<lumo::core::StringKeys> preset = lumo::core::instrumentStrings(text))
            mStrings = *preset;
        else
            mStrings = lumo::core::parseStrings(text);
    } catch (const std::invalid_argument& e) {
        NSLogString(std::string("setStrings: ") + e.what());
        return;
    }
    updateTunerUI();
}

void LumoStrobeTunerCocoaUIView::chooseOffsets(NSObject* sender) {
    // "E:-2 B:+1.5"; "" for none.
    try {
        mOffsets = lumo::core::parseOffsets(textOf(sender));
    } catch (const std::invalid_argument& e) {
        NSLogString(std::string("setOffsets: ") + e.what());
        return;
    }
    updateTunerUI();
}

void LumoStrobeTunerCocoaUIView::chooseInTuneBand(NSObject* sender) {
    // Cents either side of the target, 0 to the widest band.
    const auto* n = as<NSNumber>(sender);
    if (n == nullptr) return;
    const float cents = n->floatValue();
    if (!(cents >= 0.0f && cents <= lumo::core::kWidestInTuneBandCents)) return;
    mInTuneBandCents = cents;
    updateTunerUI();
}

float LumoStrobeTunerCocoaUIView::_targetOfKey(int32_t key) const {
    // The key's target under the tuning in use: a scale's own, or the panel's
    // tunings' raised by the stretch curve.
    if (const lumo::core::TuningModel* model = _scaleModel()) return model->targetOfKey(key);
    const float target = lumo::core::temperamentTargetOfKey(key, _settings(), _temperamentRows());
    return lumo::core::stretchedTargetHz(target, mPiano.stretchOf(lumo::core::noteOfKey(key)));
}

lumo::core::ScaleNoteDisplay LumoStrobeTunerCocoaUIView::noteDisplayOf(float frequencyHz, int32_t partial) const {
    lumo::core::ScaleNoteDisplay d;
    if (mPiano.locked()) {
        // The locked target holds the note's offset already.
        static_cast<lumo::core::NoteDisplay&>(d) = lumo::core::lockedNoteDisplay(
            frequencyHz, mPiano.lockedNote, std::max<int32_t>(partial, 1) * _lockedTargetHz(), _settings());
        d.label = d.noteText + d.accidentalText + d.octaveText;
        d.key = lumo::core::keyOfNote(d.noteNumber);
        return d;
    }
    if (mStrings.empty()) {
        d = _tuningNoteDisplayOf(frequencyHz);
    } else {
        const lumo::core::StringReading s =
            lumo::core::nearestString(frequencyHz, mStrings, [this](int32_t key) { return _targetOfKey(key); });
        if (!s.found) return d;
        d = lumo::core::keyNoteDisplay(frequencyHz, s.key, s.targetHz, mTranspose);
        d.stringNumber = s.number;
        d.label += ", string " + std::to_string(s.number);
    }
    if (!mOffsets.empty()) lumo::core::offsetNoteDisplay(d, frequencyHz, mOffsets.centsFor(d.key));
    return d;
}
