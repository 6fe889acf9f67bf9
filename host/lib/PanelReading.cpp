/*
 * Copies what the panel shows into a plain PanelReading. PanelReader looks up its views by
 * identifier in the constructor and keeps unowned pointers to them, so the PanelHost must outlive
 * the reader. A read then asks the root view for the panel's state in one dictionary, and the
 * single views for their texts, images, needle, strobe and menus. A missing view throws during
 * construction, while a key missing from a dictionary turns quietly into an empty string, zero or
 * false.
 */
#include "PanelReading.h"

#include "HostError.h"
#include "PanelHost.h"

namespace lumo::host {
namespace {

// Fails at construction with the identifier in the message, so the read methods can use the stored
// views without null checks.
NSView* require(const PanelHost& panel, const char* identifier) {
    NSView* view = panel.viewNamed(identifier);
    if (!view) throw HostError(std::string("the panel has no view \"") + identifier + "\"");
    return view;
}

// Returns a copy, so the result outlives the dictionary it was read from.
std::string text(const NSDictionary* d, std::string_view key) {
    NSString* s = stringForKey(d, key);
    return s ? s->UTF8String() : std::string();
}

// An absent key and a stored 0 look the same here. Where the difference matters, read() tests
// numberForKey itself, as it does for "degrees" and "displayCycles".
double number(const NSDictionary* d, std::string_view key) {
    NSNumber* n = numberForKey(d, key);
    return n ? n->doubleValue() : 0.0;
}

// Gives one entry per array element. An element that is not a string becomes "" instead of being
// skipped, which keeps titles and tool tips matched by index. A missing array gives an empty list.
std::vector<std::string> texts(const NSDictionary* d, std::string_view key) {
    std::vector<std::string> out;
    NSArray* a = arrayForKey(d, key);
    for (size_t i = 0; a && i < a->count(); ++i) {
        auto* s = as<NSString>(a->objectAtIndex(i));
        out.push_back(s ? s->UTF8String() : std::string());
    }
    return out;
}

// What a text field or an image view shows, through its own accessor when it
// is the platform's class (inspection builds a whole dictionary per view),
// else through inspection.
std::string shownText(NSView* view) {
    if (const auto* field = as<NSTextField>(view)) return field->stringValue()->UTF8String();
    // The temporary dictionary lives until the end of this statement, long enough for text() to
    // copy the string out.
    return text(inspectView(view).get(), "text");
}
std::string shownImage(NSView* view) {
    // An image view with no image reads as "".
    if (const auto* imageView = as<NSImageView>(view))
        return imageView->image() ? imageView->image()->name() : std::string();
    return text(inspectView(view).get(), "image");
}

// A pop-up's item titles and tool tips ("" for none), as inspection names them.
void menuOf(NSView* view, std::vector<std::string>& titles, std::vector<std::string>* toolTips, bool* enabled) {
    // This branch appends to the lists, while the inspection branch below replaces them. Both give
    // the same result only when the caller passes empty vectors, as read() does. toolTips and
    // enabled may be null when the caller does not want them.
    if (const auto* menu = as<NSPopUpButton>(view)) {
        for (NSInteger i = 0; i < menu->numberOfItems(); ++i) {
            const NSMenuItem* item = menu->itemAtIndex(i);
            titles.push_back(item->title() ? item->title()->UTF8String() : std::string());
            if (toolTips) toolTips->push_back(item->toolTip() ? item->toolTip()->UTF8String() : std::string());
        }
        if (enabled) *enabled = menu->isEnabled();
        return;
    }
    Ref<NSDictionary> state = inspectView(view);
    titles = texts(state.get(), "titles");
    if (toolTips) *toolTips = texts(state.get(), "toolTips");
    if (enabled) {
        // A view that reports no "enabled" flag counts as disabled.
        NSNumber* flag = numberForKey(state.get(), "enabled");
        *enabled = flag && flag->boolValue();
    }
}

}  // namespace

PanelReader::PanelReader(const PanelHost& panel) : mPanel(panel.panelView()) {
    mNote = require(panel, "uiNoteText");
    mAccidental = require(panel, "uiAccidentalText");
    mOctave = require(panel, "uiOctaveText");
    mCents = require(panel, "uiCentText");
    mActual = require(panel, "uiActualPitchText");
    mDiff = require(panel, "uiDiffPitchText");
    mIdeal = require(panel, "uiIdealPitchText");
    mTranspose = require(panel, "uiTransposeText");
    mFlat = require(panel, "mFlatDot");
    mInTune = require(panel, "mInTuneDot");
    mSharp = require(panel, "mSharpDot");
    mMeter = require(panel, "mTuningMeterView");
    // The order matters: index i here becomes level[i] of the reading, whose first entry is the
    // bottom light.
    static const char* const levels[8] = {"mLevel0", "mLevel1", "mLevel2", "mLevel3",
                                          "mLevel4", "mLevel5", "mLevel6", "mLevel7"};
    for (int i = 0; i < 8; ++i) mLevel[i] = require(panel, levels[i]);
    mTonicMenu = require(panel, "mTonicPopUpButton");
    mTuningMenu = require(panel, "uiTuningPopUpButton");
    mReference = require(panel, "uiReferencePitchText");
    mStrobe = require(panel, "mStrobeView");
}

// Inspects the root view alone and none of the single views, which keeps it cheaper than read().
// The counts pass through a double, exact up to 2^53.
void PanelReader::readCounts(int64_t& blocks, int64_t& dropped) const {
    Ref<NSDictionary> state = inspectView(mPanel);
    blocks = int64_t(number(state.get(), "blocks"));
    dropped = int64_t(number(state.get(), "dropped"));
}

// Without withMenus the menu lists stay empty and tonicEnabled stays false, so a caller must not
// take that false for a disabled menu.
PanelReading PanelReader::read(double t, bool withMenus) const {
    PanelReading r;
    r.t = t;
    // One dictionary serves all the panel-wide fields. PanelReading::accepted() compares detected
    // with frequency for exact equality, so the two have to come from the same inspection.
    Ref<NSDictionary> state = inspectView(mPanel);
    r.detected = number(state.get(), "detected");
    r.frequency = number(state.get(), "frequency");
    r.displayed = number(state.get(), "displayFrequency");
    r.idealHz = number(state.get(), "idealFrequency");
    r.blockPeak = number(state.get(), "blockPeak");
    r.detectionThreshold = number(state.get(), "detectionThreshold");
    r.precise = number(state.get(), "precise");
    r.preciseCents = number(state.get(), "preciseCents");
    r.preciseNote = text(state.get(), "preciseNote");
    r.preciseIdealHz = number(state.get(), "preciseIdealFrequency");
    r.preciseIdeal = text(state.get(), "preciseIdeal");
    r.lock = text(state.get(), "lock");
    r.lockTargetHz = number(state.get(), "lockTarget");
    r.partial = int(number(state.get(), "partial"));
    r.partialHz = number(state.get(), "partialHz");
    r.partialCents = number(state.get(), "partialCents");
    r.fundamentalHz = number(state.get(), "fundamental");
    r.inharmonicity = number(state.get(), "inharmonicity");
    r.blocks = int64_t(number(state.get(), "blocks"));
    r.dropped = int64_t(number(state.get(), "dropped"));
    // The presence of "degrees" marks a scale. Without it the fields keep their defaults: degrees
    // 0, degree -1 and an empty description.
    if (NSNumber* degrees = numberForKey(state.get(), "degrees")) {
        r.degrees = degrees->longLongValue();
        NSNumber* degree = numberForKey(state.get(), "degree");
        // Under a scale with no degree reported yet, -1 is used because 0 could be mistaken for a
        // real degree.
        r.degree = degree ? degree->longLongValue() : -1;
        r.scale = text(state.get(), "scale");
    }
    r.string = text(state.get(), "string");
    r.stringNumber = int64_t(number(state.get(), "stringNumber"));

    r.note = shownText(mNote);
    r.accidental = shownText(mAccidental);
    r.octave = shownText(mOctave);
    r.cents = shownText(mCents);
    r.actual = shownText(mActual);
    r.diff = shownText(mDiff);
    r.ideal = shownText(mIdeal);
    r.transpose = shownText(mTranspose);
    r.flat = shownImage(mFlat);
    r.intune = shownImage(mInTune);
    r.sharp = shownImage(mSharp);
    for (int i = 0; i < 8; ++i) r.level[i] = shownImage(mLevel[i]);
    Ref<NSDictionary> meter = inspectView(mMeter);
    r.needle = text(meter.get(), "needle");
    r.needleX = number(meter.get(), "needleX");
    r.referenceText = shownText(mReference);
    Ref<NSDictionary> strobe = inspectView(mStrobe);
    // Tests for the key and not its value, so a strobe standing at exactly 0 cycles still counts
    // as one at display rate.
    r.displayRateStrobe = numberForKey(strobe.get(), "displayCycles") != nullptr;
    if (r.displayRateStrobe) {
        r.strobeCycles = number(strobe.get(), "displayCycles");
        r.strobeSpeed = number(strobe.get(), "displaySpeed");
        r.strobeTime = number(strobe.get(), "displayTime");
        r.strobeFrames = int64_t(number(strobe.get(), "displayFrames"));
    }
    if (withMenus) {
        menuOf(mTonicMenu, r.tonicMenu, nullptr, &r.tonicEnabled);
        menuOf(mTuningMenu, r.tuningMenu, &r.tuningToolTips, nullptr);
    }
    return r;
}

}  // namespace lumo::host
