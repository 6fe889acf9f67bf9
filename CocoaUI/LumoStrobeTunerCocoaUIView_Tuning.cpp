// The tuning model on the panel: temperaments, note display, tonic menu and
// labels. Thin methods: the arithmetic lives in the core.
#include "LumoStrobeTunerCocoaUIView.h"

#include <algorithm>
#include <span>

#include "PanelBundle.h"
#include "PanelTemperaments.h"
#include "PanelUserScales.h"
#include "Tavi_StrobeView.h"
#include "TunerUnitProperties.h"
#include "core/Labels.h"
#include "core/NoteCalculator.h"
#include "core/NumericCast.h"
#include "core/ScaleNote.h"

namespace {

void showText(NSTextField* field, std::string_view text) {
    if (field != nullptr) field->setStringValue(text);
}

Ref<NSString> stringFrom(std::string text) { return make<NSString>(std::move(text)); }

}  // namespace

void LumoStrobeTunerCocoaUIView::setupTemperaments() {
    // Once per panel
    if (mTemperamentsLoaded) return;
    mTemperamentsLoaded = true;

    // Text that is missing, does not parse or is no dictionary: the built-in table.
    Ref<NSDictionary> dictionary = temperamentDictionaryOfBundle(panelBundle());
    if (!dictionary) dictionary = builtInTemperamentDictionary();
    lumo::core::TemperamentSet set = temperamentSetFromDictionary(dictionary.get());
    appendUserScales(set, kTunerTuningHighest);
    mTemperamentTables = set.rows;
    mTemperamentCount = set.count;

    if (uiTuningPopUpButton == nullptr) return;
    for (const std::string& name : set.names) uiTuningPopUpButton->addItemWithTitle(name);

    if (!NSMenuItem::instancesRespondToSelector("setToolTip:")) return;
    const NSInteger n = uiTuningPopUpButton->numberOfItems();
    for (NSInteger k = kTuningMenuFixedItems; k < n; ++k) {
        const size_t row = static_cast<size_t>(k - kTuningMenuFixedItems);
        if (row >= set.toolTips.size()) break;
        if (NSMenuItem* item = uiTuningPopUpButton->itemAtIndex(k)) item->setToolTip(set.toolTips[row]);
    }
}

lumo::core::TunerSettings LumoStrobeTunerCocoaUIView::_settings() const {
    return {mReferencePitch, mTuning, mTonic, mTranspose};
}

std::span<const lumo::core::TemperamentTable> LumoStrobeTunerCocoaUIView::_temperamentRows() const {
    const size_t count =
        std::min(mTemperamentTables.size(), static_cast<size_t>(std::max<int32_t>(mTemperamentCount, 0)));
    return {mTemperamentTables.data(), count};
}

float LumoStrobeTunerCocoaUIView::_shownHz(int32_t& partial) const {
    // Locked, the reading is the string's: its chosen partial,
    // or the fundamental its partials fit (the detectors read stretched
    // partials sharp), or, while it is not measured, the detector's frequency.
    const lumo::core::PianoReading& piano = mReadout.pianoReading;
    partial = mPiano.locked() ? mPiano.partial : 0;
    if (partial >= 1) return lumo::core::toFloat(piano.partialHz);
    if (mPiano.locked() && piano.measured) return lumo::core::toFloat(piano.fundamentalHz);
    return mReadout.frequencyHz;
}

void LumoStrobeTunerCocoaUIView::updateTunerUI() {
    // An idle musician's display shows no note, whoever asks.
    if (mShowingIdle) return;
    int32_t partial = 0;
    const float shown = _shownHz(partial);
    const lumo::core::ScaleNoteDisplay d = noteDisplayOf(shown, partial);
    // Outside A0 to C8 the display keeps what it shows, the shown frequency included.
    if (!d.inRange) return;
    showText(uiNoteText, d.noteText);
    showText(uiAccidentalText, d.accidentalText);
    showText(uiOctaveText, d.octaveText);
    setTuningMeter(d.deviationSemitones);
    showText(uiActualPitchText, d.actualPitchText);
    showText(uiDiffPitchText, d.diffPitchText);
    showText(uiIdealPitchText, d.idealPitchText);
    if (mStrobeView != nullptr) mStrobeView->setFrequency(d.idealHz);
    mReadout.shownHz = mReadout.frequencyHz;
}

void LumoStrobeTunerCocoaUIView::updateTonicMenu() {
    // Rebuilt from scratch every time
    if (mTonicPopUpButton == nullptr) return;
    const lumo::core::TonicMenu menu = lumo::core::tonicMenu(_settings(), _temperamentRows());
    mTonicPopUpButton->removeAllItems();
    for (const std::string& title : menu.titles) mTonicPopUpButton->addItemWithTitle(title);
    mTonicPopUpButton->selectItemAtIndex(menu.selectedItem);
    mTonicPopUpButton->setEnabled(menu.enabled);
}

void LumoStrobeTunerCocoaUIView::updateTransposeText() {
    showText(uiTransposeText, lumo::core::transposeLabel(mTranspose));
}

Ref<NSString> LumoStrobeTunerCocoaUIView::plusMinusValueString(int32_t value) {
    return stringFrom(lumo::core::signedIntegerText(value));
}
