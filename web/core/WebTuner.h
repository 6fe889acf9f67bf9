// The tuner as the web page runs it: one stream of capture blocks in, one
// reading per block out, as a JSON object. The same code runs natively (the
// dumper the equality test compares with) and as WebAssembly in the page's
// worker, so both give the same bits.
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

    void setSettings(const core::TunerSettings& settings);
    // Rows in menu order; Tuning t >= 1 selects row t - 1.
    void setTemperaments(std::vector<core::TemperamentTable> rows);
    // The width of the needle picture, which centres every needle.
    void setNeedleWidth(double points) { mNeedleWidth = points; }

    // The frames of every capture block at this rate, as the unit cuts them.
    uint32_t blockLength() const { return mBlockLength; }

    // Takes one capture block and returns its reading. The block's time is
    // the audio time at its last frame.
    const std::string& process(const float* samples, uint32_t count);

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
    // The page reads the precise detector, as the musician's display does.
    core::ReadoutSettings mReadoutSettings{.preciseChosen = true};
    core::ReadoutState mReadout;
    core::LevelLights mLights{};
    double mNeedleWidth = 0.0;

    uint64_t mBlocks = 0;
    double mTime = 0.0;
    double mStrobeIndex = 0.0;  // the per-block strobe's phase index
    std::string mJson;
};

}  // namespace lumo::web
