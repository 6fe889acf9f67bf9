// The panel's direction displays: the flat, in-tune and sharp lights, the
// whole-cents text and the needle meter, all driven by whole cents.
#include "LumoStrobeTunerCocoaUIView.h"

#include "Tavi_TuningMeterView.h"
#include "core/Labels.h"
#include "core/NeedleGeometry.h"

NSImage* LumoStrobeTunerCocoaUIView::_dotImage(lumo::core::DotImage which) const {
    using lumo::core::DotImage;
    switch (which) {
        case DotImage::Red24: return mRed24x24.get();
        case DotImage::Green28: return mGreen28x28.get();
        case DotImage::Blue28: return mBlue28x28.get();
        case DotImage::Gray28: return mGray28x28.get();
        case DotImage::Gray24: break;
    }
    return mGray24x24.get();
}

void LumoStrobeTunerCocoaUIView::setTuningMeter(float deviationSemitones) {
    if (_showsTenths()) {
        // The musician's precise reading: tenths of a cent, rounded.
        const int32_t tenths = lumo::core::tenthsFromDeviation(deviationSemitones);
        const lumo::core::MeterLights lights = lumo::core::meterLightsOfTenths(tenths, mInTuneBandCents);
        if (mInTuneDot) mInTuneDot->setImage(_dotImage(lights.inTune));
        if (mFlatDot) mFlatDot->setImage(_dotImage(lights.flat));
        if (mSharpDot) mSharpDot->setImage(_dotImage(lights.sharp));
        if (tenths == mDisplayTenths) return;
        mDisplayTenths = tenths;
        mDisplayCent = -100;
        if (uiCentText) uiCentText->setStringValue(lumo::core::signedTenthsText(tenths));
        if (mTuningMeterView) mTuningMeterView->setCent(static_cast<float>(tenths) / 10.0f);
        return;
    }
    mDisplayTenths = INT32_MIN;
    const int32_t cents = lumo::core::centsFromDeviation(deviationSemitones);
    const lumo::core::MeterLights lights = lumo::core::meterLights(cents, mInTuneBandCents);
    // Set on every call, changed or not: they are plain image swaps.
    if (mInTuneDot) mInTuneDot->setImage(_dotImage(lights.inTune));
    if (mFlatDot) mFlatDot->setImage(_dotImage(lights.flat));
    if (mSharpDot) mSharpDot->setImage(_dotImage(lights.sharp));
    updateCentText(cents);
}

void LumoStrobeTunerCocoaUIView::updateCentText(int32_t cents) {
    if (cents == mDisplayCent) return;
    if (uiCentText) uiCentText->setStringValue(plusMinusValueString(cents));
    mDisplayCent = cents;
    if (mTuningMeterView) mTuningMeterView->setCent(static_cast<float>(cents));
}
