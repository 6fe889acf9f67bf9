#pragma once
// A steady sine at amplitude 0.5 into a plug-in's first input for `seconds`,
// in slices of `slice` frames, waiting for the worker after each: the output
// ports are then the tone's reading.
#include <cmath>
#include <cstdint>

#include "LilvRunner.h"

inline void playSteadyTone(lumo::lv2::LilvRunner& host, double rate, double hz, uint32_t slice,
                           double seconds = 0.5) {
    const uint32_t in = host.audioInputs()[0];
    for (uint64_t frame = 0; frame < uint64_t(rate * seconds); frame += slice) {
        float* buffer = host.audio(in);
        for (uint32_t i = 0; i < slice; ++i)
            buffer[i] = float(0.5 * std::sin(2 * M_PI * hz * double(frame + i) / rate));
        host.run(slice);
        host.waitForWorker();
    }
}
