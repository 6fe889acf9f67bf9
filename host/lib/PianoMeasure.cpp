#include "PianoMeasure.h"

#include "AudioFile.h"
#include "HostError.h"
#include "TunerUnitProperties.h"

#include "core/NoteCalculator.h"
#include "core/NoteLock.h"
#include "core/PianoReadout.h"
#include "core/PrecisePitch.h"
#include "core/StringPartials.h"

#include <algorithm>
#include <map>

namespace lumo::host {
namespace {

// A run shorter than this is a passing sound, not a held note.
constexpr double kShortestNoteSeconds = 0.5;

class NoteRuns {
public:
    NoteRuns(double rate, const PianoMeasureOptions& options) : mRate(rate), mOptions(options), mAnalyzer(rate) {}

    void block(const float* samples, uint32_t count, double endSeconds, float preciseHz) {
        const int32_t note = noteOf(preciseHz);
        if (note != mNote) {
            finish();
            mNote = note;
            mStart = endSeconds - double(count) / mRate;
            mSamples.clear();
        }
        if (mNote == 0) return;
        const std::size_t room = std::size_t(core::kPianoHistorySeconds * mRate) - mSamples.size();
        mSamples.insert(mSamples.end(), samples, samples + std::min<std::size_t>(room, count));
    }

    void finish() {
        if (mNote == 0 || double(mSamples.size()) < kShortestNoteSeconds * mRate) return;
        core::StringSearch search;
        search.expectedHz = core::equalTemperamentHz(mNote - core::kReferenceNoteNumber, float(mOptions.referenceHz));
        search.searchCents = 100.0;
        search.inharmonicityGuess = core::typicalInharmonicity(mNote);
        const core::StringMeasurement m = mAnalyzer.measure(mSamples.data(), mSamples.size(), search);
        if (!m.found) return;
        MeasuredNote n;
        n.note.note = mNote;
        n.note.fundamentalHz = m.fit.fundamentalHz;
        n.note.inharmonicity = m.fit.inharmonicityMeasured ? std::max(0.0, m.fit.inharmonicity) : 0.0;
        for (const core::MeasuredPartial& p : m.partials) n.note.partials.push_back(p.number);
        n.seconds = mStart;
        notes.push_back(n);
    }

    std::vector<MeasuredNote> notes;

private:
    int32_t noteOf(float hz) const {
        if (!(hz > 0.0f)) return 0;
        if (mOptions.note) return *mOptions.note;
        core::TunerSettings settings;
        settings.referencePitchHz = float(mOptions.referenceHz);
        const core::NoteReading r = core::computeNoteReading(hz, settings, {});
        return r.inRange ? r.noteNumber : 0;
    }

    double mRate;
    PianoMeasureOptions mOptions;
    core::StringAnalyzer mAnalyzer;
    int32_t mNote = 0;
    double mStart = 0.0;
    std::vector<float> mSamples;
};

}  // namespace

std::vector<MeasuredNote> measurePianoNotes(const std::string& path, const PianoMeasureOptions& options,
                                            const std::function<void(uint64_t, int64_t)>& progress) {
    AudioFileReader reader(path);
    const AudioFormat& format = reader.format();
    const double rate = format.sampleRate;
    const uint32_t length = TunerCaptureBlockLength(rate);
    std::vector<std::vector<float>> planes(format.channels, std::vector<float>(length));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    std::vector<float> mono(length);
    core::PrecisePitchDetector detector(rate);
    NoteRuns runs(rate, options);
    uint64_t done = 0;
    for (;;) {
        const size_t n = reader.read(pointers.data(), length);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (const auto& p : planes) sum += p[i];
            mono[i] = float(sum / double(planes.size()));
        }
        done += n;
        const float hz = detector.process(mono.data(), uint32_t(n));
        runs.block(mono.data(), uint32_t(n), double(done) / rate, hz);
        if (progress) progress(done, format.frames);
    }
    runs.finish();
    return runs.notes;
}

std::vector<core::PianoNote> mergePianoNotes(std::vector<core::PianoNote> earlier,
                                             const std::vector<MeasuredNote>& measured) {
    std::map<int32_t, core::PianoNote> best;
    for (const MeasuredNote& m : measured) {
        auto it = best.find(m.note.note);
        if (it == best.end() || m.note.partials.size() > it->second.partials.size()) best[m.note.note] = m.note;
    }
    std::erase_if(earlier, [&](const core::PianoNote& n) { return best.count(n.note) != 0; });
    for (const auto& [note, n] : best) earlier.push_back(n);
    std::sort(earlier.begin(), earlier.end(), [](const auto& a, const auto& b) { return a.note < b.note; });
    return earlier;
}

}  // namespace lumo::host
