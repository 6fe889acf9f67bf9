/*
 * Takes pictures of the panel during an analysis, names them by audio time and keeps a bounded set
 * of thumbnails. started() must run before block(), since it sets the first periodic time and the
 * note to compare with. block() decides whether a picture is due, finished() asks for the last
 * one, and both go through take(), which writes the full-size file and keeps the reduced copy
 * independently of each other. The file name and folder helpers hold no state and serve other code
 * too.
 */
#include "Snapshots.h"

#include "Formatted.h"
#include "HostError.h"
#include "PngFile.h"
#include "Timeline.h"
#include "TunerSession.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace lumo::host {
namespace {

constexpr int kThumbnailWidth = 300;

// The closure is a view of the bytes not yet read, and each call shortens it from the front.
// Asking for more than is left is an error, so a truncated PNG fails instead of reading past the
// end.
cairo_status_t takeBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::string_view*>(closure);
    if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, rest->data(), length);
    rest->remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

Thumbnail thumbnailOf(cairo_surface_t* source) {
    cairo_surface_flush(source);
    int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    if (w <= 0 || h <= 0) return {};
    // Pictures are reduced but never enlarged: 900 by 600 becomes 300 by 200, while one 200 wide
    // keeps its size.
    double scale = w > kThumbnailWidth ? double(kThumbnailWidth) / w : 1.0;
    int tw = int(std::lround(w * scale)), th = int(std::lround(h * scale));
    cairo_surface_t* thumb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(thumb);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after
    // cairo_set_source_surface, which installs a new pattern.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    Thumbnail t;
    t.png = pngBytes(thumb);
    // The size stays 0 by 0 when encoding fails, in step with the empty png that makes the
    // thumbnail test false.
    if (!t.png.empty()) {
        t.width = tw;
        t.height = th;
    }
    cairo_surface_destroy(thumb);
    return t;
}

}  // namespace

std::shared_ptr<cairo_surface_t> Thumbnail::decode() const {
    std::string_view rest = png;
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(takeBytes, &rest);
    // On failure cairo returns a surface in an error state and not a null pointer, so the status
    // must be asked.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    return std::shared_ptr<cairo_surface_t>(image, cairo_surface_destroy);
}

constexpr std::string_view kSnapshotPrefix = "panel-", kSnapshotSuffix = "s.png";

std::string snapshotFileName(double seconds) {
    // Padding to eight characters makes names sort by time up to 9999.999 s. A negative time is
    // written as 0.
    return std::string(kSnapshotPrefix) + formatted("%08.3f", seconds < 0 ? 0.0 : seconds) +
           std::string(kSnapshotSuffix);
}

bool isSnapshotFileName(std::string_view name) {
    // The length must be strictly greater, so that something stands between prefix and suffix:
    // panel-s.png does not count.
    return name.size() > kSnapshotPrefix.size() + kSnapshotSuffix.size() && name.starts_with(kSnapshotPrefix) &&
           name.ends_with(kSnapshotSuffix);
}

void makeFolder(const std::string& path) {
    if (path.empty()) return;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw HostError(path + ": exists and is not a folder");
        return;
    }
    size_t slash = path.find_last_of('/');
    // Parents are made first: a/b/c makes a, then a/b, then the folder itself. A slash at position
    // 0 is the root and ends the recursion.
    if (slash != std::string::npos && slash > 0) makeFolder(path.substr(0, slash));
    // EEXIST is accepted because the folder can appear between the stat and this call.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw systemError(path, "cannot create the folder", errno);
}

void checkEvery(double everySeconds, double blockSeconds, double audioSeconds) {
    if (everySeconds == 0) return;
    const std::string every = "--every " + formatted("%g", everySeconds);
    if (everySeconds < blockSeconds)
        throw usageError(every + ": shorter than one capture block (" + formatted("%.4f", blockSeconds) + " s)");
    // Audio of unknown length comes in as INFINITY, which no finite interval exceeds.
    if (everySeconds > audioSeconds)
        throw usageError(every + ": longer than the audio (" + formatted("%.2f", audioSeconds) + " s)");
}

SnapshotObserver::SnapshotObserver(std::string folder, double everySeconds, bool keepThumbnails, bool checkEvery)
    : mFolder(std::move(folder)), mEvery(everySeconds), mKeepThumbnails(keepThumbnails), mCheckEvery(checkEvery) {}

void SnapshotObserver::started(const AudioFormat& format, TunerSession& session, const PanelReading& panel) {
    if (mCheckEvery)
        checkEvery(mEvery, session.unit().captureBlockFrames() / format.sampleRate,
                   format.frames >= 0 ? double(format.frames) / format.sampleRate : INFINITY);
    makeFolder(mFolder);
    // INFINITY is never reached by a block's time, which turns periodic pictures off without a
    // separate flag.
    mNextPeriodic = mEvery > 0 ? mEvery : INFINITY;
    mLastNote = panel.shownNote();
}

void SnapshotObserver::block(const PanelReading& reading, TunerSession& session) {
    bool noteChanged = reading.shownNote() != mLastNote;
    // With an interval of 1, a block at 3.2 s moves the next time to 4, so passing several
    // multiples at once gives one picture.
    bool periodic = reading.t >= mNextPeriodic;
    // The first multiple of the interval after this block, in one step.
    if (periodic) mNextPeriodic = (std::floor(reading.t / mEvery) + 1) * mEvery;
    mLastNote = reading.shownNote();
    if (noteChanged || periodic) take(reading, session, false);
}

void SnapshotObserver::finished(const AnalysisSummary&, TunerSession& session, const PanelReading& last) {
    take(last, session, true);
}

void SnapshotObserver::take(const PanelReading& reading, TunerSession& session, bool final) {
    // If the picture at this time was thinned out, back() holds an earlier time and the picture is
    // taken again, so the sheet still ends on the last state.
    if (final && reading.t == mLastTaken) {
        // The last block's picture is already the final one; keep it for the sheet.
        if (mKeepThumbnails && !mSnapshots.empty() && mSnapshots.back().t == reading.t) return;
    }
    mLastTaken = reading.t;
    Snapshot s;
    s.t = reading.t;
    const TimelineBlock block = timelineBlockOf(reading);
    s.block = block.index;
    s.audible = block.audible;
    if (!mFolder.empty()) {
        s.path = mFolder + "/" + snapshotFileName(reading.t);
        session.panel().writePNG(s.path);
        ++mFilesWritten;
    }
    if (!mKeepThumbnails) return;
    // Thin out evenly: keep every mStride-th picture, halving the kept ones
    // whenever there are too many. The last picture is always kept.
    if (mOffered++ % mStride != 0 && !final) return;
    s.thumbnail = thumbnailOf(session.panel().picture());
    mSnapshots.push_back(std::move(s));
    // At 49 pictures the even positions stay, which leaves 25 including the newest at position 48.
    // Position i was offer i times the old stride, so the survivors are multiples of the doubled
    // stride and later picks continue the same spacing.
    if (mSnapshots.size() > kMaximumThumbnails) {
        std::vector<Snapshot> kept;
        for (size_t i = 0; i < mSnapshots.size(); i += 2) kept.push_back(std::move(mSnapshots[i]));
        mSnapshots = std::move(kept);
        mStride *= 2;
    }
}

}  // namespace lumo::host
