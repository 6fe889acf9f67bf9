#pragma once
// Reading the scalar values of an interface file. OpenStep property lists hold
// every scalar as a string; typed numbers (<*I…>, <*R…>, <*B…>) are taken too.
// [pure]
#include "foundation/Foundation.h"

namespace appkit_internal {
bool numberValue(const NSObject* v, double* out);   // the whole text must be a finite number
bool integerValue(const NSObject* v, long* out);    // a whole number
bool boolValue(const NSObject* v, bool* out);       // YES / NO (also true/false, 1/0)
const NSString* stringValue(const NSObject* v);     // nullptr when not a string
std::string describeKind(const NSObject* v);        // "a string", "an array", … for messages
}  // namespace appkit_internal
