/*
 * Keeps the component instance, takes its type from a shared static that must be set before
 * construction, and looks up the description on request.
 */
#include "aukit/ComponentBase.h"

ComponentBase::EInstanceType ComponentBase::sNewInstanceType = ComponentBase::kAudioComponentInstance;

ComponentBase::ComponentBase(AudioComponentInstance instance)
    : mComponentInstance(instance), mInstanceType(sNewInstanceType) {}

ComponentBase::~ComponentBase() = default;

AudioComponentDescription ComponentBase::GetComponentDescription() const {
    AudioComponentDescription d{};
    AudioComponentGetDescription(AudioComponentInstanceGetComponent(mComponentInstance), &d);
    return d;
}
