/*
 * Defines the numbers and plain records that a host and a unit exchange through the untyped
 * property, parameter and render calls. A property id decides which type lies behind the void
 * pointer and size, while scope and element say which part of the unit is meant. Both sides must
 * agree on every value and field layout, so changing a number or reordering a field breaks units
 * built separately. Parameters follow the same addressing, with their description, unit and flags
 * carried in one record.
 */
#pragma once
// Property ids, scopes, parameter units and flags, and the records that
// properties carry.
#include "audiounit/AudioComponent.h"

// The same pointer type as a component instance, so what AudioComponentInstanceNew hands out is
// passed to the unit calls without a cast.
typedef AudioComponentInstance AudioUnit;
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitParameterUnit;
typedef UInt32 AudioUnitParameterOptions;
typedef UInt32 AudioUnitRenderActionFlags;

// Values for componentType in an AudioComponentDescription; a zero there matches any type when
// searching.
enum : OSType {
    kAudioUnitType_Output = FourCC("auou"),
    kAudioUnitType_MusicDevice = FourCC("aumu"),
    kAudioUnitType_Effect = FourCC("aufx"),
    kAudioUnitType_MusicEffect = FourCC("aumf"),
    kAudioUnitType_Generator = FourCC("augn"),
};

// A scope is completed by an element number: input scope with element 1 is the second input bus.
// Global scope uses element 0.
enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
};

// The numbers have gaps and are passed as they are, so a new id must not renumber the others. Some
// ids carry records declared below: MakeConnection an AudioUnitConnection, SetRenderCallback an
// AURenderCallbackStruct, SupportedNumChannels an array of AUChannelInfo, and ParameterInfo an
// AudioUnitParameterInfo, with the parameter id passed as the element.
enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_CPULoad = 6,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_RenderQuality = 26,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterValueFromString = 38,
    kAudioUnitProperty_IconLocation = 39,
};

// The range of kAudioUnitProperty_RenderQuality (and of a saved state's "render-quality").
enum : UInt32 {
    kRenderQuality_Min = 0,
    kRenderQuality_Max = 127,
};

// Not contiguous: 12 and 15 to 23 have no name here, so a table indexed by unit needs room for the
// gaps and a fallback.
enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_SampleFrames = 5,
    kAudioUnitParameterUnit_Phase = 6,
    kAudioUnitParameterUnit_Rate = 7,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Cents = 9,
    kAudioUnitParameterUnit_RelativeSemiTones = 10,
    kAudioUnitParameterUnit_MIDINoteNumber = 11,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_LinearGain = 14,
    kAudioUnitParameterUnit_Milliseconds = 24,
    kAudioUnitParameterUnit_Ratio = 25,
};

// Independent bits, combined with OR: readable and writable together are 0xC0000000. The unsigned
// literals matter for bit 31, which would not fit a signed 32-bit int.
enum : AudioUnitParameterOptions {
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
    kAudioUnitParameterFlag_HasClump = 1u << 20,
    kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_NonRealTime = 1u << 24,
    kAudioUnitParameterFlag_CanRamp = 1u << 25,
    kAudioUnitParameterFlag_ExpertMode = 1u << 26,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// Bits in a word passed by pointer, so the callee can change it, for example to report silent
// output. Test single bits rather than comparing the whole word.
enum : AudioUnitRenderActionFlags {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioUnitRenderAction_PostRenderError = 1u << 8,
};

// Failures are negative and success is 0, so the underlying type has to be signed.
enum : OSStatus {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
};

// Supplies input for one bus: `refCon` is the inputProcRefCon registered with it, and `ioData`
// receives `frames` frames. It runs during rendering, so it must not block or allocate.
typedef OSStatus (*AURenderCallback)(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* timeStamp, UInt32 busNumber, UInt32 frames,
                                     AudioBufferList* ioData);
struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    // Handed back untouched; what it points to must outlive the last callback.
    void* inputProcRefCon;
};

// The destination unit is not named here: it is the one on which the property is set.
struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
};

// One supported pairing: {1, 2} is mono in and stereo out, while {-1, -1} is any count, equal on
// both sides.
struct AUChannelInfo {
    SInt16 inChannels;   // -1: any count
    SInt16 outChannels;  // -1: the same count as the input
};

// All four fields together identify a parameter; the same id on another element is a different
// one.
struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

struct AudioUnitParameterInfo {
    // Holds at most 51 bytes of text plus the NUL; shortening a longer name must not split a UTF-8
    // character.
    char name[52];            // NUL-terminated UTF-8
    CFStringRef unitName;
    // Meaningful only with kAudioUnitParameterFlag_HasClump, as cfNameString is only with
    // kAudioUnitParameterFlag_HasCFNameString.
    UInt32 clumpID;
    CFStringRef cfNameString;  // released by the caller only with kAudioUnitParameterFlag_CFNameRelease
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

// Property 31: where the panel bundle is and which factory class it offers.
// The caller releases the URL and the class name.
struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation;
    CFStringRef mCocoaAUViewClass[1];
};
// Two 8-byte pointers, the URL and one class name; a build with 4-byte pointers stops here.
static_assert(sizeof(AudioUnitCocoaViewInfo) == 16);

// `refCon` is the userData given at registration. Scope and element tell which instance of the
// property changed, since registration names only the id.
typedef void (*AudioUnitPropertyListenerProc)(void* refCon, AudioUnit unit, AudioUnitPropertyID id,
                                              AudioUnitScope scope, AudioUnitElement element);
