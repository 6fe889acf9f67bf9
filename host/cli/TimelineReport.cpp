#include "TimelineReport.h"

#include "TextOutput.h"
#include "TunerSession.h"

#include <algorithm>

namespace lumo::host {
namespace {

// Width in terminal columns of UTF-8 text (the accidental signs are one each).
int columns(const std::string& s) {
    int n = 0;
    // Skips UTF-8 continuation bytes, whose top bits are 10: "±5" has three bytes but counts as 2.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// What fills s up to `width` columns.
std::string spaces(const std::string& s, int width) {
    // The max() matters: a negative count cast to size_t would become huge. Text wider than the
    // column is kept whole.
    return std::string(size_t(std::max(0, width - columns(s))), ' ');
}
std::string padded(const std::string& s, int width) { return s + spaces(s, width); }
std::string rightAligned(const std::string& s, int width) { return spaces(s, width) + s; }

}  // namespace

void TimelineObserver::started(const AudioFormat& format, TunerSession& session, const PanelReading&) {
    // Seconds per capture block: 4800 frames at 48000 Hz would give 0.1.
    mTimeline = std::make_unique<Timeline>(session.unit().captureBlockFrames() / format.sampleRate);
}

void TimelineObserver::block(const PanelReading& reading, TunerSession&) { mTimeline->add(timelineBlockOf(reading)); }

void TimelineObserver::finished(const AnalysisSummary&, TunerSession&, const PanelReading&) { mTimeline->finish(); }

void printTimeline(std::FILE* out, const std::string& title, const Timeline& timeline,
                   const AnalysisSummary& summary) {
    printTo(out, "%s: %s, %.2f s\n", title.c_str(), summary.format.describe().c_str(), summary.seconds);
    const auto& entries = timeline.entries();
    if (entries.empty()) {
        printTo(out, "  no note: silence, or no pitch the tuner could read\n");
    } else {
        // Six columns fit every note name; degrees of a scale ("7 of 31, octave 4") widen it.
        int noteWidth = 6;
        for (const TimelineEntry& e : entries) noteWidth = std::max(noteWidth, columns(e.note));
        printTo(out, "  %-17s %s %7s %7s %11s  %s\n", "time (s)", padded("note", noteWidth).c_str(), "cents",
                     "spread", "measured", "ideal");
        for (const TimelineEntry& e : entries) {
            char span[40];
            std::snprintf(span, sizeof span, "%7.2f - %7.2f", e.start, e.end);
            // printf pads by bytes; the accidentals and "±" take more than one.
            printTo(out, "  %-17s %s %s %s %8.2f Hz  %s\n", span, padded(e.note, noteWidth).c_str(),
                         rightAligned(centsText(e.cents), 7).c_str(), rightAligned(spreadText(e.spreadCents), 7).c_str(),
                         e.medianHz, e.ideal.c_str());
        }
    }
    printTo(out, "  %zu reading%s, %lld blocks (%lld dropped), %.2f s of audio\n", entries.size(),
                 entries.size() == 1 ? "" : "s", (long long)summary.blocks, (long long)summary.dropped,
                 summary.seconds);
}

}  // namespace lumo::host
