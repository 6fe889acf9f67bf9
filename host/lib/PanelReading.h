#pragma once
// What the panel shows, read through the inspection interface: the texts,
// lights, level column, needle and menus by their identifiers, and the panel
// view's own state (accepted and detected frequency, block counts).
// [main thread]: the views are the panel's.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class NSView;

namespace lumo::host {

class PanelHost;

struct PanelReading {
    double t = 0;          // seconds of audio when the reading was taken
    double detected = 0;   // Hz; 0 when the last block had no pitch
    double frequency = 0;  // Hz; the accepted frequency
    double displayed = 0;  // Hz; the accepted frequency the note texts show
    double idealHz = 0;    // the shown note's ideal frequency
    double blockPeak = 0;  // largest magnitude of the last block
    double detectionThreshold = 0;  // a block at or below this level has no pitch
    double precise = 0;       // Hz; the precise detector's reading of the last block, 0 for none
    double preciseCents = 0;  // its deviation from the nearest note under the panel's tuning
    std::string preciseNote;  // that note as the panel names it, "" for none
    double preciseIdealHz = 0;  // and its ideal frequency
    std::string preciseIdeal;   // with its text as the panel would show it
    // With a locked note: its name as the player reads it ("" unlocked), its
    // target, the partial read (0 none) and the string's last second.
    std::string lock;
    double lockTargetHz = 0;
    int partial = 0;
    double partialHz = 0, partialCents = 0;  // 0 Hz: the partial was not found
    double fundamentalHz = 0, inharmonicity = 0;  // 0: not measured
    std::string note, accidental, octave, cents, actual, diff, ideal, transpose;
    std::string flat, intune, sharp;  // image names of the lights
    std::array<std::string, 8> level;  // bottom light first
    std::string needle;
    double needleX = 0;
    std::vector<std::string> tonicMenu;
    bool tonicEnabled = false;
    std::vector<std::string> tuningMenu, tuningToolTips;
    std::string referenceText;
    int64_t blocks = 0, dropped = 0;
    // The strobe at display rate (absent in the seed's display): periods moved
    // (unwrapped), its speed in Hz and the clock time it stands at, and the
    // frames it drew.
    bool displayRateStrobe = false;
    double strobeCycles = 0, strobeSpeed = 0, strobeTime = 0;
    int64_t strobeFrames = 0;
    // Under a Scala scale: its size and description, and the degree of the
    // note shown (-1 before one is); degrees is 0 without a scale.
    int64_t degree = -1, degrees = 0;
    std::string scale;
    // Under an instrument's strings: the string of the note shown ("E2") and
    // its number (1 for the last listed); "" and 0 otherwise.
    std::string string;
    int64_t stringNumber = 0;

    std::string shownNote() const { return note + accidental + octave; }
    // The detector's last result was accepted (in the detection window).
    bool accepted() const { return detected != 0 && detected == frequency; }
};

// The panel's views, found once by identifier.
class PanelReader {
public:
    explicit PanelReader(const PanelHost& panel);
    // Block counts only: cheap enough to ask after every pass.
    void readCounts(int64_t& blocks, int64_t& dropped) const;
    PanelReading read(double t, bool withMenus = true) const;

private:
    NSView* mPanel;
    NSView *mNote, *mAccidental, *mOctave, *mCents, *mActual, *mDiff, *mIdeal, *mTranspose;
    NSView *mFlat, *mInTune, *mSharp, *mMeter;
    std::array<NSView*, 8> mLevel;
    NSView *mTonicMenu, *mTuningMenu, *mReference, *mStrobe;
};

}  // namespace lumo::host
