#pragma once
// Reading and writing a unit's global properties as a test host does, and its
// saved state (ClassInfo) in and out.
#include "audiounit/AudioUnit.h"
#include "foundation/Collections.h"
#include "foundation/CoreFoundation.h"

#include <gtest/gtest.h>

namespace lumo::test {

// [main thread] The whole value; the size the unit answers is not checked.
template <class T>
OSStatus getGlobalProperty(AudioUnit unit, AudioUnitPropertyID id, T& value) {
    UInt32 size = sizeof value;
    return AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, &value, &size);
}

// [main thread] The unit's saved state, a reference of the caller's; a
// failed read fails the test and gives an empty reference.
inline Ref<NSDictionary> saveClassInfo(AudioUnit unit) {
    CFDictionaryRef state = nullptr;
    EXPECT_EQ(getGlobalProperty(unit, kAudioUnitProperty_ClassInfo, state), noErr);
    return Ref<NSDictionary>::adopt(const_cast<NSDictionary*>(state));
}

// [main thread] Any object as saved state, as a host restoring a project does.
inline OSStatus restoreClassInfo(AudioUnit unit, const NSObject* state) {
    CFTypeRef ref = state;
    return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &ref, sizeof ref);
}

}  // namespace lumo::test
