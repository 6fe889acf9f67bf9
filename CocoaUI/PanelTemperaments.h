#pragma once
// Reading the Temperaments resource into rows, titles and tool tips. The
// resource is outside input: any text, any shape, never fails the panel.
#include "core/Temperaments.h"
#include "foundation/Foundation.h"

// The dictionary in `text`, or nullptr when the text does not parse or its top
// level is not a dictionary. [main thread]
Ref<NSDictionary> temperamentDictionaryFromText(const NSString* text);

// The resource "Temperaments" ("txt", UTF-16) of the bundle, or nullptr when
// the bundle or the resource is missing, unreadable or not a dictionary.
Ref<NSDictionary> temperamentDictionaryOfBundle(const NSBundle* bundle);

// The built-in Pythagorean dictionary, for when the resource gives none.
Ref<NSDictionary> builtInTemperamentDictionary();

// Entries in case-insensitive order of their names; an entry whose value is
// not an array has no elements, and elements that are neither strings nor
// numbers count as 0. Then the rows, logging one line per rejected entry.
// [main thread]
lumo::core::TemperamentSet temperamentSetFromDictionary(const NSDictionary* dictionary);
