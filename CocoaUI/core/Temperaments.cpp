/*
 * Turns named lists of numbers into rows of twelve frequency ratios and finds the row for a tuning
 * number. buildTemperaments screens each entry, converts it with temperamentRow and stores row,
 * name and tool tip at the same index of three vectors. It keeps the order it is given, so a
 * caller that wants sorted rows sorts the entries first.
 */
#include "core/Temperaments.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/NumericCast.h"
#include "core/TextFormat.h"

namespace lumo::core {

TemperamentEntry makeTemperamentEntry(std::string name, std::span<const float> elements) {
    TemperamentEntry entry;
    entry.name = std::move(name);
    // The full size is kept although at most twelve values are copied, so that buildTemperaments
    // can tell a short entry from one with real zeros.
    entry.elementCount = elements.size();
    const std::size_t n = std::min(elements.size(), kTemperamentRowLength);
    std::copy_n(elements.begin(), n, entry.values.begin());
    return entry;
}

TemperamentTable temperamentRow(const TemperamentEntry& entry) {
    TemperamentTable row;
    row[0] = 1.0f;
    const float first = entry.values[0];
    if (first != 0.0f) {  // NaN counts as non-zero: ratio form
        // Dividing by the first element lets a row start from any number: 24 on degree 0 and 36 on
        // degree 7 give 1.5.
        for (std::size_t j = 1; j < kTemperamentRowLength; ++j) row[j] = entry.values[j] / first;
    } else {  // cents from equal temperament; the leading zero marks the form
        for (std::size_t j = 1; j < kTemperamentRowLength; ++j) {
            // The value is a deviation from the degree's 100 j cents: 2 on degree 7 makes 702
            // cents, a ratio of about 1.50004.
            const float cents = entry.values[j] + static_cast<float>(100 * j);
            row[j] = toFloat(std::pow(2.0, static_cast<double>(cents) / 1200.0));
        }
    }
    return row;
}

const TemperamentTable& equalTemperamentReference() {
    static const TemperamentTable reference = [] {
        TemperamentTable et;
        for (std::size_t i = 0; i < kTemperamentRowLength; ++i)
            et[i] = static_cast<float>(std::pow(2.0, static_cast<double>(i) / 12.0));
        return et;
    }();
    return reference;
}

namespace {

double centsAgainstEqual(const TemperamentTable& row, std::size_t j) {
    const float quotient = row[j] / equalTemperamentReference()[j];
    return 1200.0 * std::log2(static_cast<double>(quotient));
}

}  // namespace

std::string temperamentToolTip(const TemperamentTable& row) {
    const double onA = centsAgainstEqual(row, 9);
    std::string text = "cents = (";
    for (std::size_t j = 0; j < kTemperamentRowLength; ++j) {
        if (j != 0) text += ", ";
        // Taking degree 9 as zero shifts the others: with 1.6875 there, about 5.865 cents above
        // equal temperament, degree 0 shows about -5.865.
        const double cents = j == 9 ? 0.0 : centsAgainstEqual(row, j) - onA;
        appendFixed(text, cents, 3);
    }
    text += ")";
    return text;
}

TemperamentSet buildTemperaments(std::span<const TemperamentEntry> sortedEntries, std::size_t mostRows) {
    TemperamentSet set;
    // mostRows may be SIZE_MAX, so the reservation is bounded by the number of entries.
    set.rows.reserve(std::min(sortedEntries.size(), mostRows));
    for (std::size_t i = 0; i < sortedEntries.size(); ++i) {
        const TemperamentEntry& entry = sortedEntries[i];
        // Tested before the entry is looked at: with room for two rows and five entries, the
        // second rejected, the loop stops at the fourth and counts two dropped.
        if (set.rows.size() == mostRows) {
            set.droppedCount = sortedEntries.size() - i;
            break;
        }
        // The length has to be checked here: in the cents form, missing elements are zeros that
        // read as equal-tempered degrees and would pass the octave test below.
        if (entry.elementCount < kTemperamentRowLength || entry.name.size() > kTemperamentNameMostBytes) {
            ++set.rejectedCount;
            continue;
        }
        const TemperamentTable row = temperamentRow(entry);
        // Every degree lies within the octave above the tonic: a ratio below
        // it or past it (negative cents beyond the degree, a word or a zero in
        // the ratio form) would name the note an octave off, and one that is
        // no frequency would show as "nanHz" or "infHz".
        if (!std::all_of(row.begin(), row.end(), [](float r) { return r >= 1.0f && r < 2.0f; })) {
            ++set.rejectedCount;
            continue;
        }
        set.rows.push_back(row);
        set.names.push_back(entry.name);
        set.toolTips.push_back(temperamentToolTip(set.rows.back()));
    }
    set.count = set.rows.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())
                    ? std::numeric_limits<int32_t>::max()
                    : static_cast<int32_t>(set.rows.size());
    return set;
}

const TemperamentTable* rowForTuning(int32_t tuning, std::span<const TemperamentTable> rows) {
    // Tuning 1 selects the first row. The pointer returned refers to the caller's storage and
    // lasts no longer than that.
    if (tuning <= 0) return nullptr;
    const auto index = static_cast<std::size_t>(tuning) - 1;
    return index < rows.size() ? &rows[index] : nullptr;
}

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool caseInsensitiveLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes of non-ASCII characters sort after ASCII even where char
        // is signed.
        const auto x = static_cast<unsigned char>(foldAscii(a[i]));
        const auto y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void sortTemperamentEntries(std::vector<TemperamentEntry>& entries) {
    // Only names with identical bytes compare equal, and those keep their given order.
    std::stable_sort(entries.begin(), entries.end(), [](const TemperamentEntry& x, const TemperamentEntry& y) {
        return caseInsensitiveLess(x.name, y.name);
    });
}

}  // namespace lumo::core
