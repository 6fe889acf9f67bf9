/*
 * Turns each capture block into one JSON reading: process() runs the core's readout, keeps the
 * outcome in members, has write() format them and then adds the strobe's part. reading() formats
 * the same members without a new block, so changed settings show on the last pitch. process(),
 * reading() and menus() share one string, and each overwrites what the one before returned.
 */
#include "WebTuner.h"

#include "Json.h"
#include "core/CaptureBlockLength.h"
#include "core/Labels.h"
#include "core/NeedleGeometry.h"
#include "core/ReadingGate.h"
#include "core/TextFormat.h"

namespace lumo::web {

using namespace json;

WebTuner::WebTuner(double sampleRateHz)
    : mRate(sampleRateHz), mBlockLength(core::captureBlockLength(sampleRateHz)) {
    mReadoutSettings.preciseChosen = true;
    mReadoutSettings.sensitivityPeak = core::sensitivityPeak(core::kMusicianSensitivityDbfs);
    mReadoutSettings.idleAfterSilence = true;
    mReadoutSettings.quickOnset = true;  // the first note as soon as live shows it
    core::prepareReadout(mReadout, sampleRateHz);
    // Gives reading() lights to show before the first block has come in.
    mLights = mReadout.level.show();
}

const std::string& WebTuner::process(const float* samples, uint32_t count) {
    ++mBlocks;
    // Counts every block as `count` frames, so all calls must pass the same length: at 44100 Hz
    // the second block of 3207 ends at 6414 / 44100 = 0.1454 s.
    mTime = mRate > 0.0 ? static_cast<double>(mBlocks) * static_cast<double>(count) / mRate : 0.0;
    const core::ReadoutEvents events = core::readBlock(mReadoutSettings, mReadout, {samples, count, mRate, mTime});
    mReadout.shownHz = mReadout.frequencyHz;
    mIdle = events.idle;
    if (events.levelLights) mLights = *events.levelLights;
    // write() closes the object; its last brace comes off again so that "strobe" can join, and
    // goes back on at the end.
    write();

    // The display strobe follows the blocks whose frequency was accepted.
    mJson.pop_back();
    key(mJson, "strobe");
    const float f = mReadout.frequencyHz;
    const core::NoteReading note = core::computeNoteReading(f, mSettings, mRows);
    // A note in range is not enough: a block whose frequency was not accepted stops the strobe
    // even when the reading shows a note.
    mStrobeMeasures = !mIdle && events.accepted && note.inRange;
    // While stopped, the two deviations keep their old values, so strobeMeasures() has to be
    // checked before they are read.
    if (mStrobeMeasures) {
        mStrobeDeviationHz = static_cast<double>(f) - static_cast<double>(note.idealHz);
        mStrobeDeviationCents = 100.0 * static_cast<double>(note.deviationSemitones);
        mJson += '[';
        element(mJson, mStrobeDeviationHz);
        element(mJson, mStrobeDeviationCents);
        mJson += ']';
    } else {
        mJson += "null";
    }
    mJson += '}';
    return mJson;
}

const std::string& WebTuner::reading() {
    write();
    return mJson;
}

const std::string& WebTuner::menus() {
    const core::TonicMenu menu = core::tonicMenu(mSettings, mRows);
    mJson = "{";
    key(mJson, "tonic_menu");
    mJson += '[';
    for (size_t i = 0; i < menu.titles.size(); ++i) {
        if (i > 0) mJson += ',';
        quoted(mJson, menu.titles[i]);
    }
    mJson += ']';
    flag(mJson, "tonic_enabled", menu.enabled);
    text(mJson, "transpose_label", core::transposeLabel(mSettings.transpose));
    mJson += '}';
    return mJson;
}

void WebTuner::write() {
    mJson = "{";
    integer(mJson, "block", static_cast<int64_t>(mBlocks));
    number(mJson, "t", mTime);
    integer(mJson, "length", mBlockLength);
    number(mJson, "peak", mReadout.peak);
    integer(mJson, "level", mReadout.level.level);
    key(mJson, "lights");
    mJson += '[';
    for (size_t i = 0; i < mLights.size(); ++i) {
        if (i > 0) mJson += ',';
        quoted(mJson, core::levelLightImageName(mLights[i]));
    }
    mJson += ']';
    number(mJson, "classic_hz", mReadout.scannedHz);
    number(mJson, "precise_hz", mReadout.preciseHz);
    number(mJson, "frequency", mReadout.frequencyHz);
    flag(mJson, "idle", mIdle);

    const core::NoteDisplay d = core::computeNoteDisplay(mReadout.frequencyHz, mSettings, mRows);
    // Depends on pitch and settings alone, so it can be true while the reading is idle and shows
    // dashes.
    flag(mJson, "in_range", d.inRange);
    // Idle wins over a note in range; with neither, the members from "note" on are left out of the
    // object.
    if (mIdle) {
        // No note: dashes, no needle, the lights off.
        text(mJson, "note", core::kIdleNoteText);
        text(mJson, "cents", core::kIdleCentsText);
        for (const char* name : {"actual", "diff", "ideal"}) text(mJson, name, core::kIdleHzText);
        text(mJson, "flat", core::dotImageName(core::DotImage::Gray24));
        text(mJson, "intune", core::dotImageName(core::DotImage::Gray28));
        text(mJson, "sharp", core::dotImageName(core::DotImage::Gray24));
        text(mJson, "needle", "");
    } else if (d.inRange) {
        text(mJson, "note", d.noteText + d.accidentalText + d.octaveText);
        text(mJson, "letter", d.noteText);
        text(mJson, "accidental", d.accidentalText);
        text(mJson, "octave", d.octaveText);
        integer(mJson, "note_number", d.noteNumber);
        number(mJson, "deviation", d.deviationSemitones);
        // The cents text, the dots and the needle all start from these tenths, so they agree with
        // each other: 0.034 semitones are 3.4 cents or 34 tenths, and the needle gets 3.4 back.
        const int32_t tenths = core::tenthsFromDeviation(d.deviationSemitones);
        text(mJson, "cents", core::signedTenthsText(tenths));
        integer(mJson, "tenths", tenths);
        number(mJson, "ideal_hz", d.idealHz);
        text(mJson, "actual", d.actualPitchText);
        text(mJson, "diff", d.diffPitchText);
        text(mJson, "ideal", d.idealPitchText);
        const core::MeterLights lights = core::meterLightsOfTenths(tenths);
        text(mJson, "flat", core::dotImageName(lights.flat));
        // The readout can hold the in-tune dot dark whatever the tenths say.
        text(mJson, "intune", core::dotImageName(mReadout.inTuneDark ? core::DotImage::Gray28 : lights.inTune));
        text(mJson, "sharp", core::dotImageName(lights.sharp));
        const core::NeedlePlacement needle = core::placeNeedle(static_cast<float>(tenths) / 10.0f,
                                                               core::kDefaultNeedleThreshold, mNeedleWidth);
        text(mJson, "needle", core::needleImageName(needle.image));
        number(mJson, "needle_x", needle.x);
        number(mJson, "needle_y", needle.y);
    }
    mJson += '}';
}

}  // namespace lumo::web
