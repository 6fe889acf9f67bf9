/*
 * Reads and writes the NOTE:CENTS notation and applies offsets to frequencies. parseOffsets fills
 * the two stores of a NoteOffsets, a slot per pitch class and a list for single keys, and text()
 * writes them back. centsFor resolves the two into one value, which offsetTargetHz can turn into a
 * shifted frequency.
 */
#include "core/Sweeteners.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/Instruments.h"
#include "core/NoteLock.h"
#include "core/NumericCast.h"
#include "core/TextFormat.h"

namespace lumo::core {

// A single key's entry wins even at 0 cents: after "E:-2 E2:0" the key E2 gets 0 and the other Es
// get -2.
float NoteOffsets::centsFor(int64_t key) const {
    for (const auto& [k, cents] : keyCents)
        if (k == key) return cents;
    // The remainder takes the sign of the key, so 12 is added: key -1 gives -1, then 11, a valid
    // index.
    return pitchClassCents[static_cast<std::size_t>(((key % 12) + 12) % 12)];
}

bool NoteOffsets::empty() const {
    for (float c : pitchClassCents)
        if (c != 0.0f) return false;
    return keyCents.empty();
}

namespace {

void appendEntry(std::string& out, const std::string& name, float cents) {
    if (!out.empty()) out += ' ';
    out += name + ":";
    if (cents >= 0.0f) out += '+';
    // Seven decimals read back as the same float for every offset up to 50
    // cents; the zeros after the last digit are dropped.
    std::string number;
    appendFixed(number, static_cast<double>(cents), 7);
    while (number.back() == '0') number.pop_back();
    // The point stops the loop above, so the zeros of a whole number survive: 10.0000000 becomes
    // 10. and then 10.
    if (number.back() == '.') number.pop_back();
    out += number;
}

constexpr std::array<const char*, 12> kPitchClassNames = {"C", "C#", "D", "Eb", "E", "F",
                                                          "F#", "G", "G#", "A", "Bb", "B"};

}  // namespace

std::string NoteOffsets::text() const {
    std::string out;
    for (std::size_t pc = 0; pc < 12; ++pc)
        if (pitchClassCents[pc] != 0.0f) appendEntry(out, kPitchClassNames[pc], pitchClassCents[pc]);
    // Written even at 0 cents, because a key's entry overrides its pitch class.
    for (const auto& [key, cents] : keyCents) appendEntry(out, keyName(key), cents);
    return out;
}

NoteOffsets parseOffsets(std::string_view text) {
    NoteOffsets offsets;
    for (const std::string_view entry : listWords(text)) {
        const std::string quoted = "\"" + std::string(entry) + "\"";
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) throw std::invalid_argument(quoted + " is not NOTE:CENTS");
        const std::string_view name = entry.substr(0, colon);
        std::string_view value = entry.substr(colon + 1);
        // from_chars takes no plus sign, so it is cut off here; without the inner check "+-2"
        // would then be read as -2.
        if (!value.empty() && value.front() == '+') {
            value.remove_prefix(1);
            if (!value.empty() && value.front() == '-') throw std::invalid_argument(quoted + ": the cents are not a number");
        }
        double cents = 0.0;
        const auto [stop, error] = parseDecimal(value.data(), value.data() + value.size(), cents,
                                                 std::chars_format::fixed);
        if (value.empty() || error != std::errc() || stop != value.data() + value.size())
            throw std::invalid_argument(quoted + ": the cents are not a number");
        // Negated so that NaN, which from_chars can read from "nan", is refused as well.
        if (!(std::fabs(cents) <= kLargestOffsetCents))
            throw std::invalid_argument(quoted + ": more than 50 cents");
        if (const std::optional<int32_t> note = parseNoteName(name)) {
            const int32_t key = *note + 12;
            bool replaced = false;
            // A repeated key overwrites its earlier entry, so keyCents holds one entry per key.
            for (auto& [k, c] : offsets.keyCents)
                if (k == key) c = static_cast<float>(cents), replaced = true;
            if (!replaced) offsets.keyCents.emplace_back(key, static_cast<float>(cents));
        } else if (const std::optional<int32_t> pc = parsePitchClass(name)) {
            offsets.pitchClassCents[static_cast<std::size_t>(*pc)] = static_cast<float>(cents);
        } else {
            throw std::invalid_argument(quoted + ": \"" + std::string(name) + "\" is not a note name");
        }
    }
    return offsets;
}

// At 1200 cents to the octave, +50 turns 440 Hz into about 452.89 Hz.
float offsetTargetHz(float targetHz, float cents) {
    if (cents == 0.0f) return targetHz;
    return toFloat(static_cast<double>(targetHz) * std::pow(2.0, static_cast<double>(cents) / 1200.0));
}

}  // namespace lumo::core
