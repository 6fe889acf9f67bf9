/*
 * Turns property-list text into the entries from which the core builds a temperament set. The
 * bundle's resource and the built-in text go through the same parser, so both give the same kind
 * of dictionary. A failure on the way travels as a null reference, and a null dictionary ends as
 * an empty entry list.
 */
#include "PanelTemperaments.h"

#include "TunerUnitProperties.h"

#include <algorithm>

Ref<NSDictionary> temperamentDictionaryFromText(const NSString* text) {
    if (text == nullptr) return nullptr;
    Ref<NSObject> list = text->propertyList();
    // The cast gives null for any other top-level type. The result takes its own reference because
    // `list` drops its one on return.
    return Ref<NSDictionary>::retain(as<NSDictionary>(list.get()));
}

Ref<NSDictionary> temperamentDictionaryOfBundle(const NSBundle* bundle) {
    if (bundle == nullptr) return nullptr;
    const std::string path = bundle->pathForResource("Temperaments", "txt");
    if (path.empty()) return nullptr;
    Ref<NSString> text =
        NSString::stringWithContentsOfURL(NSURL::fileURLWithPath(path).get(), NSUnicodeStringEncoding, nullptr);
    return temperamentDictionaryFromText(text.get());
}

Ref<NSDictionary> builtInTemperamentDictionary() {
    return temperamentDictionaryFromText(make<NSString>(std::string(lumo::core::kBuiltInTemperamentsText)).get());
}

namespace {

// Numbers in an old-style text property list arrive as strings, so strings are converted as well
// as number objects.
float elementValue(const NSObject* element) {
    if (const NSString* s = as<NSString>(element)) return s->floatValue();
    if (const NSNumber* n = as<NSNumber>(element)) return n->floatValue();
    return 0.0f;
}

lumo::core::TemperamentEntry entryFor(const NSString* name, const NSObject* value) {
    lumo::core::TemperamentEntry entry;
    entry.name = name->UTF8String();
    if (const NSArray* elements = as<NSArray>(value)) {
        // Keeps the array's full length, while the loop below copies at most kTemperamentRowLength
        // values. A longer array cannot overrun the row, yet the core still sees its real size.
        entry.elementCount = elements->count();
        const size_t used = std::min(elements->count(), lumo::core::kTemperamentRowLength);
        for (size_t j = 0; j < used; ++j) entry.values[j] = elementValue(elements->objectAtIndex(j));
    }
    return entry;
}

}  // namespace

lumo::core::TemperamentSet temperamentSetFromDictionary(const NSDictionary* dictionary) {
    std::vector<lumo::core::TemperamentEntry> entries;
    if (dictionary != nullptr) {
        // Dictionary keys come in no dependable order; sorting gives the entries a repeatable one.
        Ref<NSArray> names = dictionary->allKeys()->sortedArrayUsingCaseInsensitiveCompare();
        entries.reserve(names->count());
        for (size_t i = 0; i < names->count(); ++i) {
            const NSString* name = as<NSString>(names->objectAtIndex(i));
            if (name != nullptr) entries.push_back(entryFor(name, dictionary->objectForKey(name)));
        }
    }
    lumo::core::TemperamentSet set = lumo::core::buildTemperaments(entries, kTunerTuningHighest);
    for (size_t i = 0; i < set.rejectedCount; ++i) NSLogString(std::string(lumo::core::kInvalidTemperamentMessage));
    if (set.droppedCount > 0)
        NSLogString("*** Too many temperaments: only the first " + std::to_string(kTunerTuningHighest) +
                    " are loaded. ***");
    return set;
}
