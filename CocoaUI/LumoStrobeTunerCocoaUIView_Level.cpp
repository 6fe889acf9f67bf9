// The level meter's lights on the panel; the core's readout computes them.
#include "LumoStrobeTunerCocoaUIView.h"

void LumoStrobeTunerCocoaUIView::setLevelMeter() {
    _showLevelLights(mReadout.level.show());
}

void LumoStrobeTunerCocoaUIView::_showLevelLights(const lumo::core::LevelLights& lights) {
    // All eight every time, top light first.
    NSImageView* const column[8] = {mLevel0, mLevel1, mLevel2, mLevel3, mLevel4, mLevel5, mLevel6, mLevel7};
    for (int i = 7; i >= 0; --i) {
        NSImage* image = nullptr;
        switch (lights[static_cast<size_t>(i)]) {
            case lumo::core::LevelLight::Gray: image = mGray16x16.get(); break;
            case lumo::core::LevelLight::Green: image = mGreen16x16.get(); break;
            case lumo::core::LevelLight::Yellow: image = mYellow16x16.get(); break;
            case lumo::core::LevelLight::Red: image = mRed16x16.get(); break;
        }
        if (column[i] != nullptr) column[i]->setImage(image);
    }
}
