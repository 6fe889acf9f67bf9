/*
 * Reads and writes the plain-text piano file, and turns its inharmonicity values into a tuning
 * target for each of the piano's keys. The parser returns notes sorted and free of duplicates,
 * though the curve accepts them in any order. The curve is built in stages: B for the whole
 * keyboard, then the octave A3-A4, then a walk outward in both directions. Each outer key is
 * placed from the key twelve notes nearer A4, so B must be complete and that key already placed.
 */
#include "core/StretchCurve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/NoteLock.h"
#include "core/TextFormat.h"

namespace lumo::core {

namespace {

constexpr int32_t kA4 = kReferenceNoteNumber;
constexpr int32_t kA3 = kA4 - 12;

bool parseDouble(std::string_view text, double& out) {
    const auto [end, ec] = parseDecimal(text.data(), text.data() + text.size(), out, std::chars_format::general);
    // The whole field must be used up, so "27.5Hz" fails. The finite check matters to the callers:
    // a NaN would pass a test such as "below 0 or above 0.1", since both comparisons are false.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// The views point into `line`, so the text must outlive them.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave `start` at the end, which must not count as a field.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool parsePartials(std::string_view text, std::vector<int>& out) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int n = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
        if (ec != std::errc() || end != item.data() + item.size() || n < 1 || n > 64) return false;
        out.push_back(n);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // Text that ends in a comma, as "1,2,", is refused here; the empty item in "1,,2" already
        // fails in from_chars.
        if (text.empty()) return false;
    }
    return true;
}

// Cents of the upper note over the lower one's octave when partial `a` of
// the lower meets partial a / 2 of the upper.
double octaveStretchCents(int a, double lowerB, double upperB) {
    const double b = a / 2;
    // A stiff string's partial n lies at n f0 sqrt(1 + B n^2); the square root turns the usual
    // 1200 into 600. With B = 4e-4 for both notes, a 2:1 octave gives 600 log2(1.0016 / 1.0004),
    // about 1.04 cents.
    return 600.0 * std::log2((1.0 + lowerB * a * a) / (1.0 + upperB * b * b));
}

double octaveStretchCents(const OctaveType& type, double lowerB, double upperB) {
    const double main = octaveStretchCents(type.lowerPartial, lowerB, upperB);
    if (type.share == 0.0) return main;
    return main + type.share * (octaveStretchCents(type.blendLowerPartial, lowerB, upperB) - main);
}

}  // namespace

std::string formatPianoFile(const std::vector<PianoNote>& notes) {
    std::vector<PianoNote> sorted = notes;
    // Stable, so that of a note given twice the later entry stays later, and the parser keeps that
    // one when it reads the file back.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PianoNote& a, const PianoNote& b) { return a.note < b.note; });
    std::string out = "# note  f0 (Hz)  inharmonicity B  partials used\n";
    char line[96];
    for (const PianoNote& n : sorted) {
        // B needs the exponent form: with four fixed decimals 1.2e-4 would shrink to 0.0001.
        std::snprintf(line, sizeof line, "%-4s %.4f %.4e ", noteName(n.note).c_str(), n.fundamentalHz, n.inharmonicity);
        out += line;
        // No blanks after the commas, since the list has to read back as one field. An empty list
        // leaves three fields, which the parser also accepts.
        for (std::size_t i = 0; i < n.partials.size(); ++i) {
            if (i) out += ',';
            out += std::to_string(n.partials[i]);
        }
        out += '\n';
    }
    return out;
}

std::vector<PianoNote> parsePianoFile(std::string_view text, std::string& error) {
    std::map<int32_t, PianoNote> notes;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++lineNumber;
        // A comment starts with '#' where a field would (C#4 is a note).
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line = line.substr(0, i);
                break;
            }
        // With CRLF line ends the '\r' would otherwise stick to the last field and make it
        // invalid.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> f = fields(line);
        if (f.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::vector<PianoNote>{};
        };
        if (f.size() < 3 || f.size() > 4) return fail("expected: note f0 B [partials]");
        PianoNote n;
        const std::optional<int32_t> note = parseNoteName(f[0]);
        if (!note) return fail("\"" + std::string(f[0]) + "\" is not a note from A0 to C8");
        n.note = *note;
        if (!parseDouble(f[1], n.fundamentalHz) || !(n.fundamentalHz > 0.0))
            return fail("\"" + std::string(f[1]) + "\" is not a frequency in Hz");
        if (!parseDouble(f[2], n.inharmonicity) || n.inharmonicity < 0.0 || n.inharmonicity > 0.1)
            return fail("\"" + std::string(f[2]) + "\" is not an inharmonicity from 0 to 0.1");
        if (f.size() == 4 && !parsePartials(f[3], n.partials))
            return fail("\"" + std::string(f[3]) + "\" is not a list of partial numbers like 1,2,3");
        notes[n.note] = n;
    }
    // An empty result with an empty error means a file without notes, not a failed one.
    error.clear();
    std::vector<PianoNote> out;
    for (const auto& [note, n] : notes) out.push_back(n);
    return out;
}

double typicalInharmonicity(int32_t noteNumber) {
    // log10 B through (A0, 3e-4), (A2, 1.2e-4) and (C8, 1.5e-2).
    constexpr double kA0 = kLowestNoteNumber, kA2 = kLowestNoteNumber + 24, kC8 = kHighestNoteNumber;
    const double n = noteNumber;
    const double l0 = std::log10(3e-4), l2 = std::log10(1.2e-4), l8 = std::log10(1.5e-2);
    // Both branches give l2 at A2, so the curve has no step there. A1, halfway from A0 to A2, gets
    // sqrt(3e-4 * 1.2e-4), about 1.9e-4.
    const double l = n <= kA2 ? l0 + (l2 - l0) * (n - kA0) / (kA2 - kA0) : l2 + (l8 - l2) * (n - kA2) / (kC8 - kA2);
    return std::pow(10.0, l);
}

OctaveType octaveType(int32_t lowerNote) {
    // 6:3 up to C2, 4:2 from C3 to F#4, 2:1 from F#5; a ramp of
    // twelve notes between.
    constexpr int32_t kC2 = 24, kC3 = 36, kFs4 = 54, kFs5 = 66;
    OctaveType t;
    if (lowerNote < kC2) t.lowerPartial = 6;
    else if (lowerNote < kC3) t = {6, 4, double(lowerNote - kC2) / 12.0};
    else if (lowerNote < kFs4) t.lowerPartial = 4;
    else if (lowerNote < kFs5) t = {4, 2, double(lowerNote - kFs4) / 12.0};
    else t.lowerPartial = 2;
    // C2 and F#4 start a ramp with share 0 and so are plain 6:3 and 4:2. D#2, three notes into its
    // ramp, takes a quarter of its stretch from 4:2.
    if (t.share == 0.0) t.blendLowerPartial = 0;
    return t;
}

std::array<StretchPoint, kPianoKeys> stretchCurve(const std::vector<PianoNote>& measured) {
    std::array<StretchPoint, kPianoKeys> curve;
    // log(measured / typical) at the measured notes, by note.
    std::map<int32_t, double> ratio;
    // A B of zero, which the parser lets through, has no logarithm; such a note is passed over and
    // its key does not count as measured.
    for (const PianoNote& m : measured)
        if (m.inharmonicity > 0.0 && m.note >= kLowestNoteNumber && m.note <= kHighestNoteNumber)
            ratio[m.note] = std::log(m.inharmonicity / typicalInharmonicity(m.note));
    for (int32_t i = 0; i < kPianoKeys; ++i) {
        StretchPoint& p = curve[static_cast<std::size_t>(i)];
        p.note = kLowestNoteNumber + i;
        double r = 0.0;
        if (!ratio.empty()) {
            const auto above = ratio.lower_bound(p.note);
            if (above == ratio.end()) r = std::prev(above)->second;
            else if (above->first == p.note || above == ratio.begin()) r = above->second;
            else {
                const auto below = std::prev(above);
                // Interpolating logs makes factors blend geometrically: between factors 1 and 2,
                // the midpoint gets about 1.41.
                const double t = double(p.note - below->first) / double(above->first - below->first);
                r = below->second + t * (above->second - below->second);
            }
        }
        p.measured = ratio.count(p.note) > 0;
        p.inharmonicity = typicalInharmonicity(p.note) * std::exp(r);
    }
    auto at = [&](int32_t note) -> StretchPoint& { return curve[static_cast<std::size_t>(note - kLowestNoteNumber)]; };
    // The temperament octave A3-A4: A3 an octave of its type below A4, the
    // notes between sharing the octave's stretch evenly.
    {
        StretchPoint& a3 = at(kA3);
        a3.octave = octaveType(kA3);
        const double s = octaveStretchCents(a3.octave, a3.inharmonicity, at(kA4).inharmonicity);
        a3.cents = -s;
        // A4 keeps its default 0. If s is 1.2 cents, A#3 gets -1.1 and D#4 gets -0.6.
        for (int32_t n = kA3 + 1; n < kA4; ++n) at(n).cents = -s * double(kA4 - n) / 12.0;
    }
    // Must run upward: A#4 to A4 + 12 build on the temperament octave, and higher keys on those.
    for (int32_t n = kA4 + 1; n <= kHighestNoteNumber; ++n) {
        StretchPoint& p = at(n);
        const StretchPoint& lower = at(n - 12);
        p.octave = octaveType(n - 12);
        p.cents = lower.cents + octaveStretchCents(p.octave, lower.inharmonicity, p.inharmonicity);
    }
    // Must run downward for the same reason. The octave's stretch is subtracted here because the
    // key being placed is the lower one, which also decides the octave type.
    for (int32_t n = kA3 - 1; n >= kLowestNoteNumber; --n) {
        StretchPoint& p = at(n);
        const StretchPoint& upper = at(n + 12);
        p.octave = octaveType(n);
        p.cents = upper.cents - octaveStretchCents(p.octave, p.inharmonicity, upper.inharmonicity);
    }
    return curve;
}

}  // namespace lumo::core
