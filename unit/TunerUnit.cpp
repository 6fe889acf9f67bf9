/*
 * Connects the host's property, parameter and render calls to one CaptureAccumulator, which copies
 * the audio through and cuts its mono mix into blocks. The constructor creates the capture state,
 * Initialize reserves the mix for the largest slice, and the kernels then feed it channel by
 * channel. The callback and context that receive the blocks arrive through SetProperty on the
 * global scope. Requests not handled here go on to AUEffectBase.
 */
#include "TunerUnit.h"
#include "TunerParameters.h"
#include <cstring>

namespace {

bool isLinkProperty(AudioUnitPropertyID id) {
    return id == kTunerUnitProperty_CaptureCallback || id == kTunerUnitProperty_CaptureContext;
}

}  // namespace

// Create clears the link and sizes the block buffer but leaves the mix empty, so nothing can be
// captured until Initialize has reserved it.
TunerUnit::TunerUnit(AudioComponentInstance instance) : AUEffectBase(instance, true) {
    for (const TunerParameterRow& row : kTunerParameters) SetParameter(row.id, row.defaultValue);
    mCapture.Create(GetSampleRate());
}

TunerUnit::~TunerUnit() { mCapture.Release(); }

OSStatus TunerUnit::Initialize() {
    if (OSStatus err = AUEffectBase::Initialize()) return err;
    // ReserveMix only grows the buffer, so a smaller maximum keeps the larger one. A slice beyond
    // the reserved size still passes through but is not captured.
    mCapture.ReserveMix(GetMaxFramesPerSlice());
    // Blocks follow the rate the unit is initialized at, whether or not the
    // host resets it before rendering: blocks cut for another rate are too
    // short for the lowest notes at high rates. At the same length the
    // capture state stays, as it does across uninitialization.
    if (TunerCaptureBlockLength(GetSampleRate()) != mCapture.BlockLength()) mCapture.Restart(GetSampleRate());
    return noErr;
}

bool TunerUnit::ValidFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& f) {
    return AUEffectBase::ValidFormat(scope, element, f) && CaptureAccumulator::AcceptsSampleRate(f.mSampleRate);
}

// The sizes given here must match the bytes GetProperty writes, since GetProperty receives no size
// of its own. The element is ignored for the properties answered here.
OSStatus TunerUnit::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    UInt32& size, bool& writable) {
    if (scope == kAudioUnitScope_Global) {
        if (id == kAudioUnitProperty_CocoaUI) {
            size = sizeof(AudioUnitCocoaViewInfo);
            writable = false;
            return noErr;
        }
        if (isLinkProperty(id)) {
            size = 8;
            writable = true;
            return noErr;
        }
        if (id == kTunerUnitProperty_CaptureBlockLength) {
            size = sizeof(UInt32);
            writable = false;
            return noErr;
        }
    }
    return AUEffectBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus TunerUnit::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                void* outData) {
    if (scope == kAudioUnitScope_Global) {
        if (id == kAudioUnitProperty_CocoaUI) {
            AudioUnitCocoaViewInfo info;
            // Comes before the retain below because it throws when the panel is missing: at that
            // point no reference is held and outData is untouched.
            info.mCocoaAUViewBundleLocation = CopyOwnResourceURL(kTunerUnitPanelResource, "bundle");
            // Handed out as a reference of its own, so a host that releases it is right too.
            info.mCocoaAUViewClass[0] = static_cast<CFStringRef>(CFRetain(CFSTR(kTunerUnitPanelFactoryClass)));
            std::memcpy(outData, &info, sizeof info);
            return noErr;
        }
        if (id == kTunerUnitProperty_CaptureCallback) {
            CaptureCallback callback = mCapture.Callback();
            std::memcpy(outData, &callback, 8);
            return noErr;
        }
        if (id == kTunerUnitProperty_CaptureContext) {
            void* context = mCapture.Context();
            std::memcpy(outData, &context, 8);
            return noErr;
        }
        // Restart can change this length, so a reader should ask again after the unit is
        // initialized or reset at another rate.
        if (id == kTunerUnitProperty_CaptureBlockLength) {
            UInt32 length = mCapture.BlockLength();
            std::memcpy(outData, &length, sizeof length);
            return noErr;
        }
    }
    return AUEffectBase::GetProperty(id, scope, element, outData);
}

// main thread for the link properties
OSStatus TunerUnit::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                const void* data, UInt32 size) {
    // Each setter stores its value and then waits out a callback in flight, so on return the old
    // value is no longer in use. Calling this from inside the capture callback would wait forever.
    // The two values are stored separately: to replace a live pair, set the callback to null
    // first, then the context, then the new callback, or a block may meet a mixed pair.
    if (scope == kAudioUnitScope_Global && isLinkProperty(id)) {
        if (id == kTunerUnitProperty_CaptureCallback) {
            CaptureCallback callback;
            std::memcpy(&callback, data, 8);
            mCapture.SetCallback(callback);
        } else {
            void* context;
            std::memcpy(&context, data, 8);
            mCapture.SetContext(context);
        }
        return noErr;
    }
    return AUEffectBase::SetProperty(id, scope, element, data, size);
}

OSStatus TunerUnit::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) {
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
    for (const TunerParameterRow& row : kTunerParameters) {
        if (row.id != id) continue;
        // The caller does not release the name: CFNameRelease stays clear.
        info.cfNameString = CFSTR(row.name);
        info.flags |= kAudioUnitParameterFlag_HasCFNameString;
        // Zero filling and copying at most one byte less than the array keeps the name terminated,
        // even when a long one is cut.
        std::memset(info.name, 0, sizeof info.name);
        std::strncpy(info.name, row.name, sizeof info.name - 1);
        info.unit = row.unit;
        info.minValue = row.minimum;
        info.maxValue = row.maximum;
        info.defaultValue = row.defaultValue;
        return noErr;
    }
    return kAudioUnitErr_InvalidParameter;
}

OSStatus TunerUnit::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

// Never returns null: a missing bundle or resource throws. The bundle reference is borrowed and
// must not be released, while the URL belongs to the caller.
CFURLRef TunerUnit::CopyOwnResourceURL(const char* name, const char* type) {
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR(kTunerUnitBundleIdentifier));
    if (!bundle) ThrowStatus(kAudio_FileNotFoundError, "own bundle");
    CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR(name), CFSTR(type), nullptr);
    if (!url) ThrowStatus(kAudio_FileNotFoundError, "own resource");
    return url;
}

CFURLRef TunerUnit::CopyIconLocation() { return CopyOwnResourceURL(kTunerUnitIconResource, "icns"); }

// Each channel has its own kernel, but the capture state is shared, so only the last one restarts
// it: in stereo channel 0 returns and channel 1 does the work. The partly filled block is dropped
// and the link stays.
void TunerUnit::TunerKernel::Reset() {
    if (GetChannel() != mUnit.GetNumberOfChannels() - 1u) return;
    mUnit.mCapture.Restart(mUnit.GetSampleRate());
}

// The last channel completes the mix, so the capture callback runs inside that call, on the render
// thread. For stereo samples 0.5 and 0.25 the block receives 0.75 * 0.5 = 0.375. The silence flag
// is left as it came.
OSStatus TunerUnit::TunerKernel::Process(const Float32* src, Float32* dst, UInt32 frames, UInt32 stride, bool&) {
    mUnit.mCapture.Process(GetChannel(), mUnit.RenderChannels(), src, dst, frames, stride);
    return noErr;
}
