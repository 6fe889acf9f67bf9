#pragma once
// The root of every unit: the instance handle it serves and its lifecycle hooks.
#include "audiounit/AudioUnit.h"

class ComponentBase {
public:
    enum EInstanceType { kAudioComponentInstance, kComponentMgrInstance };

    explicit ComponentBase(AudioComponentInstance instance);
    virtual ~ComponentBase();
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Right after construction, and right before destruction (both [main thread]).
    virtual void PostConstructor() {}
    virtual void PreDestructor() {}
    virtual OSStatus Version() { return 0x00010000; }

    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
    AudioComponentDescription GetComponentDescription() const;
    EInstanceType InstanceType() const { return mInstanceType; }

    // Which kind of instance the entry point is building. Only the holder of
    // the construction lock sets it, for the duration of one construction.
    class NewInstanceTypeScope {
    public:
        explicit NewInstanceTypeScope(EInstanceType type) : mPrevious(sNewInstanceType) { sNewInstanceType = type; }
        ~NewInstanceTypeScope() { sNewInstanceType = mPrevious; }
    private:
        EInstanceType mPrevious;
    };
    static EInstanceType NewInstanceType() { return sNewInstanceType; }

private:
    static EInstanceType sNewInstanceType;
    AudioComponentInstance mComponentInstance;
    EInstanceType mInstanceType;
};
