#pragma once
// The panel inside an LV2 host's window. The panel's code is linked into the
// UI's shared object; its interface file and artwork come from the panel
// bundle in the component bundle beside it, as lumo-tuner's do, so the panel
// is the same; but it is bound
// to a PortTunerLink instead of a unit: port_event reaches the panel through
// it, and the panel's changes leave through write_function. The plug-in's
// capture blocks arrive as atom chunks on its notify port, asked for while the
// UI is open; each complete block goes to the panel through the link.
// Everything runs in the host's calls, on the host's UI thread, inside the
// instance's own main context, which the entry points bind (UiEntry.cpp): the
// main run loop, the main thread and the clock are the instance's.
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <string>

#include "CaptureChunks.h"
#include "HostLog.h"
#include "PanelHost.h"
#include "PortTunerLink.h"
#include "ScaleParameters.h"
#include "appkit/ScreenWindow.h"

namespace lumo::lv2 {

class TunerUI {
public:
    struct HostOffer {
        uint32_t parentWindow = 0;
        const LV2UI_Resize* resize = nullptr;
        double sampleRate = 48000;
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2_URID_Map* map = nullptr;  // without it, no capture blocks
        HostLog log;
    };
    // [main thread] nullptr, with the reason in `error`, when the panel cannot be opened.
    static std::unique_ptr<TunerUI> open(const std::string& bundlePath, const HostOffer& host, std::string* error);
    ~TunerUI();
    TunerUI(const TunerUI&) = delete;
    TunerUI& operator=(const TunerUI&) = delete;

    uint32_t windowId() const { return mWindow->windowId(); }
    // [main thread] a control port's value from the host
    void portEvent(uint32_t port, float value);
    // [main thread] an atom from the plug-in (format atom:eventTransfer)
    void atomEvent(uint32_t port, const LV2_Atom* atom, uint32_t size);
    uint32_t eventTransfer() const { return mCaptureUrids.eventTransfer; }
    // [main thread] one pass of the instance's run loop and the window's events; nonzero: close
    int idle();

private:
    explicit TunerUI(const HostOffer& host);
    // CaptureOn or CaptureOff to the plug-in's control port.
    void askForCapture(bool on);
    // One of the panel's display choices, by its action.
    void choose(const char* selector, NSObject* value);
    // The piano keys of the live window (host/lib/PianoKeys.h) on the UI's
    // window: they write the lock's ports, so that the host's automation and
    // state hold the lock, and show it in the panel. True when the key was one.
    bool pianoKey(const std::string& key);
    // The lock ports' values into the panel: the note as the player reads it.
    void showLock();
    void writeControl(uint32_t port, float value);
    // The plug-in's scale (ScaleParameters.h): asked for at the start, told
    // on the notify port, taken back when the panel drops it.
    void writePatch(bool set, uint32_t property, const std::string& path);
    bool readPatch(const LV2_Atom* atom);
    void showScale();
    PatchUrids mPatchUrids;
    std::string mScalePath, mScaleText, mMapPath, mMapText;

    HostOffer mHost;
    std::unique_ptr<host::PanelHost> mPanel;
    // Owned by the panel, which lives as long as mPanel.
    PortTunerLink* mLink = nullptr;
    std::unique_ptr<ScreenWindow> mWindow;
    bool mClosed = false;
    // The lock ports as the UI last had them (MIDI, below A0 unlocked; partial).
    int32_t mLockMidi = 0;
    int32_t mPartial = 0;
    bool mLockPending = false;  // from the host, for the panel at the next idle call
    CaptureUrids mCaptureUrids;
    bool mMapped = false;
    CaptureAssembly mAssembly;
    // Chunks from the notify port that did not hold together or named a block
    // no unit sends: dropped, the first one and the count told in the log.
    uint64_t mRefusedChunks = 0;
    // Seconds on the monotonic clock: the last chunk, the last request. A
    // plug-in that runs (its output ports move) but sends nothing for a while
    // has not heard the request, or has forgotten it: it is asked again.
    double mLastChunk = 0.0;
    double mLastAsked = 0.0;
    // This UI in its requests, so that another UI's CaptureOff leaves its blocks coming.
    uint64_t mListener;
};

}  // namespace lumo::lv2
