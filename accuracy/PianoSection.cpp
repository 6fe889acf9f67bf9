/*
 * Checks the piano measurements in two ways and prints the results as tables. Synthetic strings,
 * whose fundamental, B and partials are known, go through the block readout with their note
 * locked; sound-font piano notes go straight to the string analyzer and are judged on octave
 * errors alone. In both, a fundamental that could not be measured counts as a failure rather than
 * being left out. printPianoSection runs the two in turn and reports the goal as met only when
 * both succeed.
 */
#include "PianoSection.h"

#include "SyntheticString.h"
#include "TunerUnitProperties.h"

#include "core/BlockReadout.h"
#include "core/NoteLock.h"
#include "core/StretchCurve.h"
#include "core/StringPartials.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumo::accuracy {
namespace {

// The goals: kF0Cents and kPartialCents are in cents, while kBShare is a fraction of the true B,
// so 0.05 allows 5 % either way. The printed tables take their figures from these constants too.
constexpr double kF0Cents = 0.2, kBShare = 0.05, kPartialCents = 0.3;
constexpr int kPartial = 4;
constexpr double kReadAt = 1.35;  // seconds: the last second well after the onset

double cents(double hz, double truth) { return 1200.0 * std::log2(hz / truth); }
// Equal temperament with no stretch: 12 above the reference note gives 880 Hz, 12 below gives 220
// Hz.
double noteHz(int32_t note) { return 440.0 * std::exp2((note - core::kReferenceNoteNumber) / 12.0); }

// A locked string read as `analyze --lock NOTE --partial 4` reads it: the
// block readout over capture blocks, its reading at kReadAt.
core::PianoReading lockedReading(const std::vector<float>& audio, double rate, int32_t note, double until) {
    core::ReadoutSettings settings;
    settings.lockedNote = note;
    // The target is the nominal note, not the string's true pitch, so the readout has to find the
    // few cents of difference itself.
    settings.lockedTargetHz = noteHz(note);
    settings.partial = kPartial;
    // Carried through all the blocks, which must therefore be read in order; the reading returned
    // is the one left by the last.
    core::ReadoutState state;
    const uint32_t block = TunerCaptureBlockLength(rate);
    // Takes whole blocks that end no later than `until`, and stamps each with the time of its end.
    for (size_t at = 0; at + block <= audio.size() && double(at + block) / rate <= until; at += block)
        core::readBlock(settings, state, {audio.data() + at, block, rate, double(at + block) / rate});
    return state.pianoReading;
}

// Largest error and number of misses for each figure. B and the partial have case counts of their
// own because they are not judged on strings whose partials lie too high.
struct Worst {
    double f0 = 0, b = 0, partial = 0;
    int f0Misses = 0, bMisses = 0, partialMisses = 0, bCases = 0, partialCases = 0;
};

bool syntheticStrings(double rate) {
    const int32_t notes[] = {9, 16, 21, 28, 33, 40, 45, 52, 57, 64, 69, 76, 81, 88, 93, 96};  // A0 .. C8
    const double inharmonicities[] = {1e-5, 1e-4, 4e-4, 1e-3};
    Worst w;
    int cases = 0;
    for (int32_t note : notes)
        for (double b : inharmonicities) {
            testing::SyntheticString s;
            // The offset runs from -7.5 to +7.5 cents in steps of 2.5, by note number: note 9 has
            // 9 % 7 = 2, so (2 - 3) * 2.5 = -2.5 cents.
            s.fundamentalHz = noteHz(note) * std::exp2((note % 7 - 3) * 2.5 / 1200.0);  // a few cents off
            s.inharmonicity = b;
            // Depends on the note and B alone, so a rerun asks for the same strings.
            s.seed = uint32_t(note * 7 + int(b * 1e5));
            // The extra 0.1 s lets the time limit, not the end of the audio, decide which block is
            // read last.
            const std::vector<float> audio = testing::renderString(s, rate, kReadAt + 0.1);
            const core::PianoReading r = lockedReading(audio, rate, note, kReadAt);
            ++cases;
            // A missing measurement becomes an infinite error, so it shows up as the worst case
            // and counts as a miss.
            const double f0 = r.measured ? std::abs(cents(r.fundamentalHz, s.fundamentalHz)) : INFINITY;
            w.f0 = std::max(w.f0, f0);
            // Negated rather than written as f0 > kF0Cents, so that NaN is a miss as well.
            w.f0Misses += !(f0 <= kF0Cents);
            // Strings whose third partial is too high are left out of the B figures instead of
            // failing them. At 44100 Hz the limit is 19845 Hz.
            if (testing::syntheticPartialHz(s, 3) < 0.45 * rate) {
                // Relative error: a reading of 4.1e-4 for a true 4e-4 gives 0.025, within the 0.05
                // allowed.
                const double e = r.inharmonicityMeasured ? std::abs(r.inharmonicity / b - 1.0) : INFINITY;
                ++w.bCases;
                w.b = std::max(w.b, e);
                w.bMisses += !(e <= kBShare);
            }
            if (testing::syntheticPartialHz(s, kPartial) < 0.45 * rate) {
                // Compared with the string's own stretched partial, not with four times its
                // fundamental.
                const double e = r.partialHz > 0 ? std::abs(cents(r.partialHz, testing::syntheticPartialHz(s, kPartial)))
                                                 : INFINITY;
                ++w.partialCases;
                w.partial = std::max(w.partial, e);
                w.partialMisses += !(e <= kPartialCents);
            }
        }
    std::printf("\n### Piano: synthetic struck strings (%d cases, %.0f Hz)\n\n", cases, rate);
    std::printf("A0 to C8 in steps of a fourth or fifth, B 1e-5, 1e-4, 4e-4 and 1e-3, a few cents off the note,\n"
                "decaying (higher partials faster), a hammer's noise burst and a noise floor at -70 dB; read\n"
                "as `analyze --lock NOTE --partial %d` reads them, 1.35 s after the onset.\n\n", kPartial);
    std::printf("| figure | cases | within goal | worst |\n|---|---|---|---|\n");
    std::printf("| fundamental (goal %.1f c) | %d | %d | %.3f c |\n", kF0Cents, cases, cases - w.f0Misses, w.f0);
    std::printf("| B (goal %.0f %%, 3 partials below 0.45 of the rate) | %d | %d | %.2f %% |\n", 100 * kBShare,
                w.bCases, w.bCases - w.bMisses, 100 * w.b);
    std::printf("| partial %d (goal %.1f c) | %d | %d | %.3f c |\n", kPartial, kPartialCents, w.partialCases,
                w.partialCases - w.partialMisses, w.partial);
    return w.f0Misses == 0 && w.bMisses == 0 && w.partialMisses == 0;
}

bool soundFontPianos(const std::vector<Note>& notes) {
    std::printf("\n### Piano: sound-font notes, locked\n\n");
    std::printf("f0 from the fit against the measured pitch (the weighted mean of f_k / k, which stretched\n"
                "partials pull sharp), B, and the partials the fit used; an octave error is an f0 more than\n"
                "600 cents from the note, or none.\n\n");
    std::printf("| note | measured pitch (Hz) | f0 (Hz) | f0 - measured (c) | B | partials |\n|---|---|---|---|---|---|\n");
    int octaves = 0, count = 0;
    for (const Note& n : notes) {
        if (n.family != "piano") continue;
        // Drops the family from the label: "piano A0" becomes "A0". A label without a space is
        // kept whole, as npos + 1 wraps to 0.
        const std::string name = n.label.substr(n.label.find(' ') + 1);
        const std::optional<int32_t> note = core::parseNoteName(name);
        // A name that does not parse is neither counted nor held against the result.
        if (!note) continue;
        ++count;
        const size_t from = size_t(n.soundStart * n.rate);
        // At most the first second of the held part, cut at the end of the sound and of the audio.
        // A note held from 0.5 to 3 s at 44100 Hz gives samples 22050 to 66150.
        const size_t to = std::min(n.audio.size(), size_t(std::min(n.soundEnd, n.soundStart + 1.0) * n.rate));
        core::StringAnalyzer analyzer(n.rate);
        core::StringSearch search;
        // The search starts from the nominal note, not from truthHz, so the measured pitch in the
        // table stays an independent comparison.
        search.expectedHz = noteHz(*note);
        search.inharmonicityGuess = core::typicalInharmonicity(*note);
        // The lengths are unsigned, so to - from would wrap to a huge count if the range were
        // reversed; the test comes first.
        const core::StringMeasurement m =
            to > from ? analyzer.measure(n.audio.data() + from, to - from, search) : core::StringMeasurement{};
        // Testing found first means the fit is read only when there is one.
        const bool octave = !m.found || std::abs(cents(m.fit.fundamentalHz, noteHz(*note))) > 600.0;
        octaves += octave;
        if (!m.found) {
            std::printf("| %s | %.3f | none | | | |\n", name.c_str(), n.truthHz);
            continue;
        }
        std::printf("| %s | %.3f | %.3f | %+.2f | %.2e | %zu |\n", name.c_str(), n.truthHz, m.fit.fundamentalHz,
                    cents(m.fit.fundamentalHz, n.truthHz), m.fit.inharmonicity, m.partials.size());
    }
    std::printf("\n%d piano notes, %d octave errors\n", count, octaves);
    // Only octave errors decide the result; the differences in cents are printed for information.
    return octaves == 0;
}

}  // namespace

bool printPianoSection(const std::vector<Note>& instrumentNotes, double rate) {
    // Both results are stored before they are combined, so a failure in the first part does not
    // keep the second from running and printing its table.
    const bool strings = syntheticStrings(rate);
    const bool pianos = soundFontPianos(instrumentNotes);
    std::printf("\npiano: goal (every synthetic case: fundamental within %.1f c, B within %.0f %%, partial %d within "
                "%.1f c; no octave error on any piano note) %s\n",
                kF0Cents, 100 * kBShare, kPartial, kPartialCents, strings && pianos ? "met" : "NOT met");
    return strings && pianos;
}

}  // namespace lumo::accuracy
