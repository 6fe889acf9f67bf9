// The tuning model on the panel: temperaments, note display, tonic menu and
// labels. Thin methods: the arithmetic lives in the core.
#include "LumoStrobeTunerCocoaUIView.h"

#include <algorithm>
#include <span>

#include "PanelBundle.h"
#include "Tavi_StrobeView.h"
#include "core/Labels.h"
#include "core/NoteCalculator.h"

namespace {

void showText(NSTextField* field, std::string_view text) {
    if (field != nullptr) field->setStringValue(text);
}

Ref<NSString> stringFrom(std::string text) { return make<NSString>(std::move(text)); }

// The temperament dictionary of the resource, or nullptr when the resource is
// missing, unreadable, not a property list or not a dictionary.
Ref<NSDictionary> readTemperamentsResource() {
    NSBundle* bundle = panelBundle();
    if (bundle == nullptr) return nullptr;
    const std::string path = bundle->pathForResource("Temperaments", "txt");
    if (path.empty()) return nullptr;
    Ref<NSString> text = NSString::stringWithContentsOfURL(NSURL::fileURLWithPath(path).get(),
                                                           NSUnicodeStringEncoding, nullptr);
    if (!text) return nullptr;
    Ref<NSObject> list = text->propertyList();
    return Ref<NSDictionary>::retain(as<NSDictionary>(list.get()));
}

Ref<NSDictionary> builtInTemperaments() {
    Ref<NSObject> list = make<NSString>(std::string(lumo::core::kBuiltInTemperamentsText))->propertyList();
    return Ref<NSDictionary>::retain(as<NSDictionary>(list.get()));
}

// floatValue of an element; elements that are neither strings nor numbers count as 0.
float elementValue(const NSObject* element) {
    if (const NSString* s = as<NSString>(element)) return s->floatValue();
    if (const NSNumber* n = as<NSNumber>(element)) return n->floatValue();
    return 0.0f;
}

// An entry whose value is not an array has no elements, and is rejected.
lumo::core::TemperamentEntry entryFor(const NSString* name, const NSObject* value) {
    lumo::core::TemperamentEntry entry;
    entry.name = name->UTF8String();
    if (const NSArray* elements = as<NSArray>(value)) {
        entry.elementCount = elements->count();
        const size_t used = std::min(elements->count(), lumo::core::kTemperamentRowLength);
        for (size_t j = 0; j < used; ++j) entry.values[j] = elementValue(elements->objectAtIndex(j));
    }
    return entry;
}

}  // namespace

void LumoStrobeTunerCocoaUIView::setupTemperaments() {
    // main thread; once per panel
    if (mTemperamentsLoaded) return;
    mTemperamentsLoaded = true;

    Ref<NSDictionary> dictionary = readTemperamentsResource();
    if (!dictionary) dictionary = builtInTemperaments();
    if (!dictionary) dictionary = NSDictionary::dictionary();

    Ref<NSArray> names = dictionary->allKeys()->sortedArrayUsingCaseInsensitiveCompare();
    std::vector<lumo::core::TemperamentEntry> entries;
    entries.reserve(names->count());
    for (size_t i = 0; i < names->count(); ++i) {
        const NSString* name = as<NSString>(names->objectAtIndex(i));
        entries.push_back(entryFor(name, dictionary->objectForKey(name)));
    }

    const lumo::core::TemperamentSet set = lumo::core::buildTemperaments(entries);
    for (size_t i = 0; i < set.rejectedCount; ++i) NSLogString(std::string(lumo::core::kInvalidTemperamentMessage));
    mTemperamentTables = set.rows;
    mTemperamentCount = set.count;

    if (uiTuningPopUpButton == nullptr) return;
    for (const std::string& name : set.names) uiTuningPopUpButton->addItemWithTitle(name);

    if (!NSMenuItem::instancesRespondToSelector("setToolTip:")) return;
    const NSInteger n = uiTuningPopUpButton->numberOfItems();
    for (NSInteger k = 2; k < n; ++k) {
        const size_t row = static_cast<size_t>(k - 2);
        if (row >= set.toolTips.size()) break;
        if (NSMenuItem* item = uiTuningPopUpButton->itemAtIndex(k)) item->setToolTip(set.toolTips[row]);
    }
}

namespace {

lumo::core::TunerSettings settingsOf(const LumoStrobeTunerCocoaUIView& panel) {
    return {panel.mReferencePitch, panel.mTuning, panel.mTonic, panel.mTranspose};
}

std::span<const lumo::core::TemperamentTable> rowsOf(const LumoStrobeTunerCocoaUIView& panel) {
    const size_t count = std::min(panel.mTemperamentTables.size(),
                                  static_cast<size_t>(std::max<int32_t>(panel.mTemperamentCount, 0)));
    return {panel.mTemperamentTables.data(), count};
}

}  // namespace

void LumoStrobeTunerCocoaUIView::updateTunerUI() {
    // main thread
    const lumo::core::NoteDisplay d = lumo::core::computeNoteDisplay(mFrequency, settingsOf(*this), rowsOf(*this));
    // Outside A0 to C8 the display keeps what it shows, mDisplayFrequency included.
    if (!d.inRange) return;
    showText(uiNoteText, d.noteText);
    showText(uiAccidentalText, d.accidentalText);
    showText(uiOctaveText, d.octaveText);
    setTuningMeter(d.deviationSemitones);
    showText(uiActualPitchText, d.actualPitchText);
    showText(uiDiffPitchText, d.diffPitchText);
    showText(uiIdealPitchText, d.idealPitchText);
    if (mStrobeView != nullptr) mStrobeView->setFrequency(d.idealHz);
    mDisplayFrequency = mFrequency;
}

Ref<NSString> LumoStrobeTunerCocoaUIView::plusMinusFloatString(float hz) {
    return stringFrom(lumo::core::plusMinusFloatString(hz));
}

void LumoStrobeTunerCocoaUIView::updateTonicMenu() {
    // main thread; rebuilt from scratch every time
    if (mTonicPopUpButton == nullptr) return;
    const lumo::core::TonicMenu menu = lumo::core::tonicMenu(settingsOf(*this), rowsOf(*this));
    mTonicPopUpButton->removeAllItems();
    for (const std::string& title : menu.titles) mTonicPopUpButton->addItemWithTitle(title);
    mTonicPopUpButton->selectItemAtIndex(menu.selectedItem);
    mTonicPopUpButton->setEnabled(menu.enabled);
}

void LumoStrobeTunerCocoaUIView::updateTransposeText() {
    // main thread
    showText(uiTransposeText, lumo::core::transposeLabel(mTranspose));
}

Ref<NSString> LumoStrobeTunerCocoaUIView::plusMinusValueString(int32_t value) {
    return stringFrom(lumo::core::plusMinusValueString(value));
}

NSString* LumoStrobeTunerCocoaUIView::plusMinusZeroString() {
    // main thread; the same object on every call, released with the panel
    if (!mPlusMinusZeroString) mPlusMinusZeroString = stringFrom(std::string(lumo::core::kPlusMinusZeroText));
    return mPlusMinusZeroString.get();
}
