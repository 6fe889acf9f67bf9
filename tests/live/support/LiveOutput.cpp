/*
 * Picks block lines out of the JSON lines a child has printed so far, and checks what they show.
 */
#include "LiveOutput.h"

namespace livetest {

using hosttest::JsonValue;

std::vector<JsonValue> linesOfType(const std::vector<JsonValue>& lines, const std::string& type) {
    std::vector<JsonValue> out;
    for (const JsonValue& l : lines)
        if (l["type"].text == type) out.push_back(l);
    return out;
}

std::vector<JsonValue> blocksSoFar(const Child& live) {
    std::string out = live.out();
    // Cuts after the last newline: "a\nb" becomes "a\n". Without a newline, npos + 1 wraps to 0
    // and everything is erased, so a half-written line never reaches the parser.
    out.erase(out.find_last_of('\n') + 1);
    return linesOfType(hosttest::parseJsonLines(out), "block");
}

size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

bool showsA4Plus19(const JsonValue& b) {
    // The musician's display: the precise reading of 445 Hz, 19.56 cents.
    return b["note"].text == "A" && b["accidental"].text == "" && b["octave"].text == "4" && b["cents"].text == "+19.6";
}

}  // namespace livetest
