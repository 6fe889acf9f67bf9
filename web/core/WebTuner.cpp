#include "WebTuner.h"

#include "core/CaptureBlockLength.h"
#include "core/Labels.h"
#include "core/NeedleGeometry.h"
#include "core/StrobeGeometry.h"
#include "core/TextFormat.h"

#include <cmath>
#include <cstdio>

namespace lumo::web {

namespace {

// The strobe shows only blocks louder than this peak.
constexpr double kStrobePeakThreshold = 0.01;
// The strobe's columns: the width of its view in the panel's interface file.
constexpr double kStrobeViewWidth = 688.0;

void key(std::string& out, const char* name) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

// Every character the texts hold is printable and neither a quote nor a
// backslash, but the temperament names come from outside.
void quoted(std::string& out, const std::string& value) {
    out += '"';
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20) continue;
        out += static_cast<char>(c);
    }
    out += '"';
}

void text(std::string& out, const char* name, const std::string& value) {
    key(out, name);
    quoted(out, value);
}

// Nine significant digits give every float back bit for bit.
void number(std::string& out, const char* name, float value) {
    key(out, name);
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    out += buffer;
}

void number(std::string& out, const char* name, double value) {
    key(out, name);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    out += std::isfinite(value) ? buffer : "null";
}

void integer(std::string& out, const char* name, int64_t value) {
    key(out, name);
    core::appendInt(out, value);
}

// Tenths of a cent with the panel's sign characters: "+19.6", "±0.0", "-3.2".
std::string tenthsText(float deviationSemitones) {
    const double cents = static_cast<double>(deviationSemitones) * 100.0;
    std::string digits;
    core::appendFixed(digits, std::fabs(cents), 1);
    std::string out;
    const int sign = digits == "0.0" ? core::kSignZero : cents > 0.0 ? core::kSignPositive : core::kSignNegative;
    core::appendCodeUnit(out, core::gPlusMinusSignTable[static_cast<size_t>(sign)]);
    return out + digits;
}

}  // namespace

WebTuner::WebTuner(double sampleRateHz)
    : mRate(sampleRateHz), mBlockLength(core::captureBlockLength(sampleRateHz)) {
    core::prepareReadout(mReadout, sampleRateHz);
    mLights = mReadout.level.show();
}

void WebTuner::setSettings(const core::TunerSettings& settings) { mSettings = settings; }

void WebTuner::setTemperaments(std::vector<core::TemperamentTable> rows) { mRows = std::move(rows); }

const std::string& WebTuner::process(const float* samples, uint32_t count) {
    ++mBlocks;
    mTime = mRate > 0.0 ? static_cast<double>(mBlocks) * static_cast<double>(count) / mRate : 0.0;
    const core::ReadoutEvents events = core::readBlock(mReadoutSettings, mReadout, {samples, count, mRate, mTime});
    mReadout.shownHz = mReadout.frequencyHz;
    if (events.levelLights) mLights = *events.levelLights;
    const float rate = static_cast<float>(mRate);
    write();
    // The per-block strobe: the lit runs of this block at the ideal frequency.
    mJson.pop_back();
    key(mJson, "strobe");
    mJson += '[';
    const core::NoteReading note = core::computeNoteReading(mReadout.shownHz, mSettings, mRows);
    if (note.inRange && static_cast<double>(mReadout.peak) > kStrobePeakThreshold) {
        const core::StrobePhase phase = core::advanceStrobePhase(mStrobeIndex, rate, note.idealHz, count);
        if (phase.valid) mStrobeIndex = phase.frameIndex;
        bool first = true;
        core::forEachStrobeSlice(samples, count, phase, core::strobeColumns(kStrobeViewWidth),
                                 [&](const core::StrobeSlice& s) {
                                     if (!first) mJson += ',';
                                     first = false;
                                     core::appendInt(mJson, static_cast<int64_t>(s.runStart));
                                     mJson += ',';
                                     core::appendInt(mJson, static_cast<int64_t>(s.run));
                                 });
    }
    mJson += "]}";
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
    key(mJson, "tonic_enabled");
    mJson += menu.enabled ? "true" : "false";
    text(mJson, "transpose_label", core::transposeLabel(mSettings.transpose));
    // Where the strobe's bar slices land, from their source columns.
    key(mJson, "strobe_offset");
    mJson += '[';
    core::appendInt(mJson, static_cast<int64_t>(core::kStrobeSliceOffsetX));
    mJson += ',';
    core::appendInt(mJson, static_cast<int64_t>(core::kStrobeSliceOffsetY));
    mJson += ']';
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
    number(mJson, "frequency", mReadout.shownHz);

    const core::NoteDisplay d = core::computeNoteDisplay(mReadout.shownHz, mSettings, mRows);
    key(mJson, "in_range");
    mJson += d.inRange ? "true" : "false";
    if (d.inRange) {
        text(mJson, "note", d.noteText + d.accidentalText + d.octaveText);
        text(mJson, "letter", d.noteText);
        text(mJson, "accidental", d.accidentalText);
        text(mJson, "octave", d.octaveText);
        integer(mJson, "note_number", d.noteNumber);
        number(mJson, "deviation", d.deviationSemitones);
        text(mJson, "cents", tenthsText(d.deviationSemitones));
        integer(mJson, "whole_cents", core::centsFromDeviation(d.deviationSemitones));
        number(mJson, "ideal_hz", d.idealHz);
        text(mJson, "actual", d.actualPitchText);
        text(mJson, "diff", d.diffPitchText);
        text(mJson, "ideal", d.idealPitchText);
        const float cents = static_cast<float>(static_cast<double>(d.deviationSemitones) * 100.0);
        const core::MeterLights lights = core::meterLights(core::centsFromDeviation(d.deviationSemitones));
        text(mJson, "flat", core::dotImageName(lights.flat));
        text(mJson, "intune", core::dotImageName(mReadout.inTuneDark ? core::DotImage::Gray28 : lights.inTune));
        text(mJson, "sharp", core::dotImageName(lights.sharp));
        const core::NeedlePlacement needle = core::placeNeedle(cents, core::kDefaultNeedleThreshold, mNeedleWidth);
        text(mJson, "needle", core::needleImageName(needle.image));
        number(mJson, "needle_x", needle.x);
        number(mJson, "needle_y", needle.y);
    }
    mJson += '}';
}

}  // namespace lumo::web
