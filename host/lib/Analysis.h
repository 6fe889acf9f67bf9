#pragma once
// Analysing audio through the tuner: the source is rendered through the unit
// in host slices, the main run loop runs a pass after each slice on a virtual
// clock that follows the audio, and each capture block the panel processed is
// read back from the panel and handed to the observers.
#include "AudioSource.h"
#include "PanelReading.h"
#include "DisplayChoice.h"
#include "TunerSettings.h"

#include <string>
#include <vector>

namespace lumo::host {

class TunerSession;

struct AnalysisOptions {
    std::string bundlePath;
    uint32_t blockFrames = 512;   // host slice
    TunerSettings settings;
    ResolvedDisplay display;  // the seed's display unless chosen
    std::string statePath;        // ClassInfo to restore ("" none)
    std::string saveStatePath;    // ClassInfo to save at the end ("" none)
    std::string outputPath;       // the unit's output audio ("" none)
    // Paint the panel's pixels only for pictures (the same pixels as painting
    // every display, for less work); off paints every display.
    bool deferPainting = true;
};

struct AnalysisSummary {
    AudioFormat format;
    uint64_t frames = 0;
    double seconds = 0;
    int64_t blocks = 0, dropped = 0;
};

class AnalysisObserver {
public:
    virtual ~AnalysisObserver() = default;
    // Whether block readings should carry the menus (costs a little per block).
    virtual bool wantsMenus() const { return false; }
    // After binding and the settings: the panel's state before any audio.
    virtual void started(const AudioFormat& format, TunerSession& session, const PanelReading& panel) {}
    // After the pass that processed a capture block (the display already drawn).
    virtual void block(const PanelReading& reading, TunerSession& session) {}
    virtual void progress(uint64_t framesDone, int64_t framesTotal) {}
    // After the last slice; `last` is the final reading.
    virtual void finished(const AnalysisSummary& summary, TunerSession& session, const PanelReading& last) {}
};

// [main thread] Throws HostError. Output files (audio, state) appear whole or
// not at all.
AnalysisSummary analyze(AudioSource& source, const AnalysisOptions& options,
                        const std::vector<AnalysisObserver*>& observers);

// The slice lengths for one host slice starting at `frame`: a slice that
// would complete more than one capture block is cut after each completion but
// the last, so every pass sees at most one new block.
std::vector<uint32_t> slicePieces(uint64_t frame, uint32_t frames, uint32_t blockFrames);

}  // namespace lumo::host
