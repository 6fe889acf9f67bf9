/*
 * Builds the notes to be scored along two routes. The instrument route writes one MIDI file per
 * family, has fluidsynth render it through a shell command, reads the result back as mono and cuts
 * it into notes by the hold and gap lengths the MIDI file was written with; each note's audible
 * end and pitch are then measured from its samples. The synthetic route sums sine partials from a
 * table of recipes, so the true pitch follows from the recipe. Both put the onset half a second
 * into the note and start scoring at 0.8 s.
 */
#include "Cases.h"

#include "Truth.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <stdexcept>

namespace lumo::accuracy {
namespace {

struct Family {
    const char* name;
    int program;  // General MIDI, 0-based
    std::vector<int> notes;  // MIDI note numbers (69 = A4)
};

const Family kFamilies[] = {
    {"guitar", 24, {40, 45, 50, 55, 59, 64, 69, 76}},
    {"bass", 33, {28, 31, 33, 38, 43, 48, 55}},
    {"piano", 0, {21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 105, 108}},
    {"violin", 40, {55, 62, 69, 76, 83, 88}},
    {"cello", 42, {36, 43, 50, 57, 64, 69}},
    {"flute", 73, {60, 67, 72, 79, 84, 91, 96}},
    {"trumpet", 56, {52, 58, 64, 70, 76, 82}},
    {"voice", 53, {48, 53, 57, 60, 64, 67, 72}},
};

constexpr double kHoldSeconds = 2.0, kGapSeconds = 1.0;
const char* const kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

std::string noteName(int midi) { return std::string(kNames[midi % 12]) + std::to_string(midi / 12 - 1); }
double midiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

void put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
}
// Writes a MIDI variable-length quantity: seven bits a byte, highest group first, the top bit set
// on all but the last byte. The groups come off the low end, so they are gathered first and
// written in reverse. The hold of 1920 ticks is 15 * 128 + 0 and becomes 8F 00.
void putVarLen(std::string& s, uint32_t v) {
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while (v >>= 7) bytes[n++] = char(0x80 | (v & 0x7F));
    while (n) s += bytes[--n];
}

// A format-0 MIDI file: the program, then each note held kHoldSeconds with
// kGapSeconds of silence after it (480 ticks a quarter at 120 bpm: 960 a second).
std::string midiFile(const Family& f) {
    std::string track;
    putVarLen(track, 0);
    track += char(0xC0), track += char(f.program);
    // The sound font's vibrato (a slow LFO on pitch) would move the truth
    // within each block: SoundFont 2.01 NRPNs (CC 99 = 120, CC 98 = generator,
    // data entry LSB then MSB) push the delay of both LFOs past the note.
    for (int generator : {21, 23}) {  // delayModLFO, delayVibLFO
        const int bytes[][2] = {{99, 120}, {98, generator}, {38, 127}, {6, 127}};
        for (const auto& b : bytes) {
            putVarLen(track, 0);
            track += char(0xB0), track += char(b[0]), track += char(b[1]);
        }
    }
    const uint32_t hold = uint32_t(kHoldSeconds * 960), gap = uint32_t(kGapSeconds * 960);
    // The first note also waits one gap, so note i (from 0) starts at 1 + 3i seconds.
    // instrumentNotes cuts the recording by the same arithmetic, so the two must change together.
    uint32_t delta = gap;
    for (int n : f.notes) {
        putVarLen(track, delta);
        track += char(0x90), track += char(n), track += char(100);
        putVarLen(track, hold);
        track += char(0x80), track += char(n), track += char(0);
        delta = gap;
    }
    putVarLen(track, gap);
    track += char(0xFF), track += char(0x2F), track += char(0x00);
    std::string out = "MThd";
    put32(out, 6);
    // The length is passed because the bytes include zeros, at which a plain C string would end.
    out += std::string("\0\0\0\1\1\xE0", 6);  // format 0, one track, 480 ticks a quarter
    out += "MTrk";
    put32(out, uint32_t(track.size()));
    return out + track;
}

// Averages the channels into one and overwrites rate with the file's own. Throws when the file
// cannot be opened.
std::vector<float> readMono(const std::string& path, double& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    std::vector<float> frames(size_t(info.frames) * info.channels);
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(size_t(info.frames));
    for (size_t i = 0; i < mono.size(); ++i) {
        double s = 0;
        for (int c = 0; c < info.channels; ++c) s += frames[i * info.channels + c];
        mono[i] = float(s / info.channels);
    }
    rate = info.samplerate;
    return mono;
}

// Where the held note has fallen 30 dB below its loudest 50 ms, or `end`.
double audibleEnd(const std::vector<float>& x, double rate, double start, double end) {
    const size_t w = size_t(0.05 * rate);
    std::vector<double> rms;
    for (size_t at = size_t(start * rate); at + w <= std::min(x.size(), size_t(end * rate)); at += w) {
        double e = 0;
        for (size_t i = at; i < at + w; ++i) e += double(x[i]) * x[i];
        rms.push_back(std::sqrt(e / w));
    }
    double top = 0;
    for (double r : rms) top = std::max(top, r);
    // The first window under the threshold ends the note; 0.0316 is -30 dB as an amplitude ratio.
    // With start at 0.6 and the first quiet window at index 12, the result is 1.2 s. In pure
    // silence top is 0, no window is below it, and end is returned.
    for (size_t i = 0; i < rms.size(); ++i)
        if (rms[i] < top * 0.0316) return start + double(i) * 0.05;
    return end;
}

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::vector<Note> instrumentNotes(const std::string& folder, const std::string& soundFont, double rate) {
    std::vector<Note> notes;
    for (const Family& f : kFamilies) {
        const std::string mid = folder + "/" + f.name + ".mid", wav = folder + "/" + f.name + ".wav";
        if (FILE* out = std::fopen(mid.c_str(), "wb")) {
            const std::string bytes = midiFile(f);
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        } else {
            throw std::runtime_error("cannot write " + mid);
        }
        std::fprintf(stderr, "accuracy: rendering %s\n", f.name);
        // Reverb and chorus are off, since echoes and detuned copies would blur the pitch to be
        // measured.
        shell("fluidsynth -ni -q -R 0 -C 0 -g 0.5 -r " + std::to_string(int(rate)) + " -F '" + wav + "' '" +
              soundFont + "' '" + mid + "' >/dev/null 2>&1");
        double fileRate = rate;
        const std::vector<float> all = readMono(wav, fileRate);
        // Onset of the current note in the recording. It also advances past a note that is left
        // out, or the later cuts would slip.
        double t = kGapSeconds;
        for (int n : f.notes) {
            Note note;
            note.family = f.name;
            note.label = std::string(f.name) + " " + noteName(n);
            note.rate = fileRate;
            // The note alone, from its gap before to its gap after.
            const size_t from = size_t((t - 0.5) * fileRate), to = std::min(all.size(), size_t((t + kHoldSeconds + 0.5) * fileRate));
            // Both ends are held to the recording's length. If the rendering stopped before this
            // note, the audio is empty, measuredPitch gives 0 and the note is left out below.
            note.audio.assign(all.begin() + long(std::min(from, all.size())), all.begin() + long(to));
            const double onset = 0.5;
            // Scoring starts 0.3 s after the onset, past the attack. The search for the end starts
            // 0.1 s after it, so the louder early part counts towards the loudest window.
            note.soundStart = onset + 0.3;
            note.soundEnd = audibleEnd(note.audio, fileRate, onset + 0.1, onset + kHoldSeconds - 0.05);
            note.truthHz = measuredPitch(note.audio, fileRate, note.soundStart,
                                         std::min(note.soundEnd, onset + kHoldSeconds - 0.1), midiHz(n));
            if (note.soundEnd > note.soundStart + 0.2 && note.truthHz > 0) notes.push_back(std::move(note));
            else std::fprintf(stderr, "accuracy: %s %s too short or unpitched, left out\n", f.name, noteName(n).c_str());
            t += kHoldSeconds + kGapSeconds;
        }
    }
    return notes;
}

std::vector<Note> syntheticNotes(double rate) {
    // first and last are partial numbers, both included. A 0 switches off inharmonicity, vibrato
    // or decay, and an snrDb of 1e8 or more switches off the noise.
    struct Recipe {
        const char* label;
        double hz;
        int first, last;
        double inharmonicity, vibratoCents, decaySeconds, snrDb;
    };
    const Recipe recipes[] = {
        {"detuned A4 +17 c", 440.0 * std::pow(2.0, 17 / 1200.0), 1, 10, 0, 0, 0, 1e9},
        {"vibrato G3 +-25 c", 196.0, 1, 10, 0, 25, 0, 1e9},
        {"noise 20 dB A2", 110.0, 1, 10, 0, 0, 0, 20},
        {"noise 20 dB E5", 659.26, 1, 10, 0, 0, 0, 20},
        {"missing fundamental A3", 220.0, 2, 8, 0, 0, 0, 1e9},
        {"missing fundamental E2", 82.41, 2, 10, 0, 0, 0, 1e9},
        {"stretched partials A1", 55.0, 1, 16, 3e-4, 0, 0, 1e9},
        {"stretched partials C6", 1046.5, 1, 6, 1e-3, 0, 0, 1e9},
        {"decay E4", 329.63, 1, 10, 0, 0, 0.5, 1e9},
        {"decay A0", 27.5, 1, 20, 0, 0, 1.0, 1e9},
    };
    std::vector<Note> notes;
    // A fixed seed makes runs repeatable. All recipes draw from this one generator, noisy or not,
    // so inserting or reordering recipes changes the noise of those that follow.
    std::mt19937 random(1);
    std::normal_distribution<double> gauss(0, 1);
    for (const Recipe& s : recipes) {
        Note n;
        n.family = "synthetic";
        n.label = s.label;
        n.rate = rate;
        const size_t frames = size_t(2.5 * rate), onset = size_t(0.5 * rate);
        std::vector<double> x(frames, 0.0);
        double power = 0;
        // A recipe that starts at 2 has no first partial, yet its truth stays s.hz: 440, 660 and
        // 880 Hz are still multiples of 220.
        for (int k = s.first; k <= s.last; ++k) {
            // The stretch of a stiff string: with hz 55 and inharmonicity 3e-4, partial 16 lies at
            // about 913 Hz instead of 880.
            const double f = k * s.hz * std::sqrt(1 + s.inharmonicity * k * k);
            if (f > 0.4 * rate) break;
            double phase = 0.7 * k;
            for (size_t i = onset; i < frames; ++i) {
                const double t = double(i - onset) / rate;
                // The bend changes from sample to sample, so the phase is accumulated below;
                // frequency times time would not follow the intended pitch.
                const double bend = std::pow(2.0, s.vibratoCents / 1200 * std::sin(2 * std::numbers::pi * 5.5 * t));
                phase += 2 * std::numbers::pi * f * bend / rate;
                // Higher partials fade faster: with decaySeconds 0.5 the time constant is 0.38 s
                // for partial 1 and 0.125 s for partial 10. The 5 ms ramp softens the onset, where
                // a sudden start would click.
                const double env = (s.decaySeconds > 0 ? std::exp(-t * (1 + 0.3 * k) / s.decaySeconds) : 1.0) *
                                   std::min(1.0, t / 0.005);
                x[i] += env * std::sin(phase) / k;
            }
        }
        // Measured from the onset, since the silence before it would lower the rms and the noise
        // with it. At 20 dB the noise is a tenth of the signal's rms.
        for (size_t i = onset; i < frames; ++i) power += x[i] * x[i];
        const double rms = std::sqrt(power / double(frames - onset));
        const double noise = s.snrDb < 1e8 ? rms * std::pow(10.0, -s.snrDb / 20) : 0;
        // Dividing by the peak plus three times the noise keeps samples to about 0.4; a rare
        // larger noise value can pass that.
        double top = 0;
        for (double& v : x) top = std::max(top, std::abs(v));
        n.audio.resize(frames);
        for (size_t i = 0; i < frames; ++i)
            n.audio[i] = float(0.4 * (x[i] + (i >= onset ? noise * gauss(random) : 0)) / (top + 3 * noise));
        n.soundStart = 0.8;
        n.soundEnd = s.decaySeconds > 0 ? audibleEnd(n.audio, rate, 0.6, 2.45) : 2.45;
        // Known: the first partial (stretched or not); the centre of the vibrato.
        n.truthHz = s.hz * std::sqrt(1 + s.inharmonicity);
        notes.push_back(std::move(n));
    }
    return notes;
}

}  // namespace lumo::accuracy
