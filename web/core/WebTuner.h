// The tuner as the web page runs it: the musician's display (the precise
// reading in tenths of a cent, the sensitivity, the idle state) over the
// core's block readout; one stream of capture blocks in, one reading per block
// out, as a JSON object. The same code runs natively (the dumper the equality
// test compares with) and as WebAssembly in the page's worker, so both give
// the same bits.
#pragma once

// [any thread] One instance per stream, used by one thread at a time.

#include "core/BlockReadout.h"
#include "core/NoteCalculator.h"
#include "core/Temperaments.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::web {

class WebTuner {
public:
    // A rate that is not positive reads no pitch.
    explicit WebTuner(double sampleRateHz);

    void setSettings(const core::TunerSettings& settings) { mSettings = settings; }
    // Rows in menu order; Tuning t >= 1 selects row t - 1.
    void setTemperaments(std::vector<core::TemperamentTable> rows) { mRows = std::move(rows); }
    // The width of the needle picture, which centres every needle.
    void setNeedleWidth(double points) { mNeedleWidth = points; }

    // The frames of every capture block at this rate, as the unit cuts them.
    uint32_t blockLength() const { return mBlockLength; }

    // Takes one capture block and returns its reading. The block's time is
    // the audio time at its last frame. "strobe" carries what the display
    // strobe measures ([deviation Hz, cents]), or null: it stops.
    const std::string& process(const float* samples, uint32_t count);

    // The last block's time ("t"): the audio time at its last frame.
    double time() const { return mTime; }

    // What the last block's "strobe" says: whether the strobe measures, and
    // the deviation it measures.
    bool strobeMeasures() const { return mStrobeMeasures; }
    double strobeDeviationHz() const { return mStrobeDeviationHz; }
    double strobeDeviationCents() const { return mStrobeDeviationCents; }

    // The reading of the settings alone (no block yet, or after a change).
    const std::string& reading();

    // The texts the settings give: the tonic menu's titles and whether it
    // applies, and the transposition label.
    const std::string& menus();

private:
    void write();

    double mRate;
    uint32_t mBlockLength;
    core::TunerSettings mSettings;
    std::vector<core::TemperamentTable> mRows;
    core::ReadoutSettings mReadoutSettings;
    core::ReadoutState mReadout;
    core::LevelLights mLights{};
    double mNeedleWidth = 0.0;

    uint64_t mBlocks = 0;
    double mTime = 0.0;
    bool mIdle = true;  // no note before the first reading
    bool mStrobeMeasures = false;
    double mStrobeDeviationHz = 0.0;
    double mStrobeDeviationCents = 0.0;
    std::string mJson;
};

}  // namespace lumo::web
