#include "JsonLines.h"

#include "Formatted.h"

namespace lumo::host {
namespace {

std::string number(double v) { return formatted("%.9g", v); }

std::string stringArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonString(items[i]);
    return out + "]";
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += char(c);  // UTF-8 passes through
            }
        }
    }
    return out + "\"";
}

std::string jsonFrequency(double hz) {
    if (hz == 0) return "0";
    return formatted("%#.9g", hz);
}

std::string panelJson(const char* type, const PanelReading& r) {
    std::string o = "{\"type\":" + jsonString(type);
    o += ",\"t\":" + number(r.t);
    o += ",\"detected\":" + jsonFrequency(r.detected);
    o += ",\"frequency\":" + jsonFrequency(r.frequency);
    const std::pair<const char*, const std::string*> texts[] = {
        {"note", &r.note}, {"accidental", &r.accidental}, {"octave", &r.octave}, {"cents", &r.cents},
        {"actual", &r.actual}, {"diff", &r.diff}, {"ideal", &r.ideal}, {"transpose", &r.transpose},
        {"flat", &r.flat}, {"intune", &r.intune}, {"sharp", &r.sharp}, {"needle", &r.needle},
    };
    for (const auto& [key, value] : texts) o += ",\"" + std::string(key) + "\":" + jsonString(*value);
    o += ",\"level\":" + stringArray({r.level.begin(), r.level.end()});
    o += ",\"needle_x\":" + number(r.needleX);
    o += ",\"tonic_menu\":" + stringArray(r.tonicMenu);
    o += std::string(",\"tonic_enabled\":") + (r.tonicEnabled ? "true" : "false");
    o += ",\"tuning_menu\":" + stringArray(r.tuningMenu);
    o += ",\"reference\":" + jsonString(r.referenceText);
    o += ",\"blocks\":" + std::to_string(r.blocks);
    return o + "}";
}

std::string summaryJson(const AnalysisSummary& s) {
    return "{\"type\":\"summary\",\"blocks\":" + std::to_string(s.blocks) +
           ",\"dropped\":" + std::to_string(s.dropped) + ",\"seconds\":" + number(s.seconds) + "}";
}

void JsonLinesObserver::started(const AudioFormat&, TunerSession&, const PanelReading& panel) {
    std::string line = panelJson("panel", panel);
    line.insert(line.size() - 1, ",\"file\":" + jsonString(mFile));
    std::fprintf(mOut, "%s\n", line.c_str());
}

void JsonLinesObserver::block(const PanelReading& reading, TunerSession&) {
    std::fprintf(mOut, "%s\n", panelJson("block", reading).c_str());
}

void JsonLinesObserver::finished(const AnalysisSummary& summary, TunerSession&, const PanelReading&) {
    std::string line = summaryJson(summary);
    line.insert(line.size() - 1, ",\"file\":" + jsonString(mFile));
    std::fprintf(mOut, "%s\n", line.c_str());
    std::fflush(mOut);
}

}  // namespace lumo::host
