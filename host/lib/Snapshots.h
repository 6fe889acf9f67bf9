#pragma once
// Pictures of the panel as drawn: at each change of the shown note, every few
// seconds of audio, and at the end. Saved as PNG files named by their time,
// and kept as thumbnails for the overview sheet.
// [main thread], as analyze() calls its observers.
#include "Analysis.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::host {

// A small picture of the panel, kept as PNG: a sheet's worth costs a few
// hundred kilobytes instead of ten megabytes.
struct Thumbnail {
    int width = 0, height = 0;
    std::string png;
    explicit operator bool() const { return !png.empty(); }
    // A new image of it; nullptr when it cannot be decoded.
    std::shared_ptr<cairo_surface_t> decode() const;
};

struct Snapshot {
    double t = 0;
    int64_t block = 0;     // the last block drawn (TimelineBlock::index)
    bool audible = false;  // that block was loud enough for a pitch
    std::string path;      // "" when no files are written
    Thumbnail thumbnail;
};

// Seconds of audio between pictures unless the user says otherwise.
constexpr double kDefaultEverySeconds = 1.0;

// "panel-0012.345s.png"
std::string snapshotFileName(double seconds);
// Whether a file name is one snapshotFileName makes.
bool isSnapshotFileName(std::string_view name);

class SnapshotObserver : public AnalysisObserver {
public:
    // folder: where PNG files go ("" for none); everySeconds <= 0: no periodic
    // pictures; keepThumbnails: for an overview sheet; checkEvery: the user
    // chose the interval, and it must fit the audio (checkEvery()).
    SnapshotObserver(std::string folder, double everySeconds, bool keepThumbnails, bool checkEvery = false);

    void started(const AudioFormat& format, TunerSession& session, const PanelReading& panel) override;
    void block(const PanelReading& reading, TunerSession& session) override;
    void finished(const AnalysisSummary& summary, TunerSession& session, const PanelReading& last) override;

    // For the sheet: never more than kMaximumThumbnails, spread over the run.
    const std::vector<Snapshot>& snapshots() const { return mSnapshots; }
    size_t filesWritten() const { return mFilesWritten; }
    static constexpr size_t kMaximumThumbnails = 48;

private:
    void take(const PanelReading& reading, TunerSession& session, bool final);
    std::string mFolder;
    double mEvery;
    bool mKeepThumbnails;
    bool mCheckEvery;
    double mNextPeriodic = 0;
    double mLastTaken = -1;
    std::string mLastNote;
    std::vector<Snapshot> mSnapshots;
    size_t mOffered = 0, mStride = 1, mFilesWritten = 0;
};

// A periodic interval (0: none) of at least one block and at most the audio's
// length; throws a usage error naming --every otherwise.
void checkEvery(double everySeconds, double blockSeconds, double audioSeconds);

// Creates the folder (and its parents) when missing. Throws HostError.
void makeFolder(const std::string& path);

}  // namespace lumo::host
