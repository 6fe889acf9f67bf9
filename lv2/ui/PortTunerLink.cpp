#include "PortTunerLink.h"

#include "TunerParameters.h"
#include "TunerPorts.h"

namespace lumo::lv2 {
namespace {

// The parameter ports are numbered as the unit's parameters.
constexpr bool samePort(uint32_t port, uint32_t parameter) { return port == parameter; }
static_assert(samePort(kPortReference, kTunerParam_ReferencePitch) && samePort(kPortTuning, kTunerParam_Tuning) &&
              samePort(kPortTonic, kTunerParam_Tonic) && samePort(kPortTranspose, kTunerParam_Transpose));
constexpr uint32_t kParameterPorts = kTunerParameterCount;

}  // namespace

PortTunerLink::PortTunerLink(LV2UI_Write_Function write, LV2UI_Controller controller, double sampleRateHz)
    : mWrite(write), mController(controller), mSampleRateHz(sampleRateHz), mLoop(NSRunLoop::mainRunLoop()) {
    for (const TunerParameterRow& row : kTunerParameters) mValues[row.id] = row.defaultValue;
    // Deliveries in the default mode only, as the Audio Unit's listener makes them.
    mDelivery = mLoop->addSource([this] { deliver(); }, {NSDefaultRunLoopMode});
}

PortTunerLink::~PortTunerLink() {
    mLoop->removeSource(mDelivery);
}

void PortTunerLink::markChanged(uint32_t port) {
    mChanged[port] = true;
    mDelivery->signal();
}

void PortTunerLink::deliver() {
    // From the run loop. Changes that arrive while the client
    // handles one wait for the next pass.
    const std::array<bool, kTunerParameterCount> changed = mChanged;
    mChanged = {};
    for (uint32_t port = 0; port < kParameterPorts; ++port)
        if (changed[port] && mListener != nullptr) mListener->parameterChanged(port, mValues[port]);
}

void PortTunerLink::portEvent(uint32_t port, float value) {
    if (port >= kParameterPorts) return;
    // != is true for NaN as well: the client sees what the host sent.
    if (!(mValues[port] != value)) return;
    mValues[port] = value;
    markChanged(port);
}

float PortTunerLink::portValue(uint32_t port) const { return port < kParameterPorts ? mValues[port] : 0.0f; }

void PortTunerLink::captureBlockArrived(const float* samples, uint32_t frameCount) {
    if (mCapture != nullptr) mCapture->captureBlockOnMainThread(samples, frameCount);
}

void PortTunerLink::addListeners(TunerLinkClient& client) { mListener = &client; }

void PortTunerLink::removeListeners() { mListener = nullptr; }

void PortTunerLink::synchronizeParameters(void*) {
    for (uint32_t port = 0; port < kParameterPorts; ++port) markChanged(port);
}

bool PortTunerLink::setParameter(uint32_t parameterId, float value, void*) {
    // The sender's own registration is the only one not told; the panel
    // registers with no object, so it hears its own change, as from a unit.
    if (parameterId >= kParameterPorts) return false;
    mValues[parameterId] = value;
    if (mWrite != nullptr) mWrite(mController, parameterId, sizeof(float), 0, &mValues[parameterId]);
    markChanged(parameterId);
    return true;
}

void PortTunerLink::installCaptureLink(TunerLinkClient& client) { mCapture = &client; }

// Blocks arrive on this thread, so none is in flight here.
void PortTunerLink::clearCaptureLink() { mCapture = nullptr; }

bool PortTunerLink::sampleRate(double* rateHz) const {
    *rateHz = mSampleRateHz;
    return true;
}

}  // namespace lumo::lv2
