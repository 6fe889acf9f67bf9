// The line discipline shared by the two Scala file kinds: "!" starts a comment
// line, leading blanks are skipped, and every error names "FILE:LINE: what".
#pragma once

// [pure] No state beyond the text being read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::core {

// A refusal of a file, already worded for the user: "FILE:LINE: what is wrong".
struct ScalaError {
    std::string message;
};

class ScalaLines {
public:
    ScalaLines(std::string_view text, std::string_view fileName) : mText(text), mFileName(fileName) {}

    // The next line that is not a comment, without its leading blanks and its
    // line end; nullopt at the end of the text. Blank lines are returned.
    std::optional<std::string_view> next();
    std::size_t lineNumber() const { return mLineNumber; }

    // "FILE:LINE: what" for the line last returned (or the last line at the end).
    [[noreturn]] void fail(std::string_view what) const { failAt(mLineNumber, what); }
    [[noreturn]] void failAt(std::size_t lineNumber, std::string_view what) const;

private:
    std::string_view mText;
    std::string mFileName;
    std::size_t mPosition = 0;
    std::size_t mLineNumber = 0;
};

// [pure] The first word of a line: up to the first blank.
std::string_view firstWord(std::string_view line);

// [pure] A whole number of decimal digits, optionally signed with "-" when
// `allowNegative`; nullopt for anything else or beyond +-2^31.
std::optional<long> wholeNumber(std::string_view word, bool allowNegative = false);

}  // namespace lumo::core
