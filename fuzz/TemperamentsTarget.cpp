// The Temperaments resource as the panel reads it: any bytes, decoded as the
// panel decodes the file (UTF-16 by its byte-order mark, else as UTF-8 text),
// parsed, turned into rows through the panel's own reading, and then every
// row (and Tunings past the last) driven through the note calculator and the
// tonic menu with settings drawn from the same bytes.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "PanelTemperaments.h"
#include "core/Labels.h"
#include "core/NoteCalculator.h"
#include "foundation/Foundation.h"

#include <cmath>
#include <cstdint>

namespace {

const bool quietLog = [] {
    Log::setSink([](const std::string&) {});
    return true;
}();

void checkSet(const lumo::core::TemperamentSet& set) {
    FUZZ_CHECK(set.count >= 0);
    FUZZ_CHECK(set.rows.size() == static_cast<size_t>(set.count));
    FUZZ_CHECK(set.names.size() == set.rows.size());
    FUZZ_CHECK(set.toolTips.size() == set.rows.size());
}

void driveNotes(const lumo::core::TemperamentSet& set, FuzzInput& in) {
    lumo::core::TunerSettings settings;
    // Reference pitches in and outside the panel's range, any Tuning and tonic.
    settings.referencePitchHz = in.choose(4) ? 349.0f + static_cast<float>(in.choose(151)) : in.real32();
    settings.tonic = in.choose(4) ? static_cast<int32_t>(in.choose(12)) : static_cast<int32_t>(in.word());
    settings.transpose = in.choose(4) ? static_cast<int32_t>(in.choose(23)) - 11 : static_cast<int32_t>(in.word());
    const float frequencies[] = {440.0f, 27.5f, 4186.0f, 26.716f, 4308.669f, in.real32()};
    for (int32_t tuning = -1; tuning <= set.count + 1; ++tuning) {
        settings.tuning = tuning;
        for (float hz : frequencies) {
            const lumo::core::NoteDisplay note = lumo::core::computeNoteDisplay(hz, settings, set.rows);
            if (note.inRange) {
                FUZZ_CHECK(note.noteNumber >= lumo::core::kLowestNoteNumber &&
                           note.noteNumber <= lumo::core::kHighestNoteNumber);
                FUZZ_CHECK(note.writtenPitchClass >= 0 && note.writtenPitchClass < 12);
                FUZZ_CHECK(!note.noteText.empty() && !note.actualPitchText.empty());
            }
        }
        const lumo::core::TonicMenu menu = lumo::core::tonicMenu(settings, set.rows);
        FUZZ_CHECK(menu.selectedItem >= 0 && menu.selectedItem < 12);
        for (const std::string& title : menu.titles) FUZZ_CHECK(!title.empty());
    }
    settings.tuning = static_cast<int32_t>(in.word());  // far past the loaded rows
    (void)lumo::core::computeNoteDisplay(440.0f, settings, set.rows);
    (void)lumo::core::transposeLabel(settings.transpose);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    // The text is the first part; what follows a NUL byte draws the settings.
    size_t textBytes = 0;
    while (textBytes < size && data[textBytes] != 0) ++textBytes;
    // UTF-16 files have NULs of their own: a byte-order mark keeps the whole input as text.
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (utf16) textBytes = size;

    Ref<NSString> text = NSString::stringWithBytes(data, textBytes, utf16 ? NSUnicodeStringEncoding : NSUTF8StringEncoding);
    Ref<NSDictionary> dictionary = temperamentDictionaryFromText(text.get());
    const lumo::core::TemperamentSet set =
        temperamentSetFromDictionary(dictionary ? dictionary.get() : builtInTemperamentDictionary().get());
    checkSet(set);
    if (!dictionary) FUZZ_CHECK(set.count == 1);  // the built-in table stands in

    FuzzInput settings(data + textBytes, size - textBytes);
    driveNotes(set, settings);
    return 0;
}
