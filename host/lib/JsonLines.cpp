/*
 * Builds JSON text by appending to strings, and prints one object per line as the analysis reports
 * its start, its blocks and its end. panelJson makes both the opening line and the block lines, so
 * they share one set of fields, with optional groups left out when they do not apply. Text values
 * go through appendJsonString, which keeps valid UTF-8 and escapes what JSON does not allow. The
 * first and last lines also get the file's name, inserted before the closing brace.
 */
#include "JsonLines.h"

#include "Formatted.h"
#include "TextOutput.h"

namespace lumo::host {
namespace {

std::string number(double v) { return formatted("%.9g", v); }

// Declared ahead because stringArray calls it before its definition.
void appendJsonString(std::string& out, std::string_view text);

std::string stringArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        appendJsonString(out, items[i]);
    }
    return out + "]";
}

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t utf8SequenceAt(std::string_view text, size_t at) {
    // The caller must pass `at` inside the text, since the first byte is read before any length
    // check.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char c = byte(0);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms, and
    // nothing valid begins above 0xF4; all of these give 0.
    size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || at + n > text.size()) return 0;
    // Runs after the length check, so a sequence cut off by the end of the text is refused without
    // reading past it.
    for (size_t k = 1; k < n; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) > 0x9F) || (c == 0xF0 && byte(1) < 0x90) ||
        (c == 0xF4 && byte(1) > 0x8F))
        return 0;
    return n;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // No step in the header: each branch moves `i` on by at least one byte, which is what ends the
    // loop.
    for (size_t i = 0; i < text.size();) {
        // A run of ASCII that needs no escape, in one append.
        size_t plain = i;
        while (plain < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[plain]);
            if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
            ++plain;
        }
        if (plain > i) {
            out.append(text.substr(i, plain - i));
            i = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8SequenceAt(text, i);
        if (n > 1) {
            out.append(text.substr(i, n));  // UTF-8 passes through
            i += n;
            continue;
        }
        ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            // Control characters, and bytes that are not UTF-8 (a file name may
            // hold any): the byte as the code point of the same number.
            if (c < 0x20 || n == 0) {
                // Backslash, u, four hex digits and the terminator take 7 bytes; c is at most
                // 0xFF, so four digits are enough.
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

std::string jsonFrequency(double hz) {
    // The # in the format below keeps trailing zeros, so 440 reads "440.000000" and zero would
    // read "0.00000000" without this line.
    if (hz == 0) return "0";
    return formatted("%#.9g", hz);
}

std::string jsonCents(double cents) {
    std::string text = formatted("%.1f", cents);
    // Compared after rounding, because small negative values also end up here: -0.04 formats as
    // "-0.0".
    return text == "-0.0" ? "0.0" : text;
}

// The locked string's fields, only with a lock (unlocked lines stay as they
// were); null where nothing was measured.
static std::string pianoJson(const PanelReading& r) {
    // Each optional field brings its own leading comma, so an empty result leaves the surrounding
    // object valid.
    if (r.lock.empty()) return "";
    auto orNull = [](double v, const std::string& text) { return v != 0 ? text : std::string("null"); };
    std::string o = ",\"lock\":" + jsonString(r.lock);
    o += ",\"lock_target_hz\":" + jsonFrequency(r.lockTargetHz);
    o += ",\"fundamental_hz\":" + orNull(r.fundamentalHz, jsonFrequency(r.fundamentalHz));
    o += ",\"inharmonicity\":" + orNull(r.inharmonicity, formatted("%.4e", r.inharmonicity));
    // Partial 0 means none: the three partial fields are then absent, not null.
    if (r.partial == 0) return o;
    o += ",\"partial\":" + std::to_string(r.partial);
    o += ",\"partial_hz\":" + orNull(r.partialHz, jsonFrequency(r.partialHz));
    // Tested on the frequency, not on the cents, because 0.00 cents is a real result for a partial
    // that was measured.
    o += ",\"partial_cents\":" + orNull(r.partialHz, formatted("%.2f", r.partialCents));
    return o;
}

std::string panelJson(const char* type, const PanelReading& r) {
    std::string o = "{\"type\":" + jsonString(type);
    o += ",\"t\":" + number(r.t);
    o += ",\"detected\":" + jsonFrequency(r.detected);
    o += ",\"frequency\":" + jsonFrequency(r.frequency);
    o += ",\"precise_hz\":" + jsonFrequency(r.precise);
    o += ",\"precise_cents\":" + jsonCents(r.preciseCents);
    o += ",\"precise_note\":" + jsonString(r.preciseNote);
    o += pianoJson(r);
    // Pointers into `r`, so no text is copied; they are used only within this call.
    const std::pair<const char*, const std::string*> texts[] = {
        {"note", &r.note}, {"accidental", &r.accidental}, {"octave", &r.octave}, {"cents", &r.cents},
        {"actual", &r.actual}, {"diff", &r.diff}, {"ideal", &r.ideal}, {"transpose", &r.transpose},
        {"flat", &r.flat}, {"intune", &r.intune}, {"sharp", &r.sharp}, {"needle", &r.needle},
    };
    for (const auto& [key, value] : texts) o += ",\"" + std::string(key) + "\":" + jsonString(*value);
    // Copied into a temporary vector, since stringArray takes nothing else.
    o += ",\"level\":" + stringArray({r.level.begin(), r.level.end()});
    o += ",\"needle_x\":" + number(r.needleX);
    o += ",\"tonic_menu\":" + stringArray(r.tonicMenu);
    o += std::string(",\"tonic_enabled\":") + (r.tonicEnabled ? "true" : "false");
    o += ",\"tuning_menu\":" + stringArray(r.tuningMenu);
    o += ",\"reference\":" + jsonString(r.referenceText);
    o += ",\"blocks\":" + std::to_string(r.blocks);
    if (r.displayRateStrobe)
        o += ",\"strobe\":{\"cycles\":" + formatted("%.9f", r.strobeCycles) + ",\"speed\":" +
             formatted("%.9f", r.strobeSpeed) + ",\"time\":" + formatted("%.6f", r.strobeTime) +
             ",\"frames\":" + std::to_string(r.strobeFrames) + "}";
    // Only under a Scala scale: the seed's lines stay as they were.
    if (r.degrees > 0) {
        // Degree 0 is a real degree; only a negative one is written as null.
        o += ",\"degree\":" + (r.degree >= 0 ? std::to_string(r.degree) : std::string("null"));
        o += ",\"degrees\":" + std::to_string(r.degrees) + ",\"scale\":" + jsonString(r.scale);
    }
    if (!r.string.empty())
        o += ",\"string\":" + jsonString(r.string) + ",\"string_number\":" + std::to_string(r.stringNumber);
    // The closing brace must stay the last character: started() inserts its extra field just
    // before it.
    return o + "}";
}

std::string summaryJson(const AnalysisSummary& s) {
    // Ends with its brace as well, for the same insertion in finished().
    return "{\"type\":\"summary\",\"blocks\":" + std::to_string(s.blocks) +
           ",\"dropped\":" + std::to_string(s.dropped) + ",\"seconds\":" + number(s.seconds) + "}";
}

void JsonLinesObserver::started(const AudioFormat&, TunerSession&, const PanelReading& panel) {
    std::string line = panelJson("panel", panel);
    // Position size - 1 is that of the closing brace, so {"type":"panel",...} becomes
    // {"type":"panel",...,"file":"a.wav"}. The comma is right because fields already stand before
    // it.
    line.insert(line.size() - 1, ",\"file\":" + jsonString(mFile));
    printTo(mOut, "%s\n", line.c_str());
}

void JsonLinesObserver::block(const PanelReading& reading, TunerSession&) {
    printTo(mOut, "%s\n", panelJson("block", reading).c_str());
}

void JsonLinesObserver::finished(const AnalysisSummary& summary, TunerSession&, const PanelReading&) {
    std::string line = summaryJson(summary);
    line.insert(line.size() - 1, ",\"file\":" + jsonString(mFile));
    printTo(mOut, "%s\n", line.c_str());
    // Flushed after the summary, the last line written here, so that a reader of a pipe or file
    // gets the complete output.
    flushTo(mOut);
}

}  // namespace lumo::host
