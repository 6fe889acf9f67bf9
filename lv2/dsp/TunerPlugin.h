#pragma once
// One instance of either plug-in: the unit's capture accumulator over the host's
// audio ports, and the readout of each completed block on the output ports.
// With the host's worker the readout runs there, off the render thread; a
// host without one gets it inline, and so does a block that finds the worker
// refusing, behind, or silent (jobs it never answered). While a UI asks for
// them, the completed blocks also go out on the notify port (CaptureChunks.h).
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "CaptureAccumulator.h"
#include "CaptureChunks.h"
#include "HostLog.h"
#include "ScaleChoice.h"
#include "ScaleParameters.h"
#include "TunerPorts.h"
#include "TunerReadout.h"
#include "TuningRows.h"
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
        const LV2_Log_Log* log = nullptr;
    };

    // [main thread] Refuses (nullptr) a rate the unit refuses. `rows` are the
    // bundle's temperaments, which outlive every instance; the user's follow
    // them, read from their folder here.
    static TunerPlugin* create(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows,
                               const HostFeatures& host);
    ~TunerPlugin();

    // [any thread] as the host connects ports, also between runs
    void connect(uint32_t port, void* data);
    // [main thread] the capture starts anew
    void activate();
    // [render thread] no locks, no allocation
    void run(uint32_t frames);

    // [any thread] the host's worker, one job at a time (or inside
    // schedule_work, when the host runs it there): the readout of the block handed over
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);
    // [render thread] the readout is back; the next block may go. Or the
    // scale chosen is ready.
    LV2_Worker_Status workResponse(uint32_t size, const void* data);

    // [main thread] also during a run: the temperament in effect by title, and
    // the Tuning port's number it was saved with. Needs the host's URID map.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    // What travels to the worker and back: readouts, and files chosen.
    enum class Job : uint32_t { Block = 1, ScaleFile, ScaleMapFile };
    // The samples wait in their slot.
    struct BlockMessage {
        Job job;
        uint32_t slot;
        uint32_t frameCount;
        uint64_t tag;       // the slot's state while the job waits
        uint64_t endFrame;  // frames captured since activation, this block's included
        uint32_t epoch;     // the activation it was captured in
        core::TunerSettings settings;
        const core::TuningModel* scale;  // lives as long as the plug-in
        const core::TemperamentTable* rows;  // so do the rows
        size_t rowCount;
        PianoLock lock;
    };
    struct BlockResponse {
        Job job;
        uint32_t epoch;
        uint64_t endFrame;
        ReadoutValues values;
    };
    // Blocks that may be with the worker at once: a render call may complete
    // several (a long call at a low rate), and each must reach the worker in
    // order for the precise detector's history.
    static constexpr uint32_t kHandOverSlots = 8;
    static constexpr uint32_t kNoSlot = kHandOverSlots;
    // A slot's state: free, being read by the worker, or waiting with the tag
    // of its job (2 on). The worker takes a job only from its tag, and the
    // render side takes back one that waited too long only from its tag, so
    // the two never touch a slot at once.
    static constexpr uint64_t kSlotFree = 0, kSlotReading = 1, kFirstTag = 2;
    // A job not taken up within this much audio is taken as lost.
    static constexpr double kLostJobSeconds = 1.0;

    TunerPlugin(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows,
                const HostFeatures& host);
    // [render thread] from the accumulator, once per completed block
    static void onBlock(void* context, const float* samples, uint32_t frameCount);
    // [render thread] no locks, no allocation
    core::TunerSettings settings();
    PianoLock pianoLock() const;
    const core::TuningModel* scale() const { return mChoice.load(std::memory_order_relaxed)->model.get(); }
    float control(Port port) const;
    int32_t portTuning() const;
    // [render thread] no locks, no allocation
    void showReadout();
    float* slot(uint32_t index) { return mHandOver.data() + mSlotStride * index; }
    // [render thread] no locks, no allocation
    uint32_t freeSlot();
    void writeNextBlockIntoFreeSlot();
    bool handOver(const float* samples, uint32_t frameCount);
    void readInline(const float* samples, uint32_t frameCount);
    void show(const ReadoutValues& values, uint64_t endFrame);
    // [render thread] the UI's requests on the control port; the notify
    // port's sequence; a completed block on its way to the UI
    void readRequests();
    void openNotify();
    void closeNotify();
    void offerToUi(const float* samples, uint32_t frameCount);
    uint32_t sendChunks(const float* block, uint64_t number, uint64_t dropped, uint32_t offset);

    const double mSampleRateHz;
    const uint32_t mChannels;
    const LV2_Worker_Schedule* const mWorker;
    HostLog mLog;
    struct Urids {
        LV2_URID temperament = 0, tuning = 0, atomString = 0, atomInt = 0, scale = 0, scaleMap = 0;
        LV2_URID temperamentScale = 0;
    } mUrids;
    // The Tuning port's rows: those of instantiation, or those a restored
    // session added to them. Every list made stays until the plug-in goes.
    const TuningRows* mTunings = nullptr;
    const TuningRows* mLoadedTunings = nullptr;
    std::vector<std::unique_ptr<const TuningRows>> mTuningLists;
    // [main thread] The user's temperament of a restored state, by content.
    bool restoreUserTemperament(std::string_view title, int32_t savedPort, LV2_State_Retrieve_Function retrieve,
                                LV2_State_Handle handle);
    // [main thread] The scale and map by their texts.
    LV2_State_Status saveScale(LV2_State_Store_Function store, LV2_State_Handle handle);
    void restoreScale(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    // A file chosen on the way to the worker: the job, then the path's bytes.
    static constexpr uint32_t kLongestPath = 4096;
    struct FileMessage {
        Job job;
        uint32_t length;
        char path[kLongestPath];
    };
    struct ChoiceResponse {
        Job job;
        const ScaleChoice* choice;
    };
    // [render thread] no locks, no allocation: a patch message from the host or a UI.
    void readPatch(const uint8_t* body, uint32_t size, LV2_URID otype);
    // [any thread] the host's worker: reads the file and makes the choice with it.
    LV2_Worker_Status chooseFile(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                 const FileMessage& message);
    // [any thread] the main thread or the worker: keeps a choice until the plug-in goes.
    const ScaleChoice* keep(std::unique_ptr<const ScaleChoice> choice);
    // [render thread] no locks, no allocation: the choice on the notify port,
    // when asked or changed.
    void tellChoice();
    bool tellProperty(LV2_URID property, LV2_URID type, const std::string& value);
    // The choice in use (never null): the render thread's, which a save reads
    // too; the worker's latest, which the next file chosen joins. Every
    // choice made stays until the plug-in goes: a block with the worker may
    // still read the one before.
    std::atomic<const ScaleChoice*> mChoice{nullptr};
    const ScaleChoice* mWorkerChoice = nullptr;  // under mChoicesLock
    std::mutex mChoicesLock;
    std::vector<std::unique_ptr<const ScaleChoice>> mChoices;
    PatchUrids mPatchUrids;
    bool mTellChoice = false;  // the next run tells the choice on the notify port
    TuningSelection mTuning;
    CaptureAccumulator mCapture;

    // The render thread's: the readout of the blocks read inline (measuring
    // a locked string only now and then: a host without a worker runs it in
    // its render call), and what
    // the ports show (from it or from the worker, whichever block is later).
    TunerReadout mInlineReadout;
    uint64_t mInlineEnd = 0;  // the end frame of the last block it read
    ReadoutValues mShown;
    uint64_t mShownEnd = 0;
    uint64_t mFrames = 0;  // captured since activation
    uint32_t mEpoch = 0;   // activations so far
    bool mWorkerSilent = false;  // a job was lost; blocks are read inline as well until an answer

    // The worker's: its readout (measuring a locked string with every block)
    // and the activation and block it last read.
    TunerReadout mWorkerReadout;
    uint32_t mWorkerEpoch = ~0u;
    uint64_t mWorkerEnd = 0;

    const float mCentsBound;

    // The blocks the worker reads (kHandOverSlots blocks, mSlotStride apart).
    std::vector<float> mHandOver;
    std::array<std::atomic<uint64_t>, kHandOverSlots> mSlotState{};
    std::array<uint64_t, kHandOverSlots> mSlotSince{};  // mFrames when handed over
    size_t mSlotStride = 0;
    uint32_t mBlockLength = 0;
    uint64_t mLostAfterFrames = 0;
    uint32_t mNextSlot = 0;
    uint32_t mWriteSlot = kNoSlot;  // where the accumulator writes the block it fills
    uint64_t mNextTag = kFirstTag;

    // Blocks completed since activation, and those a UI asked for but that
    // did not go out because the queue was full when they completed.
    uint64_t mBlocksCompleted = 0;
    uint64_t mBlocksDropped = 0;
    // Blocks waiting for room in the notify port, oldest first, the first one
    // maybe partly sent. Only the render thread touches them.
    static constexpr uint32_t kSendSlots = 4;
    CaptureListeners mListeners;
    bool mUiListening = false;  // some listener has not let go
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
