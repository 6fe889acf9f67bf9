/*
 * Walks a text line by line, dropping comment lines and counting each line it passes, so that an
 * error can name its place in the file. The helpers below take a word from a returned line and
 * read it as a bounded integer.
 */
#include "core/ScalaLines.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace lumo::core {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string_view> ScalaLines::next() {
    while (mPosition < mText.size()) {
        const std::size_t end = mText.find('\n', mPosition);
        const std::size_t stop = end == std::string_view::npos ? mText.size() : end;
        std::string_view line = mText.substr(mPosition, stop - mPosition);
        // Steps over the newline, so a final newline yields no extra empty line.
        mPosition = stop == mText.size() ? stop : stop + 1;
        ++mLineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Tested before blanks are trimmed, so an indented "!" is ordinary text.
        if (!line.empty() && line.front() == '!') continue;
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        return line;
    }
    return std::nullopt;
}

void ScalaLines::failAt(std::size_t lineNumber, std::string_view what) const {
    throw ScalaError{mFileName + ":" + std::to_string(lineNumber == 0 ? 1 : lineNumber) + ": " + std::string(what)};
}

std::string_view firstWord(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && !isBlank(line[n])) ++n;
    return line.substr(0, n);
}

std::optional<long> wholeNumber(std::string_view word, bool allowNegative) {
    if (word.empty()) return std::nullopt;
    const bool negative = word.front() == '-';
    if (negative && !allowNegative) return std::nullopt;
    const std::string_view digits = negative ? word.substr(1) : word;
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // long may be wider than 32 bits, so the limit is checked explicitly: the largest magnitude
    // accepted is 2147483647, with either sign.
    if (error != std::errc() || end != digits.data() + digits.size() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace lumo::core
