// lumo_accuracy FOLDER SOUNDFONT: renders the test notes into FOLDER, runs
// every detector on them in capture blocks and prints one table per family,
// one for all instrument notes and one for the synthetic cases.
#include "Cases.h"
#include "Peers.h"
#include "PianoSection.h"

#include "TunerUnitProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

using namespace lumo::accuracy;

namespace {

// Running tally for one detector. Each scored block adds one to blocks and then either to none or
// to absCents, so absCents.size() + none == blocks; keep that balance when adding a figure.
struct Score {
    size_t blocks = 0, within5 = 0, within50 = 0, octaves = 0, none = 0;
    std::vector<double> absCents;
    void add(double hz, double truth) {
        ++blocks;
        // Written as a negated test so that NaN counts as no estimate along with 0 and negative
        // values, and log2 sees just positive pitches.
        if (!(hz > 0)) {
            ++none;
            return;
        }
        const double c = 1200.0 * std::log2(hz / truth);
        absCents.push_back(std::abs(c));
        within5 += std::abs(c) <= 5;
        within50 += std::abs(c) <= 50;
        // Nearest whole number of octaves away. With truth 220 Hz, an estimate of 440 gives c =
        // 1200, so 1 octave and a remainder of 0: an octave error. An estimate of 330 gives c of
        // about 702, which also rounds to 1 octave but leaves about 498 cents, so it is merely
        // wrong. An error near 0 rounds to 0 octaves and is excluded.
        const double octaves = std::round(c / 1200.0);
        this->octaves += octaves != 0 && std::abs(c - 1200.0 * octaves) <= 50;
    }
    // Merges block by block. The raw errors are appended rather than a median, so a median taken
    // afterwards is that of the pooled blocks, and a family with more blocks weighs more.
    void add(const Score& o) {
        blocks += o.blocks, within5 += o.within5, within50 += o.within50, octaves += o.octaves, none += o.none;
        absCents.insert(absCents.end(), o.absCents.begin(), o.absCents.end());
    }
    // The divisor includes blocks without an estimate, so staying silent lowers the ±5 and ±50
    // shares. The median, by contrast, covers just the blocks that had an estimate.
    double share(size_t n) const { return blocks ? 100.0 * double(n) / double(blocks) : 0; }
    double median() const {
        // NaN compares false with everything, so the median <= 0.5 goal cannot be met without
        // estimates.
        if (absCents.empty()) return NAN;
        // nth_element reorders its input, hence the copy. For an even count this picks the upper
        // middle value: of 4 errors, the third smallest.
        std::vector<double> v = absCents;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

using Scores = std::map<std::string, Score>;  // by detector

void printTable(const std::string& title, const Scores& scores, size_t notes) {
    std::printf("\n%s (%zu notes, %zu blocks while a note sounds)\n", title.c_str(), notes,
                scores.empty() ? size_t(0) : scores.begin()->second.blocks);
    std::printf("| %-13s | %8s | %8s | %8s | %14s | %11s |\n", "detector", "±5 c", "±50 c", "octave", "median |c|",
                "no estimate");
    std::printf("|---------------|---------:|---------:|---------:|---------------:|------------:|\n");
    for (const Detector& d : detectors()) {
        const auto it = scores.find(d.name);
        if (it == scores.end()) {
            std::printf("| %-13s | %8s | %8s | %8s | %14s | %11s |\n", d.name.c_str(), "-", "-", "-", "-", "-");
            continue;
        }
        const Score& s = it->second;
        std::printf("| %-13s | %7.1f%% | %7.1f%% | %7.1f%% | %14.2f | %10.1f%% |\n", d.name.c_str(), s.share(s.within5),
                    s.share(s.within50), s.share(s.octaves), s.median(), s.share(s.none));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumo_accuracy FOLDER SOUNDFONT\n");
        return 2;
    }
    const std::string folder = argv[1], font = argv[2];
    const double rate = 44100;
    try {
        std::vector<Note> notes = instrumentNotes(folder, font, rate);
        std::vector<Note> synthetic = syntheticNotes(rate);
        std::map<std::string, Scores> byFamily;
        std::map<std::string, size_t> noteCount;
        // Points into notes and synthetic, so neither vector may grow or be reassigned while this
        // is in use.
        std::vector<Note*> all;
        for (Note& n : notes) all.push_back(&n);
        for (Note& n : synthetic) all.push_back(&n);
        for (const Note* n : all) {
            std::fprintf(stderr, "accuracy: %-28s truth %10.4f Hz\n", n->label.c_str(), n->truthHz);
            const uint32_t block = TunerCaptureBlockLength(n->rate);
            ++noteCount[n->family];
            for (const Detector& d : detectors()) {
                std::vector<double> e;
                try {
                    e = d.estimates(*n, block, folder);
                } catch (const std::exception& error) {
                    // A detector that throws on one note loses that note and no more: nothing is
                    // added to its score, and the others still run.
                    std::fprintf(stderr, "accuracy: %s: %s\n", d.name.c_str(), error.what());
                    continue;
                }
                Score& s = byFamily[n->family][d.name];
                for (size_t b = 0; b < e.size(); ++b) {
                    const double start = double(b) * block / n->rate, end = double(b + 1) * block / n->rate;
                    // Counts a block only when it lies wholly inside the held part, which keeps
                    // onset and release out of the figures. With blocks of 0.1 s and a sound from
                    // 0.25 to 0.95 s, blocks 3 to 8 count.
                    if (start >= n->soundStart && end <= n->soundEnd) s.add(e[b], n->truthHz);
                }
            }
        }
        Scores overall;
        size_t instrumentNotes = 0;
        for (const auto& [family, scores] : byFamily) {
            printTable(family, scores, noteCount[family]);
            // Synthetic cases get their own table but stay out of the overall figures, on which
            // the goal is judged.
            if (family == "synthetic") continue;
            instrumentNotes += noteCount[family];
            for (const auto& [name, s] : scores) overall[name].add(s);
        }
        printTable("all instrument notes", overall, instrumentNotes);

        // The goal for the precise detector, on the instrument notes.
        const Score& p = overall["precise"];
        // Shares are of all scored blocks, so 5 bad ones in 1000 give 99.5 and still pass, while a
        // single octave error fails.
        bool met = p.share(p.within5) >= 85 && p.share(p.within50) >= 99.5 && p.octaves == 0 && p.median() <= 0.5;
        bool ahead = true;
        for (const auto& [name, s] : overall) {
            if (name == "precise") continue;
            // The ±50 and octave shares may tie, since two good detectors can both reach 100% and
            // 0%. The ±5 share and the median must be strictly better.
            ahead = ahead && p.share(p.within5) > s.share(s.within5) && p.share(p.within50) >= s.share(s.within50) &&
                    p.share(p.octaves) <= s.share(s.octaves) && p.median() < s.median();
        }
        std::printf("\nprecise on instrument notes: goal (>= 85%% within 5 c, >= 99.5%% within 50 c, no octave, "
                    "median <= 0.5 c) %s; ahead of every peer on each figure: %s\n",
                    met ? "met" : "NOT met", ahead ? "yes" : "NO");
        // Prints its own verdict. Neither that result nor the goal above changes the exit code.
        printPianoSection(notes, rate);
        for (const Detector& d : detectors())
            if (!overall.count(d.name)) {
                std::fprintf(stderr, "accuracy: %s produced no estimates\n", d.name.c_str());
                return 1;
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "accuracy: %s\n", e.what());
        return 1;
    }
    return 0;
}
