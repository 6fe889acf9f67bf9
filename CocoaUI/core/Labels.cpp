#include "core/Labels.h"

#include "core/TextFormat.h"

namespace lumo::core {

TonicMenu tonicMenu(const TunerSettings& settings, std::span<const TemperamentTable> rows) {
    TonicMenu menu;
    const float ref = settings.referencePitchHz;
    const int32_t c = normalizedTonic(settings.tonic);
    const TemperamentTable* row = rowForTuning(settings.tuning, rows);
    for (int32_t j = 0; j < 12; ++j) {
        float f;
        if (row == nullptr) {
            f = equalTemperamentHz(j - 9, ref);  // pitch class j of octave 4
        } else {
            // Same ideal as the note calculator gives for octave 4, in another
            // order of operations: the last bit may differ from it.
            const TemperamentTable& t = *row;
            f = ref * t[static_cast<std::size_t>((j + 12 - c) % 12)];
            f = f / t[static_cast<std::size_t>((21 - c) % 12)];
            if (c < 10 && j < c)
                f = f * 0.5f;
            else if (c >= 10 && j >= c)
                f = f + f;
        }
        menu.frequenciesHz[static_cast<std::size_t>(j)] = f;
        std::string& title = menu.titles[static_cast<std::size_t>(j)];
        title = gPitchNameTable[static_cast<std::size_t>(j)];
        title += " (";
        title += formatHz(static_cast<double>(f));
        title += ")";
    }
    menu.selectedItem = c;
    menu.enabled = row != nullptr;
    return menu;
}

std::string transposeLabel(int32_t transpose) {
    if (transpose == 0) return {};
    const int32_t pitchClass = normalizedTonic(transpose);
    // Beyond an octave the transposition table's empty entry 0 would name
    // nothing: a multiple of 12 sounds as C.
    const char* name = transpose >= -11 && transpose <= 11 ? gTransposeNameTable[static_cast<std::size_t>(pitchClass)]
                                                          : gPitchNameTable[static_cast<std::size_t>(pitchClass)];
    std::string label = "C = ";
    label += name;
    label += " (";
    if (transpose > 0) label += '+';
    appendInt(label, transpose);
    label += ")";
    return label;
}

namespace {

// The sign character of value, then its magnitude (64-bit: the magnitude of
// INT32_MIN does not fit in 32).
std::string signedMagnitude(int32_t value, int64_t* magnitude) {
    int sign = kSignZero;
    *magnitude = 0;
    if (value < 0) {
        sign = kSignNegative;
        *magnitude = -static_cast<int64_t>(value);
    } else if (value > 0) {
        sign = kSignPositive;
        *magnitude = value;
    }
    std::string text;
    appendCodeUnit(text, gPlusMinusSignTable[static_cast<std::size_t>(sign)]);
    return text;
}

}  // namespace

std::string signedIntegerText(int32_t value) {
    int64_t magnitude = 0;
    std::string text = signedMagnitude(value, &magnitude);
    appendInt(text, magnitude);
    return text;
}

std::string signedTenthsText(int32_t tenths) {
    int64_t magnitude = 0;
    std::string text = signedMagnitude(tenths, &magnitude);
    appendInt(text, magnitude / 10);
    text += '.';
    appendInt(text, magnitude % 10);
    return text;
}

}  // namespace lumo::core
