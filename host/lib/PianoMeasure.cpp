/*
 * Finds held notes in a stream of samples and measures each one's string. HeldNotes gathers
 * samples into capture blocks, names the note of each block, and collects the samples of a run of
 * equal notes until take() measures them, at most once per run. measurePianoNotes() drives it from
 * a file, and must call finish() after the last feed() so the final run is not lost.
 * mergePianoNotes() then folds the results into an earlier list.
 */
#include "PianoMeasure.h"

#include "AudioFile.h"
#include "HostError.h"
#include "TunerUnitProperties.h"

#include "core/NoteCalculator.h"
#include "core/NoteLock.h"
#include "core/PianoReadout.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace lumo::host {
namespace {

// A run shorter than this is a passing sound, not a held note.
constexpr double kShortestNoteSeconds = 0.5;

}  // namespace

HeldNotes::HeldNotes(double sampleRate, const PianoMeasureOptions& options)
    : mRate(sampleRate), mOptions(options), mDetector(sampleRate), mAnalyzer(sampleRate),
      mBlock(TunerCaptureBlockLength(sampleRate)) {}

// Accepts any count. Samples that do not fill a block wait in mBlock for the next call, so how the
// caller slices the stream does not change the result.
std::vector<MeasuredNote> HeldNotes::feed(const float* samples, std::size_t count) {
    std::vector<MeasuredNote> out;
    while (count > 0) {
        const std::size_t n = std::min(count, mBlock.size() - mBlockFill);
        std::copy(samples, samples + n, mBlock.begin() + std::ptrdiff_t(mBlockFill));
        mBlockFill += n;
        samples += n;
        count -= n;
        if (mBlockFill == mBlock.size()) block(out);
    }
    return out;
}

// The short last block goes first because it may still lengthen the held run or end it. Clearing
// mNote afterwards makes any later pitch start a new run.
std::vector<MeasuredNote> HeldNotes::finish() {
    std::vector<MeasuredNote> out;
    if (mBlockFill > 0) block(out);
    take(out);
    mNote = 0;
    return out;
}

void HeldNotes::block(std::vector<MeasuredNote>& out) {
    const uint32_t count = uint32_t(mBlockFill);
    mBlockFill = 0;
    mFrames += count;
    const int32_t note = noteOf(mDetector.process(mBlock.data(), count));
    if (note != mNote) {
        // Must come before mNote and mSamples change, since take() measures the run that has just
        // ended from them.
        take(out);
        mNote = note;
        mTaken = false;
        // mFrames already includes this block, so its length is subtracted to get the time at
        // which the run began.
        mStart = seconds() - double(count) / mRate;
        mSamples.clear();
    }
    // Once taken, a run stores nothing more until the note changes. The same note struck again
    // with no other reading between belongs to the old run.
    if (mNote == 0 || mTaken) return;
    // Cannot go below zero, because the insert never exceeds the room left. With a limit of 48000
    // and 47000 held, a block of 4096 adds 1000 samples and the full run is taken at once.
    const std::size_t room = std::size_t(core::kPianoHistorySeconds * mRate) - mSamples.size();
    mSamples.insert(mSamples.end(), mBlock.data(), mBlock.data() + std::min<std::size_t>(room, count));
    if (room <= count) take(out);
}

// Does nothing for silence, for a run already taken or for one that is too short, so callers may
// call it at any change of note.
void HeldNotes::take(std::vector<MeasuredNote>& out) {
    if (mNote == 0 || mTaken || double(mSamples.size()) < kShortestNoteSeconds * mRate) return;
    // Set before measuring, so a run whose measurement finds nothing is not tried again.
    mTaken = true;
    core::StringSearch search;
    // The search starts from the note's equal-tempered pitch at the chosen reference, not from the
    // detector's reading.
    search.expectedHz = core::equalTemperamentHz(mNote - core::kReferenceNoteNumber, float(mOptions.referenceHz));
    search.searchCents = 100.0;
    search.inharmonicityGuess = core::typicalInharmonicity(mNote);
    const core::StringMeasurement m = mAnalyzer.measure(mSamples.data(), mSamples.size(), search);
    if (!m.found) return;
    MeasuredNote n;
    n.note.note = mNote;
    n.note.fundamentalHz = m.fit.fundamentalHz;
    // An unmeasured inharmonicity is stored as 0, and a negative fit is raised to 0.
    n.note.inharmonicity = m.fit.inharmonicityMeasured ? std::max(0.0, m.fit.inharmonicity) : 0.0;
    for (const core::MeasuredPartial& p : m.partials) n.note.partials.push_back(p.number);
    n.seconds = mStart;
    out.push_back(n);
}

int32_t HeldNotes::noteOf(float hz) const {
    // Written as a negation so that NaN also counts as no pitch.
    if (!(hz > 0.0f)) return 0;
    // With a fixed note, any pitch counts as that note, so a wavering reading does not break the
    // run; only a block without pitch ends it.
    if (mOptions.note) return *mOptions.note;
    core::TunerSettings settings;
    settings.referencePitchHz = float(mOptions.referenceHz);
    const core::NoteReading r = core::computeNoteReading(hz, settings, {});
    return r.inRange ? r.noteNumber : 0;
}

std::vector<MeasuredNote> measurePianoNotes(const std::string& path, const PianoMeasureOptions& options,
                                            const std::function<void(uint64_t, int64_t)>& progress) {
    AudioFileReader reader(path);
    const AudioFormat& format = reader.format();
    const uint32_t length = TunerCaptureBlockLength(format.sampleRate);
    std::vector<std::vector<float>> planes(format.channels, std::vector<float>(length));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    std::vector<float> mono(length);
    HeldNotes held(format.sampleRate, options);
    std::vector<MeasuredNote> notes;
    uint64_t done = 0;
    for (;;) {
        const size_t n = reader.read(pointers.data(), length);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (const auto& p : planes) sum += p[i];
            // Averaging the channels, instead of summing them, keeps the mono level within the
            // range of the input.
            mono[i] = float(sum / double(planes.size()));
        }
        done += n;
        for (MeasuredNote& m : held.feed(mono.data(), n)) notes.push_back(std::move(m));
        if (progress) progress(done, format.frames);
    }
    for (MeasuredNote& m : held.finish()) notes.push_back(std::move(m));
    return notes;
}

std::vector<core::PianoNote> mergePianoNotes(std::vector<core::PianoNote> earlier,
                                             const std::vector<MeasuredNote>& measured) {
    std::map<int32_t, core::PianoNote> best;
    for (const MeasuredNote& m : measured) {
        auto it = best.find(m.note.note);
        // The strict comparison keeps the earlier of two measurements with equally many partials.
        if (it == best.end() || m.note.partials.size() > it->second.partials.size()) best[m.note.note] = m.note;
    }
    // A new measurement replaces the earlier entry even if that one had more partials; the counts
    // are compared among the new ones alone.
    std::erase_if(earlier, [&](const core::PianoNote& n) { return best.count(n.note) != 0; });
    for (const auto& [note, n] : best) earlier.push_back(n);
    std::sort(earlier.begin(), earlier.end(), [](const auto& a, const auto& b) { return a.note < b.note; });
    return earlier;
}

std::string measuredNoteLine(const MeasuredNote& n) {
    std::string partials;
    for (int p : n.note.partials) {
        if (!partials.empty()) partials += ',';
        partials += std::to_string(p);
    }
    char line[160];
    // A long list of partials is cut off at the buffer's size and cannot run past it.
    std::snprintf(line, sizeof line, "%-4s at %6.2f s: f0 %.4f Hz, B %.3e, partials %s",
                  core::noteName(n.note.note).c_str(), n.seconds, n.note.fundamentalHz, n.note.inharmonicity,
                  partials.c_str());
    return line;
}

}  // namespace lumo::host
