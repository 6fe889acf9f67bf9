// A Scala scale, with or without a keyboard map, in place of the panel's
// tuning: given by the host through setScale:, as the files' texts.
#include "LumoStrobeTunerCocoaUIView.h"

#include "TunerUnitProperties.h"
#include "core/KeyboardMap.h"
#include "core/NoteLock.h"
#include "core/ScaleNote.h"
#include "core/Sweeteners.h"

#include <algorithm>

namespace {

std::string textFor(const NSDictionary* d, std::string_view key) {
    const NSString* s = stringForKey(d, key);
    return s != nullptr ? s->UTF8String() : std::string();
}

}  // namespace

void LumoStrobeTunerCocoaUIView::chooseScale(NSObject* sender) {
    // A dictionary with "scale" (the .scl text) and "scaleFile"
    // (its name, for messages), optionally "map" and "mapFile", and "title":
    // the scale's name for the tuning menu, which then shows it; anything else
    // (or a dictionary without "scale") goes back to the tuning parameters.
    // Files that do not read are logged and change nothing.
    const auto* files = as<NSDictionary>(sender);
    std::optional<lumo::core::Scale> scale;
    std::optional<lumo::core::KeyboardMap> map;
    if (files != nullptr && stringForKey(files, "scale") != nullptr) {
        try {
            scale = lumo::core::parseScale(textFor(files, "scale"), textFor(files, "scaleFile"));
            if (stringForKey(files, "map") != nullptr)
                map = lumo::core::parseKeyboardMap(textFor(files, "map"), textFor(files, "mapFile"));
        } catch (const lumo::core::ScalaError& e) {
            NSLogString(e.message);
            return;
        }
    }
    mScale = std::move(scale);
    mScaleMap = std::move(map);
    mScaleModel.reset();
    _showScaleTitle(mScale && files != nullptr ? textFor(files, "title") : std::string());
    updateTunerUI();
}

void LumoStrobeTunerCocoaUIView::_showScaleTitle(const std::string& title) {
    if (uiTuningPopUpButton == nullptr) return;
    if (mScaleMenuItem >= 0) uiTuningPopUpButton->removeItemAtIndex(mScaleMenuItem);
    mScaleMenuItem = -1;
    if (!title.empty()) {
        uiTuningPopUpButton->addItemWithTitle(title);
        mScaleMenuItem = uiTuningPopUpButton->numberOfItems() - 1;
    }
    _selectTuningItem();
}

void LumoStrobeTunerCocoaUIView::_selectTuningItem() {
    if (uiTuningPopUpButton == nullptr) return;
    uiTuningPopUpButton->selectItemAtIndex(mScaleMenuItem >= 0 ? mScaleMenuItem : TunerMenuItemOfTuning(mTuning));
}

const lumo::core::TuningModel* LumoStrobeTunerCocoaUIView::_scaleModel() const {
    if (!mScale) return nullptr;
    // Without a map the 1/1 is on key 60 and the reference pitch sounds on key 69.
    if (!mScaleModel || (!mScaleMap && mScaleModelReference != mReferencePitch)) {
        mScaleModel.emplace(*mScale, mScaleMap ? *mScaleMap : lumo::core::defaultKeyboardMap(mReferencePitch));
        mScaleModelReference = mReferencePitch;
    }
    return &*mScaleModel;
}

lumo::core::ScaleNoteDisplay LumoStrobeTunerCocoaUIView::_tuningNoteDisplayOf(float frequencyHz) const {
    if (const lumo::core::TuningModel* model = _scaleModel())
        return lumo::core::computeScaleNoteDisplay(frequencyHz, *model, mTranspose);
    // The seed's display, against the stretch curve's targets when there is one.
    lumo::core::ScaleNoteDisplay d;
    static_cast<lumo::core::NoteDisplay&>(d) =
        lumo::core::pianoNoteDisplay(frequencyHz, mPiano, 0, _settings(), _temperamentRows());
    d.label = d.noteText + d.accidentalText + d.octaveText;
    d.key = d.noteNumber + (lumo::core::kReferenceKey - lumo::core::kReferenceNoteNumber);
    return d;
}

double LumoStrobeTunerCocoaUIView::_lockedTargetHz() const {
    // The target the unlocked reading gives the locked note's key, offset included.
    const int32_t key = lumo::core::keyOfNote(mPiano.lockedNote);
    return static_cast<double>(lumo::core::offsetTargetHz(_targetOfKey(key), mOffsets.centsFor(key)));
}

void LumoStrobeTunerCocoaUIView::_inspectScale(NSDictionary* state) const {
    // Only while a scale or strings are in use: the panel's state is the seed's otherwise.
    if (!mScale && mStrings.empty()) return;
    const lumo::core::ScaleNoteDisplay shown = noteDisplayOf(mReadout.shownHz);
    if (!mStrings.empty() && shown.inRange) {
        state->setObject(make<NSString>(lumo::core::keyName(shown.key)).get(), "string");
        state->setObject(NSNumber::numberWithInt(shown.stringNumber).get(), "stringNumber");
    }
    if (!mScale) return;
    state->setObject(NSNumber::numberWithInt(mScale->degreeCount()).get(), "degrees");
    state->setObject(make<NSString>(mScale->description).get(), "scale");
    if (shown.inRange) {
        state->setObject(NSNumber::numberWithInt(shown.degree).get(), "degree");
        state->setObject(make<NSString>(shown.label).get(), "noteLabel");
    }
}
