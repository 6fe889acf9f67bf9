/*
 * Keeps a display strobe moving between measurements and writes each frame's lit runs as JSON into
 * one reused string, so a returned frame lasts until the next frame().
 */
#include "WebStrobe.h"

#include "Json.h"

namespace lumo::web {

void WebStrobe::measure(double t, double deviationHz, double deviationCents) {
    mStrobe.measure(t, deviationHz, deviationCents);
    mShown = true;
}

void WebStrobe::stop(double t) {
    mStrobe.stop(t);
    mShown = false;
}

const std::string& WebStrobe::frame(double t, double width) {
    mStrobe.advanceTo(t);
    mJson = "{";
    json::key(mJson, "offset");
    mJson += '[';
    json::element(mJson, core::kStrobeSliceOffsetX);
    json::element(mJson, core::kStrobeSliceOffsetY);
    mJson += ']';
    json::key(mJson, "runs");
    mJson += '[';
    // A stopped strobe is still advanced above, but its "runs" array stays empty.
    if (mShown) {
        core::forEachDisplayStrobeSlice(mStrobe.phase(), core::strobeColumns(width), [&](const core::StrobeSlice& s) {
            json::element(mJson, s.runStart);
            json::element(mJson, s.run);
        });
    }
    mJson += "]}";
    return mJson;
}

}  // namespace lumo::web
