/*
 * Formats one panel reading as a line of text. The needle is placed from the cents text the panel
 * shows, parsed back into a number, so needle and printed cents cannot disagree; text that is no
 * number leaves the scale without a mark.
 */
#include "TerminalReadout.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "core/TextFormat.h"

namespace lumo::live {
namespace {

// The cents the panel's text shows: "+19.6", "-3", "±0.0"; false for none ("--.-").
bool centsOfText(const std::string& text, double* cents) {
    // The sign is two bytes in UTF-8, so it is matched and removed as a whole.
    static const std::string plusMinus = "\xC2\xB1";
    double sign = 1;
    std::string digits = text;
    if (text.rfind(plusMinus, 0) == 0) {
        digits = text.substr(plusMinus.size());
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        digits = text.substr(1);
    }
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    // The whole rest must be a number: "--.-" loses its first dash, strtod finds nothing in "-.-",
    // and the caller's value stays untouched.
    if (digits.empty() || end == digits.c_str() || *end != '\0') return false;
    *cents = sign * value;
    return true;
}

}  // namespace

std::string terminalLine(const host::PanelReading& r) {
    std::string note = r.shownNote();
    while (note.size() < 6) note += ' ';
    std::string needle(kTerminalNeedleSlots, ' ');
    needle[kTerminalNeedleSlots / 2] = '|';
    double cents = 0;
    if (centsOfText(r.cents, &cents)) {
        const double half = kTerminalNeedleSlots / 2;
        // +19.6 cents is 3.92 steps right of slot 10, rounded to slot 14. Clamping to 10 steps
        // either way keeps the index within 0 to 20.
        const long slot = std::lround(half + std::fmax(-half, std::fmin(half, cents / 5.0)));
        needle[size_t(slot)] = '#';
    }
    std::string line = note + " " + r.cents + " c  [" + needle + "]  " + r.actual;
    if (!r.string.empty()) line += "  string " + r.string;
    if (!r.lock.empty()) {
        line += "  lock " + r.lock;
        if (r.partial > 0) {
            line += " p";
            core::appendInt(line, r.partial);
            if (r.partialHz > 0) {
                line += ' ';
                core::appendFixed(line, r.partialHz, 2);
                line += "Hz";
            }
        }
        if (r.inharmonicity > 0) {
            // Two digits of B are what a technician compares strings by.
            char b[16];
            std::snprintf(b, sizeof b, " B %.1e", r.inharmonicity);
            line += b;
        }
    }
    return line;
}

}  // namespace lumo::live
