// The C functions the page calls (the worker the tuner's, the main thread the
// strobe's), and the native dumper the same way. Strings returned stay valid
// until the next call on the same object.
#include "WebStrobe.h"
#include "WebTuner.h"

#include <cstdint>

using lumo::web::WebStrobe;
using lumo::web::WebTuner;

extern "C" {

WebTuner* lumo_web_create(double sampleRateHz) { return new WebTuner(sampleRateHz); }

void lumo_web_destroy(WebTuner* tuner) { delete tuner; }

uint32_t lumo_web_block_length(const WebTuner* tuner) { return tuner->blockLength(); }

const char* lumo_web_process(WebTuner* tuner, const float* samples, uint32_t count) {
    return tuner->process(samples, count).c_str();
}

void lumo_web_set_settings(WebTuner* tuner, float referencePitchHz, int32_t tuning, int32_t tonic,
                           int32_t transpose) {
    tuner->setSettings({referencePitchHz, tuning, tonic, transpose});
}

// `ratios` holds rowCount rows of twelve floats.
void lumo_web_set_temperaments(WebTuner* tuner, const float* ratios, uint32_t rowCount) {
    std::vector<lumo::core::TemperamentTable> rows(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
        for (size_t i = 0; i < 12; ++i) rows[r][i] = ratios[r * 12 + i];
    tuner->setTemperaments(std::move(rows));
}

void lumo_web_set_needle_width(WebTuner* tuner, double points) { tuner->setNeedleWidth(points); }

const char* lumo_web_reading(WebTuner* tuner) { return tuner->reading().c_str(); }

const char* lumo_web_menus(WebTuner* tuner) { return tuner->menus().c_str(); }

WebStrobe* lumo_web_strobe_create() { return new WebStrobe(); }

void lumo_web_strobe_destroy(WebStrobe* strobe) { delete strobe; }

void lumo_web_strobe_measure(WebStrobe* strobe, double t, double deviationHz, double deviationCents) {
    strobe->measure(t, deviationHz, deviationCents);
}

void lumo_web_strobe_stop(WebStrobe* strobe, double t) { strobe->stop(t); }

const char* lumo_web_strobe_frame(WebStrobe* strobe, double t, double width) {
    return strobe->frame(t, width).c_str();
}

}
