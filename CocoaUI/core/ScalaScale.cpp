/*
 * Reads a scale text into degree ratios and a period, and converts between such scales and the
 * rows of the temperament set. parseScale takes its lines in a fixed order, description, count,
 * pitches, and leaves through a thrown ScalaError at the first one it refuses. Each pitch becomes
 * a double ratio before it is stored, whichever notation it was written in. The scale that results
 * can join the temperaments only when it has twelve degrees and a period of exactly 2.
 */
#include "core/ScalaScale.h"
#include "core/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <optional>

#include "core/NumericCast.h"
#include "core/TextFormat.h"

namespace lumo::core {

namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

double digitsValue(std::string_view digits) {
    double value = 0.0;
    parseDecimal(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Cents: an optional sign, digits with exactly one period (either side may be
// empty, not both). nullopt when the word is not written so.
std::optional<double> centsOf(std::string_view word) {
    std::string_view body = word;
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // The caller has already found a period in the word. "701.955" splits into "701" and "955"; a
    // second period would land in the fraction and fail the digit check.
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view fraction = body.substr(point + 1);
    if ((!whole.empty() && !allDigits(whole)) || (!fraction.empty() && !allDigits(fraction)) ||
        (whole.empty() && fraction.empty()))
        return std::nullopt;
    double value = 0.0;
    parseDecimal(body.data(), body.data() + body.size(), value);
    // The sign was cut off before parsing and is put back here, so "-5." gives -5 cents.
    return negative ? -value : value;
}

// The ratio of one pitch line, in double; refuses with the line's number.
double pitchRatio(const ScalaLines& lines, std::string_view line) {
    const std::string_view word = firstWord(line);
    if (word.empty()) lines.fail("empty line where a pitch was expected");
    if (word.find('.') != std::string_view::npos) {
        const std::optional<double> cents = centsOf(word);
        if (!cents) lines.fail("\"" + std::string(word) + "\" is not a number of cents");
        // 1200 cents double the frequency: 1200.0 gives 2, and 701.955 gives about 1.5.
        return std::pow(2.0, *cents / 1200.0);
    }
    // Without a slash the numerator is the whole word and the denominator "1", so "2" reads as
    // 2/1.
    const std::size_t slash = word.find('/');
    const std::string_view numerator = word.substr(0, slash);
    const std::string_view denominator = slash == std::string_view::npos ? "1" : word.substr(slash + 1);
    // Checked ahead of the digits, which would refuse the minus sign with a less exact message.
    if (word.front() == '-') lines.fail("a ratio must be positive: \"" + std::string(word) + "\"");
    if (!allDigits(numerator) || !allDigits(denominator))
        lines.fail("\"" + std::string(word) + "\" is neither cents (with a period) nor a ratio");
    const double n = digitsValue(numerator);
    const double d = digitsValue(denominator);
    // Digits alone still allow zero, which would give a zero ratio or a division by zero.
    if (n == 0.0 || d == 0.0) lines.fail("a ratio must be positive: \"" + std::string(word) + "\"");
    return n / d;
}

}  // namespace

Scale parseScale(std::string_view text, std::string_view fileName) {
    ScalaLines lines(text, fileName);
    Scale scale;
    // Blank lines are not skipped, so an empty first line counts as an empty description.
    const std::optional<std::string_view> description = lines.next();
    if (!description) lines.fail("no description line");
    scale.description = std::string(*description);

    const std::optional<std::string_view> countLine = lines.next();
    if (!countLine) lines.fail("no line with the number of pitches");
    const std::optional<long> count = wholeNumber(firstWord(*countLine));
    if (!count) lines.fail("the number of pitches must be a whole number, not \"" + std::string(*countLine) + "\"");
    if (*count == 0) lines.fail("a scale needs at least one pitch");
    if (*count > kMostScalePitches) lines.fail("more than " + std::to_string(kMostScalePitches) + " pitches");

    scale.ratios.reserve(static_cast<std::size_t>(*count));
    // The implied 1/1 takes the place that the last pitch leaves free: a count of 12 stores 1.0
    // and eleven pitches, and the twelfth becomes the period.
    scale.ratios.push_back(1.0f);
    for (long i = 0; i < *count; ++i) {
        const std::optional<std::string_view> line = lines.next();
        if (!line) lines.fail(std::to_string(*count) + " pitches expected, " + std::to_string(i) + " found");
        const double ratio = pitchRatio(lines, *line);
        // Tested again after narrowing, because a ratio that is finite and positive in double can
        // overflow or become zero in single precision.
        if (!std::isfinite(ratio) || !std::isfinite(toFloat(ratio)) || toFloat(ratio) <= 0.0f)
            lines.fail("the pitch is out of range");
        if (i + 1 < *count) {
            scale.ratios.push_back(toFloat(ratio));
        } else {
            if (!(ratio > 1.0)) lines.fail("the last pitch is the period and must lie above 1/1");
            // Kept in double, so the comparison with exactly 2.0 in isTwelveToneOctave sees the
            // unrounded value.
            scale.periodRatio = ratio;
        }
    }
    // Blank lines and comments may follow the last pitch; any other text is refused.
    while (const std::optional<std::string_view> extra = lines.next())
        if (!extra->empty()) lines.fail("more pitches than the count " + std::to_string(*count));
    return scale;
}

TemperamentTable temperamentRowOf(const Scale& scale) {
    TemperamentTable row{};
    // Stops at the shorter of the two, leaving entries without a degree at zero.
    for (std::size_t j = 0; j < row.size() && j < scale.ratios.size(); ++j) row[j] = scale.ratios[j];
    return row;
}

bool appendScaleTemperament(TemperamentSet& set, std::string title, const Scale& scale, std::size_t mostRows) {
    if (!scale.isTwelveToneOctave() || set.rows.size() >= mostRows) return false;
    set.rows.push_back(temperamentRowOf(scale));
    set.names.push_back(std::move(title));
    set.toolTips.push_back(temperamentToolTip(set.rows.back()));
    // rows, names and toolTips grow together, one entry each, and count is then taken from the
    // rows.
    set.count = static_cast<int32_t>(std::min<std::size_t>(set.rows.size(), INT32_MAX));
    return true;
}

Scale scaleOfTemperament(const TemperamentTable& row, std::string description) {
    return Scale{std::move(description), std::vector<float>(row.begin(), row.end()), 2.0};
}

}  // namespace lumo::core
