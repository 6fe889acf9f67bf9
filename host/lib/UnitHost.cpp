/*
 * Finds, creates and runs one audio unit through the host calls alone. findTunerComponent()
 * registers a bundle and remembers its component; a UnitHost then creates an instance, which must
 * be configured and initialized before it renders. During a render the unit calls back into
 * provideInput(), which finds the caller's planes through mCurrentInput. Outside the render path a
 * refused call becomes a HostError; renderSlice() hands back the status instead.
 */
#include "UnitHost.h"

#include "Formatted.h"
#include "HostError.h"
#include "TunerUnitProperties.h"
#include "audiounit/StreamFormats.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace lumo::host {
namespace {

std::vector<AudioComponent> allComponents() {
    std::vector<AudioComponent> list;
    // A description of all zeros matches every component. The search resumes after the component
    // it is given and ends with null.
    AudioComponentDescription any{};
    for (AudioComponent c = AudioComponentFindNext(nullptr, &any); c; c = AudioComponentFindNext(c, &any))
        list.push_back(c);
    return list;
}

std::string componentName(AudioComponent c) {
    CFStringRef name = nullptr;
    // A component without a readable name gives "", so a list can still be searched past it. The
    // copied name belongs to this function, which releases it once the text is taken.
    if (AudioComponentCopyName(c, &name) != noErr || !name) return "";
    std::string text = name->UTF8String();
    CFRelease(name);
    return text;
}

// The entry of the first component its Info.plist declares.
NSDictionary* declaredComponent(NSBundle* bundle) {
    NSArray* entries = bundle ? arrayForKey(bundle->infoDictionary(), "AudioComponents") : nullptr;
    return entries && entries->count() > 0 ? as<NSDictionary>(entries->objectAtIndex(0)) : nullptr;
}

// A loaded bundle whose code lacks the factory its Info.plist names holds
// another library: the loader's words for the missing symbol, or "".
std::string missingFactory(NSBundle* bundle) {
    // Without a declared factory or a loaded image there is nothing to look up, and "" tells the
    // caller that no cause was found here.
    NSString* name = stringForKey(declaredComponent(bundle), "factoryFunction");
    if (!name || !bundle->dlopenHandle()) return "";
    ::dlerror();
    // The dlerror() call before this clears any older message, so the one read after it belongs to
    // this lookup.
    if (::dlsym(bundle->dlopenHandle(), name->UTF8String().c_str())) return "";
    const char* why = ::dlerror();
    return why ? why : std::string("no ") + name->UTF8String() + " in its code";
}

// A bundle registered earlier (under another spelling of its path) is found by
// the name its Info.plist gives its first component.
AudioComponent findByDeclaredName(const std::string& bundlePath) {
    NSDictionary* declared = declaredComponent(NSBundle::bundleWithPath(bundlePath));
    if (!declared) return nullptr;
    NSString* name = stringForKey(declared, "name");
    if (!name) return nullptr;
    // Searches the components of the whole system, not only this bundle's, and takes the first
    // whose name is exactly the same.
    for (AudioComponent c : allComponents())
        if (componentName(c) == name->UTF8String()) return c;
    return nullptr;
}

// `what` ends the sentence "the tuner unit refused ...", so callers pass pieces such as "the slice
// size" or "to reset".
void check(OSStatus status, const std::string& what) {
    if (status != noErr) throw HostError("the tuner unit refused " + what + ": " + statusText(status));
}

}  // namespace

std::string statusText(OSStatus status) {
    const char* meaning = "";
    switch (status) {
    case kAudioUnitErr_InvalidProperty: meaning = "invalid property"; break;
    case kAudioUnitErr_InvalidParameter: meaning = "invalid parameter"; break;
    case kAudioUnitErr_InvalidElement: meaning = "invalid element"; break;
    case kAudioUnitErr_FormatNotSupported: meaning = "format not supported"; break;
    case kAudioUnitErr_InvalidPropertyValue: meaning = "invalid property value"; break;
    case kAudioUnitErr_TooManyFramesToProcess: meaning = "too many frames"; break;
    case kAudioUnitErr_Uninitialized: meaning = "not initialized"; break;
    case kAudioUnitErr_FailedInitialization: meaning = "initialization failed"; break;
    case kAudio_FileNotFoundError: meaning = "resource not found"; break;
    case kAudio_MemFullError: meaning = "out of memory"; break;
    case kAudio_UnimplementedError: meaning = "unimplemented"; break;
    case kAudio_ParamError: meaning = "bad argument"; break;
    default: break;
    }
    // A code not listed above keeps an empty meaning and shows its number alone, as in "status
    // -1".
    std::string text = "status " + std::to_string(status);
    if (*meaning) text += std::string(" (") + meaning + ")";
    return text;
}

AudioComponent findTunerComponent(const std::string& bundlePath) {
    static std::mutex mutex;
    static std::map<std::string, AudioComponent> found;
    // Held until the function returns, so two threads cannot register the same bundle at once or
    // mix up each other's before and after lists.
    std::lock_guard lock(mutex);

    struct stat st{};
    if (::stat((bundlePath + "/Contents/Info.plist").c_str(), &st) != 0)
        throw HostError("no tuner component bundle at " + bundlePath + " (build it, or name one with --bundle)");
    char resolved[PATH_MAX];
    // Resolves links and relative parts, so different spellings of one path share an entry. If
    // that fails, the path serves as given.
    std::string key = ::realpath(bundlePath.c_str(), resolved) ? std::string(resolved) : bundlePath;
    if (auto it = found.find(key); it != found.end()) return it->second;

    // Registration reports no component handles, so the new ones are found by comparing the list
    // before with the list after.
    std::vector<AudioComponent> before = allComponents();
    std::set<AudioComponent> known(before.begin(), before.end());
    UInt32 added = 0;
    OSStatus status = AudioComponentRegisterBundles(key.c_str(), &added);
    if (status != noErr) throw HostError(bundlePath + ": not a component bundle (" + statusText(status) + ")");
    AudioComponent component = nullptr;
    for (AudioComponent c : allComponents()) {
        if (known.count(c)) continue;
        AudioComponentDescription d{};
        AudioComponentGetDescription(c, &d);
        // A bundle may add several components. The first new effect is taken and the other types
        // are passed over.
        if (d.componentType == kAudioUnitType_Effect) {
            component = c;
            break;
        }
    }
    // Nothing new appears when the bundle was registered before by other means; its declared name
    // is then the way to find it.
    if (!component) component = findByDeclaredName(key);
    if (!component) throw HostError(bundlePath + ": the bundle offers no effect component");
    // Only a success is remembered: after a throw, the next call with this path tries again.
    found[key] = component;
    return component;
}

UnitHost::UnitHost(AudioComponent component, const std::string& bundlePath) {
    OSStatus status = AudioComponentInstanceNew(component, &mUnit);
    if (status == noErr && mUnit) return;
    // The status says only "not found": the bundle's own load says why.
    std::string why;
    if (NSBundle* bundle = NSBundle::bundleWithPath(bundlePath)) {
        // When load() fails, the || stops there and `why` keeps the loader's words. When it
        // succeeds, `why` is replaced by the missing factory's message, and "" leads on to the
        // plain status below.
        if (!bundle->load(&why) || !(why = missingFactory(bundle)).empty())
            throw HostError(bundlePath + ": cannot load the tuner unit (" + why + ")");
    }
    throw HostError("cannot create the tuner unit: " + statusText(status));
}

UnitHost::~UnitHost() {
    if (!mUnit) return;
    // An initialized unit is uninitialized before its instance goes. After uninitialize() the flag
    // is false and this step is skipped.
    if (mInitialized) AudioUnitUninitialize(mUnit);
    AudioComponentInstanceDispose(mUnit);
}

void UnitHost::configure(double sampleRate, uint32_t channels, uint32_t maximumFrames) {
    AudioStreamBasicDescription format = MakeFloat32Format(sampleRate, channels, false);
    // Both sides get the same format, since the unit passes its input through. A refusal throws
    // before the members below change, so they still describe the last accepted stream.
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        OSStatus status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, scope, 0, &format,
                                               sizeof format);
        if (status != noErr)
            throw HostError("the tuner unit cannot take " + std::to_string(channels) +
                            (channels == 1 ? " channel at " : " channels at ") + formatted("%g", sampleRate) +
                            " Hz: " + statusText(status));
    }
    UInt32 maxFrames = maximumFrames;
    check(AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                               &maxFrames, sizeof maxFrames),
          "the slice size");
    // Out of place, the unit copies the audio through in its own pass and
    // never writes where it reads: the callback need not copy the input in.
    UInt32 inPlace = 0;
    // A refusal here is no error: mLendsInput stays false and provideInput() copies the samples
    // instead.
    mLendsInput = AudioUnitSetProperty(mUnit, kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0,
                                       &inPlace, sizeof inPlace) == noErr;
    // The unit keeps this object's address, so the object must stay where it is while the unit may
    // render. Copying is deleted, which rules out moving as well.
    AURenderCallbackStruct callback{&UnitHost::provideInput, this};
    check(AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                               sizeof callback),
          "the input callback");
    mSampleRate = sampleRate;
    mChannels = channels;
    mMaximumFrames = maximumFrames;
    // Sized here for one buffer per channel, so renderSlice() can fill the list without
    // allocating.
    mBufferListStorage.assign(AudioBufferListSize(channels), 0);
}

void UnitHost::restoreState(NSDictionary* state, const std::string& file) {
    // The property's value is the reference itself, so the call gets the address of this variable
    // and the size of a pointer.
    CFTypeRef plist = state;
    OSStatus status =
        AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, sizeof plist);
    if (status == noErr) return;
    // The host checked every other key before (readStateFile): the unit's
    // refusal is of the parameters' layout, or of a part scope, which an
    // effect has not.
    const char* key = state->objectForKey("part") ? "part" : "data";
    throw HostError(file + ": key '" + key + "': the tuner unit refused it (" + statusText(status) + ")");
}

Ref<NSDictionary> UnitHost::saveState() const {
    CFTypeRef plist = nullptr;
    UInt32 size = sizeof plist;
    OSStatus status =
        AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, &size);
    if (status != noErr || !plist) throw HostError("the tuner unit gave no state: " + statusText(status));
    // The property hands out a new reference.
    Ref<NSObject> object = Ref<NSObject>::adopt(const_cast<NSObject*>(static_cast<const NSObject*>(plist)));
    // `object` gives up the reference it adopted on return, so the dictionary takes one of its
    // own. A state of another type is released the same way when the next line throws.
    Ref<NSDictionary> dictionary = Ref<NSDictionary>::retain(as<NSDictionary>(object.get()));
    if (!dictionary) throw HostError("the tuner unit's state is not a dictionary");
    return dictionary;
}

void UnitHost::initialize() {
    check(AudioUnitInitialize(mUnit), "to initialize");
    // Set before the steps that may still throw, so the destructor uninitializes the unit even if
    // one of them does.
    mInitialized = true;
    // As a host does before it starts rendering: the unit starts afresh at
    // the stream's rate.
    check(AudioUnitReset(mUnit, kAudioUnitScope_Global, 0), "to reset");
    UInt32 length = 0;
    UInt32 size = sizeof length;
    check(AudioUnitGetProperty(mUnit, kTunerUnitProperty_CaptureBlockLength, kAudioUnitScope_Global, 0, &length,
                               &size),
          "to name its block length");
    // A length of zero is taken as a failure, so after a successful initialize()
    // captureBlockFrames() is above zero.
    if (length == 0) throw HostError("the tuner unit hands on no blocks at " + std::to_string(mSampleRate) + " Hz");
    mCaptureBlockFrames = length;
}

// The frame count is kept, so the sample times of later slices run on from where they were. The
// stored block length is not read again either.
void UnitHost::reset() { check(AudioUnitReset(mUnit, kAudioUnitScope_Global, 0), "to reset"); }

void UnitHost::uninitialize() {
    if (!mInitialized) return;
    AudioUnitUninitialize(mUnit);
    // Makes a second call do nothing and keeps the destructor from uninitializing again.
    mInitialized = false;
}

OSStatus UnitHost::provideInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                UInt32 frames, AudioBufferList* data) {
    auto* self = static_cast<UnitHost*>(refCon);
    // Input exists only while renderSlice() is inside AudioUnitRender; a pull at another time gets
    // an error instead of a stale pointer.
    if (!self->mCurrentInput) return kAudio_ParamError;
    // Bounded by both counts, so neither the unit's list nor the caller's array of planes is read
    // past its end.
    for (UInt32 b = 0; b < data->mNumberBuffers && b < self->mChannels; ++b) {
        AudioBuffer& buffer = data->mBuffers[b];
        const float* source = self->mCurrentInput[b];
        // Lending points the buffer at the caller's plane, which the unit must then only read; the
        // const is cast away because mData has no const form. A buffer without memory is lent the
        // plane too, even when the unit did not accept out-of-place rendering.
        if (!buffer.mData || self->mLendsInput) {
            buffer.mData = const_cast<float*>(source);
        } else if (buffer.mData != source) {
            std::memcpy(buffer.mData, source, frames * sizeof(float));
        }
        // The size is in bytes and covers this slice only: 512 frames of 4-byte floats give 2048.
        buffer.mDataByteSize = frames * sizeof(float);
    }
    return noErr;
}

OSStatus UnitHost::renderSlice(const float* const* input, float* const* output, uint32_t frames) noexcept {
    if (frames == 0) return noErr;
    // Refused before the unit is called, since the unit was prepared for slices up to this size.
    if (frames > mMaximumFrames) return kAudioUnitErr_TooManyFramesToProcess;
    auto* list = reinterpret_cast<AudioBufferList*>(mBufferListStorage.data());
    list->mNumberBuffers = mChannels;
    for (uint32_t c = 0; c < mChannels; ++c) {
        list->mBuffers[c].mNumberChannels = 1;
        list->mBuffers[c].mDataByteSize = frames * sizeof(float);
        // A null plane goes in as null, which asks the unit to supply a buffer of its own.
        list->mBuffers[c].mData = output[c];
    }
    AudioTimeStamp time{};
    // The sample time is the number of frames rendered so far: slices of 512 are stamped 0, 512,
    // 1024.
    time.mSampleTime = double(mFramesRendered);
    time.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    mCurrentInput = input;
    OSStatus status = AudioUnitRender(mUnit, &flags, &time, 0, frames, list);
    // Cleared before the status is looked at, so the caller's planes are forgotten after a failed
    // render as well.
    mCurrentInput = nullptr;
    // A failed slice copies nothing out and does not advance the count, so the next one carries
    // the same sample time.
    if (status != noErr) return status;
    // The unit may answer with its own buffers (in place, or bypassed); a
    // null plane asked for none.
    for (uint32_t c = 0; c < mChannels; ++c)
        if (output[c] && list->mBuffers[c].mData != output[c])
            std::memcpy(output[c], list->mBuffers[c].mData, frames * sizeof(float));
    mFramesRendered += frames;
    return noErr;
}

void UnitHost::render(const float* const* input, float* const* output, uint32_t frames) {
    OSStatus status = renderSlice(input, output, frames);
    if (status != noErr) throw HostError("the tuner unit failed to render: " + statusText(status));
}

std::string UnitHost::iconPath() const {
    CFURLRef url = nullptr;
    UInt32 size = sizeof url;
    // A refusal and a null URL both mean "no icon" and give "", so a caller need not catch
    // anything.
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_IconLocation, kAudioUnitScope_Global, 0, &url, &size) != noErr ||
        !url)
        return "";
    // The property hands out a new reference.
    Ref<NSURL> owned = Ref<NSURL>::adopt(const_cast<NSURL*>(url));
    return owned->path();
}

void UnitHost::setParameter(AudioUnitParameterID id, float value) {
    AudioUnitParameter parameter{mUnit, id, kAudioUnitScope_Global, 0};
    // The two null arguments name no listener as the sender, so none is left out of the
    // notification. The last 0 applies the value at the start of the next slice.
    check(AUParameterSet(nullptr, nullptr, &parameter, value, 0), "parameter " + std::to_string(id));
}

float UnitHost::parameter(AudioUnitParameterID id) const {
    AudioUnitParameterValue value = 0;
    // Throws on a refusal, so the initial 0 is never mistaken for a value read from the unit.
    check(AudioUnitGetParameter(mUnit, id, kAudioUnitScope_Global, 0, &value), "to read parameter " +
                                                                                 std::to_string(id));
    return value;
}

}  // namespace lumo::host
