// The precise detector against synthetic sounds of known pitch, fed in capture
// blocks as the panel receives them.
#include "core/PrecisePitch.h"

#include "TunerUnitProperties.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

constexpr double kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 57) / 12.0); }  // 57 = A4
double cents(double hz, double truthHz) { return 1200.0 * std::log2(hz / truthHz); }

// A sum of partials k = first..last at k f sqrt(1 + B k^2), amplitude 1/k,
// below 0.4 of the rate (what an anti-alias filter leaves); optional vibrato,
// decay and noise.
struct Sound {
    double fundamentalHz = 440.0;
    int firstPartial = 1, lastPartial = 1;
    double secondPartialGain = 1.0;  // multiplies partial 2's 1/2
    double inharmonicity = 0.0;      // B
    double vibratoCents = 0.0, vibratoHz = 5.5;
    double decaySeconds = 0.0;       // time constant, 0 for none
    double snrDb = std::numeric_limits<double>::infinity();
    double peak = 0.5;
};

// Frequency of partial k.
double partialHz(const Sound& s, int k) { return k * s.fundamentalHz * std::sqrt(1.0 + s.inharmonicity * k * k); }

std::vector<float> render(const Sound& s, double rate, double seconds) {
    const size_t n = size_t(rate * seconds);
    std::vector<double> x(n, 0.0);
    for (int k = s.firstPartial; k <= s.lastPartial; ++k) {
        const double f = partialHz(s, k);
        if (f >= 0.4 * rate) break;
        const double gain = (k == 2 ? s.secondPartialGain : 1.0) / k;
        double phase = 0.3 * k;  // not all partials in sine phase
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double bend = s.vibratoCents != 0.0
                ? std::pow(2.0, s.vibratoCents / 1200.0 * std::sin(2.0 * std::numbers::pi * s.vibratoHz * t))
                : 1.0;
            phase += 2.0 * std::numbers::pi * f * bend / rate;
            const double env = s.decaySeconds > 0 ? std::exp(-t * k / s.decaySeconds) : 1.0;
            x[i] += gain * env * std::sin(phase);
        }
    }
    double top = 0.0, power = 0.0;
    for (double v : x) {
        top = std::max(top, std::abs(v));
        power += v * v;
    }
    const double scale = top > 0 ? s.peak / top : 0.0;
    std::mt19937 random(12345);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double noise = std::isfinite(s.snrDb) ? std::sqrt(power / n) * scale * std::pow(10.0, -s.snrDb / 20.0) : 0.0;
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = float(x[i] * scale + noise * gauss(random));
    return out;
}

// The estimates of every capture block of `audio`.
std::vector<double> estimates(const std::vector<float>& audio, double rate) {
    PrecisePitchDetector detector(rate);
    const uint32_t block = TunerCaptureBlockLength(rate);
    std::vector<double> out;
    for (size_t at = 0; at + block <= audio.size(); at += block) out.push_back(detector.process(audio.data() + at, block));
    return out;
}

// Blocks once the detector's history holds only the sound.
constexpr size_t kSettledBlocks = 5;
constexpr double kSecondsPerCase = 0.65;

TEST(PrecisePitch, CleanTonesAcrossTheRangeAndRatesWithinATenthOfACent) {
    std::printf("%10s %12s %14s %14s\n", "rate", "notes", "sine max |c|", "harm. max |c|");
    for (double rate : kRates) {
        double worst[2] = {0, 0};
        int notes = 0;
        // A0 .. C8 in fourths, and C8 itself.
        for (int note = 9; note <= 96; note = note == 94 ? 96 : note + 5) {
            const double f = noteHz(note) * std::pow(2.0, 0.23 / 12.0);  // off the grid
            if (f > 0.35 * rate) continue;  // at least about three samples a period
            ++notes;
            for (int timbre = 0; timbre < 2; ++timbre) {
                Sound s;
                s.fundamentalHz = f;
                s.lastPartial = timbre == 0 ? 1 : 12;
                const auto got = estimates(render(s, rate, kSecondsPerCase), rate);
                for (size_t i = kSettledBlocks; i < got.size(); ++i) {
                    const double c = std::abs(cents(got[i], f));
                    worst[timbre] = std::max(worst[timbre], std::isfinite(c) ? c : 1e9);
                    EXPECT_LE(c, 0.1) << "rate " << rate << " note " << note << " timbre " << timbre << " block " << i
                                      << " got " << got[i] << " Hz for " << f;
                }
            }
        }
        std::printf("%10.0f %12d %14.4f %14.4f\n", rate, notes, worst[0], worst[1]);
    }
}

struct HardCase {
    const char* name;
    Sound sound;
    double toleranceCents;  // besides: never an octave or a fifth off
};

Sound with(double hz, auto change) {
    Sound s;
    s.fundamentalHz = hz;
    s.lastPartial = 10;
    change(s);
    return s;
}

TEST(PrecisePitch, HardCasesKeepTheirOctave) {
    const double fundamentals[] = {27.5, 41.2, 55.0, 82.4, 110.0, 196.0, 261.6, 440.0, 659.3, 1046.5, 2093.0, 3520.0};
    const double rates[] = {44100, 48000, 96000};
    for (double rate : rates) {
        for (double f : fundamentals) {
            // Without its fundamental a note keeps a partial inside the shown range.
            const bool partialShown = 2.0 * f <= noteHz(96);
            const HardCase cases[] = {
                {"missing fundamental",
                 with(f, [partialShown](Sound& s) { s.firstPartial = partialShown ? 2 : 1; s.lastPartial = 8; }), 0.5},
                {"strong second harmonic", with(f, [](Sound& s) { s.secondPartialGain = 8.0; }), 0.5},
                // The period of stretched partials lies between theirs: no octave, no fifth.
                {"stretched partials", with(f, [f](Sound& s) { s.inharmonicity = f < 200 ? 3e-4 : 1e-3; }), 50.0},
                {"decay", with(f, [](Sound& s) { s.decaySeconds = 0.4; }), 0.5},
                {"vibrato", with(f, [](Sound& s) { s.vibratoCents = 30.0; }), 35.0},
                {"noise at 20 dB SNR", with(f, [](Sound& s) { s.snrDb = 20.0; }), 3.0},
            };
            for (const HardCase& c : cases) {
                const double seconds = c.sound.decaySeconds > 0 ? 2.0 : kSecondsPerCase;
                const auto got = estimates(render(c.sound, rate, seconds), rate);
                for (size_t i = kSettledBlocks; i < got.size(); ++i) {
                    const double e = cents(got[i], f);
                    EXPECT_LE(std::abs(e), c.toleranceCents)
                        << c.name << " at " << f << " Hz, rate " << rate << ", block " << i << ": " << got[i] << " Hz";
                }
            }
        }
    }
}

// A weak fundamental under a strong second or third partial: the shortest clear
// period is the partial's, and only the check for an octave or a fifth too high
// finds the fundamental's.
TEST(PrecisePitch, WeakFundamentalUnderAStrongPartialKeepsItsPitch) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int partial : {2, 3}) {
            for (double f : {55.0, 196.0, 1046.5}) {
                std::vector<float> audio(size_t(rate * kSecondsPerCase));
                for (size_t i = 0; i < audio.size(); ++i) {
                    const double w = 2.0 * std::numbers::pi * f * double(i) / rate;
                    audio[i] = float(0.5 * (0.15 * std::sin(w) + std::sin(partial * w)));
                }
                const auto got = estimates(audio, rate);
                for (size_t i = kSettledBlocks; i < got.size(); ++i)
                    EXPECT_LE(std::abs(cents(got[i], f)), 0.5)
                        << "partial " << partial << " at " << f << " Hz, rate " << rate << ", block " << i << ": "
                        << got[i] << " Hz";
            }
        }
    }
}

TEST(PrecisePitch, Bounds) {
    const double rate = 44100;
    const uint32_t block = TunerCaptureBlockLength(rate);
    PrecisePitchDetector detector(rate);
    std::vector<float> samples(block, 0.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(detector.process(samples.data(), block), 0.0f) << "silence";
    std::fill(samples.begin(), samples.end(), 0.5f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(detector.process(samples.data(), block), 0.0f) << "DC, block " << i;
    EXPECT_EQ(detector.process(nullptr, 0), 0.0f);

    // Full-scale square at 110 Hz: the period holds, the limit is no trouble.
    detector.reset();
    double last = 0;
    for (int b = 0; b < 8; ++b) {
        for (uint32_t i = 0; i < block; ++i) {
            const double t = double(b * block + i) / rate;
            samples[i] = std::sin(2.0 * std::numbers::pi * 110.0 * t) >= 0 ? 1.0f : -1.0f;
        }
        last = detector.process(samples.data(), block);
    }
    EXPECT_NEAR(cents(last, 110.0), 0.0, 1.0);

    // NaN, infinity and a wild value in a block: finite answers, and the next
    // clean blocks are measured as before.
    Sound s;
    s.fundamentalHz = 220.0;
    s.lastPartial = 6;
    const auto audio = render(s, rate, 1.5);
    detector.reset();
    for (size_t b = 0; b * block + block <= audio.size(); ++b) {
        std::copy(audio.begin() + b * block, audio.begin() + (b + 1) * block, samples.begin());
        if (b == 5) {
            samples[100] = std::numeric_limits<float>::quiet_NaN();
            samples[200] = std::numeric_limits<float>::infinity();
            samples[300] = 3e20f;  // what a file header read as samples may hold
        }
        const float hz = detector.process(samples.data(), block);
        EXPECT_TRUE(std::isfinite(hz));
        if (b >= 11) {
            EXPECT_NEAR(cents(hz, 220.0), 0.0, 0.1) << "block " << b;
        }
    }
}


// The estimates' bits as the detector first gave them: work done faster must
// give the same figures to the last bit. One digest (FNV-1a over the bits of
// every estimate) per sound and rate.
uint64_t digest(const std::vector<float>& estimates) {
    uint64_t h = 1469598103934665603ull;
    for (float e : estimates) {
        uint32_t bits;
        std::memcpy(&bits, &e, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PrecisePitch, EstimatesKeepTheirBits) {
    enum Feed { kBlocks, kUnevenWithReset, kResetBeforeSilence };
    struct BitCase {
        const char* name;
        Feed feed;
        std::vector<float> (*audio)(double rate);
        uint64_t expected[std::size(kRates)];
    };
    const BitCase cases[] = {
        // Refined on the decimated stream: vibrato, noise.
        {"held 110 Hz", kBlocks,
         [](double rate) {
             Sound s = with(110.0, [](Sound& t) { t.vibratoCents = 12.0; t.snrDb = 30.0; });
             return render(s, rate, 1.0);
         },
         {0xfc5c02c5ac468013ull, 0x32760b8ed222f1ull, 0x1fed48209e8594e7ull, 0xc0bf4ed974cb706cull,
          0x843b41966e4108dull, 0xe42ee55ae879ab2dull, 0x924d5ed22cbd30afull, 0x5244390e8ef5f45aull,
          0x92971796353eb39aull, 0x7c088956f5d8744cull, 0x10f530586e6152fbull}},
        // Refined on the full-rate stream where decimated periods are short.
        {"high 1760 Hz", kBlocks, [](double rate) { return render(with(1760.0, [](Sound&) {}), rate, 0.8); },
         {0xa216a5312cab14fcull, 0xf1ffbd07a471a21aull, 0x2f76362f39ddad12ull, 0x12aad498bc1b40c7ull,
          0xb2ed452cdac75de3ull, 0xbb6572067be12077ull, 0xffd8682551c710dfull, 0xb19940bc2176e8afull,
          0x6d598614120de3a3ull, 0x470d020204dc1cd7ull, 0xb96120a0c5a51403ull}},
        // Digital silence at the start and after a reset (neither filtered nor
        // searched), a decay, non-finite samples, a second note.
        {"silences", kResetBeforeSilence,
         [](double rate) {
             const std::vector<float> zeros(size_t(0.3 * rate), 0.0f);
             auto decay = render(with(196.0, [](Sound& t) { t.decaySeconds = 0.3; }), rate, 0.5);
             decay[decay.size() / 2] = std::numeric_limits<float>::quiet_NaN();
             decay[decay.size() / 2 + 7] = -std::numeric_limits<float>::infinity();
             return joined({zeros, decay, zeros, render(with(329.6, [](Sound&) {}), rate, 0.5)});
         },
         {0x3c569da825fbaf16ull, 0x7368d156b5fc3178ull, 0x28f13df8cea14ce7ull, 0xbb1e1ffa9db1695bull,
          0xa6d1ab84e3d63d7aull, 0x920df25eb9e2bb90ull, 0x4aee7570f192f894ull, 0x377382cae3b5b327ull,
          0xa8619955213bea4full, 0xc03ead117af71f87ull, 0x2b3e962061acb9a6ull}},
        // Blocks of any length, one shorter than the filters, several at once.
        {"uneven stretched 55 Hz", kUnevenWithReset,
         [](double rate) {
             return render(with(55.0, [](Sound& t) { t.inharmonicity = 3e-4; t.snrDb = 20.0; }), rate, 1.2);
         },
         {0x476d24cb922213baull, 0xbac1952eac85661ull, 0x7af407ff51328f89ull, 0xc3446e2d12b3f470ull,
          0xc775ef1a4df8c276ull, 0x3635116c974343dfull, 0x986409ed39b9ac61ull, 0xf5548ba6907da0e6ull,
          0xc959ef19c8701da2ull, 0xd7448659da3e8d93ull, 0xfe579cba5f40d5aull}},
    };
    for (const BitCase& c : cases) {
        for (size_t r = 0; r < std::size(kRates); ++r) {
            const double rate = kRates[r];
            const std::vector<float> audio = c.audio(rate);
            const uint32_t block = TunerCaptureBlockLength(rate);
            const uint32_t lengths[] = {block, 1, block / 3, 2 * block + 17, 5 * block, 64};
            PrecisePitchDetector detector(rate);
            std::vector<float> got;
            size_t at = 0;
            for (int n = 0; at < audio.size(); ++n) {
                uint32_t length = c.feed == kUnevenWithReset ? lengths[n % std::size(lengths)] : block;
                length = uint32_t(std::min<size_t>(length, audio.size() - at));
                if (c.feed == kUnevenWithReset && n == 9) detector.reset();
                if (c.feed == kResetBeforeSilence && at <= audio.size() / 2 && at + length > audio.size() / 2) {
                    detector.reset();
                    got.push_back(detector.process(nullptr, 0));
                }
                got.push_back(detector.process(audio.data() + at, length));
                at += length;
            }
            EXPECT_EQ(digest(got), c.expected[r])
                << c.name << " at " << rate << " Hz: 0x" << std::hex << digest(got) << std::dec;
        }
    }
}

}  // namespace
}  // namespace lumo::core
