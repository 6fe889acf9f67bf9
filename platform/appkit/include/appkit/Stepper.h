#pragma once
// A stepper: up and down arrows over a value kept within [minValue, maxValue].
// [main thread], like every view.
#include "appkit/Control.h"

class NSStepper : public NSControl {
public:
    double minValue() const { return mMin; }
    double maxValue() const { return mMax; }
    double increment() const { return mIncrement; }
    bool valueWraps() const { return mWraps; }
    // Each setter keeps min <= max and brings the value back into range.
    void setMinValue(double v);
    void setMaxValue(double v);
    void setIncrement(double v);  // ignored unless finite and > 0
    void setValueWraps(bool wraps) { mWraps = wraps; }

    // Values set from code are clamped to the range (a NaN is ignored).
    void setDoubleValue(double v);
    void setFloatValue(float v) { setDoubleValue(v); }
    void setIntValue(int v) { setDoubleValue(v); }
    double doubleValue() const { return mValue; }
    float floatValue() const { return static_cast<float>(mValue); }
    int intValue() const;

    // One click on the up or down arrow: moves by the increment, stopping at the
    // ends (or wrapping when valueWraps), then sends the action. false (nothing
    // changes) when not enabled.
    bool userIncrement();
    bool userDecrement();

    void drawRect(const NSRect& dirtyRect) override;
    // Adds "value", "min", "max", "increment".
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

private:
    void clampValue();
    double mMin = 0, mMax = 100, mIncrement = 1, mValue = 0;
    bool mWraps = false;
};
