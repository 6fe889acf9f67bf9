#pragma once
// One instance of either plug-in: the unit's capture accumulator over the host's
// audio ports, and the readout of each completed block on the output ports.
// With the host's worker the readout runs there, off the render thread; a
// host without one gets it inline. While a UI asks for them, the completed
// blocks also go out on the notify port (CaptureChunks.h).
#include <lv2/atom/forge.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CaptureAccumulator.h"
#include "CaptureChunks.h"
#include "TunerPorts.h"
#include "TunerReadout.h"
#include "TuningSelection.h"
#include "core/Temperaments.h"
#include "core/TuningModel.h"

namespace lumo::lv2 {

class TunerPlugin {
public:
    static constexpr uint32_t kMaxChannels = 2;

    // The host's offers; any may be null.
    struct HostFeatures {
        const LV2_Worker_Schedule* worker = nullptr;
        const LV2_URID_Map* map = nullptr;
    };

    // [main thread] Refuses (nullptr) a rate the unit refuses. `rows` are the
    // bundle's temperaments, which outlive every instance.
    static TunerPlugin* create(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows,
                               const HostFeatures& host);
    ~TunerPlugin();

    // [any thread] as the host connects ports, also between runs
    void connect(uint32_t port, void* data);
    // [main thread] the capture starts anew
    void activate();
    // [render thread] no locks, no allocation
    void run(uint32_t frames);

    // [worker thread] the readout of the block handed over
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);
    // [render thread] the readout is back; the next block may go
    LV2_Worker_Status workResponse(uint32_t size, const void* data);

    // [main thread] not during a run: the temperament by title, and the Tuning
    // port's number it was saved with. Needs the host's URID map.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    // What travels to the worker; the samples wait in their slot.
    struct BlockMessage {
        uint32_t slot;
        uint32_t frameCount;
        uint64_t elapsedFrames;
        bool afterGap;  // blocks before it went unread: the precise history starts anew
        core::TunerSettings settings;
        const core::TuningModel* scale;  // lives as long as the plug-in
    };
    // Blocks that may be with the worker at once: a render call may complete
    // several (a long call at a low rate), and each must reach the worker in
    // order for the precise detector's history.
    static constexpr uint32_t kHandOverSlots = 8;

    TunerPlugin(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows,
                const HostFeatures& host);
    // [render thread] from the accumulator, once per completed block
    static void onBlock(void* context, const float* samples, uint32_t frameCount);
    core::TunerSettings settings();
    int32_t portTuning() const;
    void showReadout();
    float* slot(uint32_t index) { return mHandOver.data() + mSlotStride * index; }
    void writeBlocksIntoSlots();
    // [render thread] the UI's requests on the control port; the notify
    // port's sequence; a completed block on its way to the UI
    void readRequests();
    void openNotify();
    void closeNotify();
    void offerToUi(const float* samples, uint32_t frameCount);
    uint32_t sendChunks(const float* block, uint64_t number, uint64_t dropped, uint32_t offset);

    const double mSampleRateHz;
    const uint32_t mChannels;
    const std::span<const core::TemperamentTable> mRows;
    const LV2_Worker_Schedule* const mWorker;
    struct Urids {
        LV2_URID temperament = 0, tuning = 0, atomString = 0, atomInt = 0, scale = 0, scaleMap = 0;
    } mUrids;
    // [main thread] The scale and map texts restored, kept for the next save.
    LV2_State_Status saveScale(LV2_State_Store_Function store, LV2_State_Handle handle);
    void restoreScale(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    std::string mScaleText, mScaleMapText;
    // The scale in use, or null. Every model made stays until the plug-in
    // goes: a block with the worker may still read the one before.
    const core::TuningModel* mScale = nullptr;
    std::vector<std::unique_ptr<const core::TuningModel>> mScales;
    TuningSelection mTuning;
    CaptureAccumulator mCapture;
    TunerReadout mReadout;  // the worker's while a block is handed over
    ReadoutValues mShown;   // the render thread's

    // The blocks the worker reads, used in turn. A slot is written only while
    // it is not handed over; the host's worker queue orders the writing before
    // the worker's read, and the response the read before the next writing.
    std::vector<float> mHandOver;  // kHandOverSlots blocks, mSlotStride apart
    size_t mSlotStride = 0;
    uint32_t mBlockLength = 0;
    uint32_t mNextSlot = 0;
    uint32_t mSlotsHandedOver = 0;
    bool mGap = false;
    uint64_t mFramesSinceHandOver = 0;

    // Blocks completed since activation, and those a UI asked for but that
    // did not go out because the queue was full when they completed.
    uint64_t mBlocksCompleted = 0;
    uint64_t mBlocksDropped = 0;
    // Blocks waiting for room in the notify port, oldest first, the first one
    // maybe partly sent. Only the render thread touches them.
    static constexpr uint32_t kSendSlots = 4;
    bool mUiListening = false;
    bool mMapped = false;
    CaptureUrids mCaptureUrids;
    LV2_Atom_Forge mForge{};
    std::vector<float> mSendQueue;  // kSendSlots blocks
    std::array<uint64_t, kSendSlots> mSendBlock{};    // its number
    std::array<uint64_t, kSendSlots> mSendDropped{};  // the blocks dropped before it
    uint32_t mSendFirst = 0;
    uint32_t mSendCount = 0;
    uint32_t mSendOffset = 0;  // frames of the first block already sent
    const LV2_Atom_Sequence* mControlIn = nullptr;
    LV2_Atom_Sequence* mNotify = nullptr;
    LV2_Atom_Forge_Frame mNotifyFrame{};
    uint32_t mNotifyCapacity = 0;
    bool mNotifyOpen = false;  // during a run whose notify sequence is being written

    std::array<const float*, kControlPortCount> mControls{};
    std::array<float*, kControlPortCount> mOutputs{};
    std::array<const float*, kMaxChannels> mInputs{};
    std::array<float*, kMaxChannels> mAudioOutputs{};
};

}  // namespace lumo::lv2
