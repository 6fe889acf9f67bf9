// Reads the JSON files of the benchmark executables and prints the one table
// `make bench` shows: each figure next to its floor or its aim.
//   bench_table FILE.json...
#include "JsonReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumo::json::JsonValue;

// One benchmark's figures as read from the JSON. An empty `error` means the run succeeded.
// `itemsPerSecond` is optional because not every benchmark reports a rate, and a missing one must
// not read as zero.
struct Result {
    double realTime = 0;  // per iteration, in `unit`
    std::string unit;
    std::optional<double> itemsPerSecond;
    std::map<std::string, double> counters;
    std::string error;
    std::string label;
};

// Handles the time units Google Benchmark writes. "us", like any other text, falls through
// unchanged. 2500000 with "ns" gives 2500.
double toMicroseconds(double t, const std::string& unit) {
    if (unit == "ns") return t / 1e3;
    if (unit == "ms") return t * 1e3;
    if (unit == "s") return t * 1e6;
    return t;
}

// Medians when the run repeated, else the single run.
std::map<std::string, Result> collect(const std::vector<JsonValue>& documents) {
    std::map<std::string, Result> single, median;
    static const std::vector<std::string> known = {"name",       "family_index", "per_family_instance_index",
                                                   "run_name",   "run_type",     "repetitions",
                                                   "repetition_index", "threads", "iterations",
                                                   "real_time",  "cpu_time",     "time_unit",
                                                   "aggregate_name", "aggregate_unit", "items_per_second",
                                                   "bytes_per_second", "error_occurred", "error_message", "label"};
    for (const JsonValue& doc : documents) {
        const JsonValue* list = doc.find("benchmarks");
        if (!list) continue;
        for (const JsonValue& b : list->items) {
            Result r;
            r.realTime = b.numberAt("real_time").value_or(0);
            r.unit = b.stringAt("time_unit");
            r.itemsPerSecond = b.numberAt("items_per_second");
            r.error = b.stringAt("error_message");
            r.label = b.stringAt("label");
            for (const auto& [key, value] : b.members)
                if (value.kind == JsonValue::Kind::Number && std::find(known.begin(), known.end(), key) == known.end())
                    r.counters[key] = value.number;
            std::string name = b.stringAt("run_name");
            if (name.empty()) name = b.stringAt("name");
            const std::string type = b.stringAt("run_type");
            if (type == "aggregate") {
                if (b.stringAt("aggregate_name") == "median") median[name] = r;
            } else if (!single.count(name)) {
                single[name] = r;
            }
        }
    }
    for (auto& [name, r] : median) single[name] = r;
    return single;
}

// One printed line, with every cell already formatted as text. "-" stands for a figure or verdict
// that is not there. The floor and ratio cells are empty instead where the measurement has no
// floor to compare with.
struct Row {
    std::string measure, value, unit, floor, ratio, aim, met;
};

// `digits` is the number of decimals, so fixed(1.504, 2) gives "1.50". Callers compare the raw
// number with the aim and use this text only for show.
std::string fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// The items of these benchmarks are frames, so the rate inverts to time per frame: 5e8 items per
// second gives 2 ns. A failed run, or one with no positive rate, gives nullopt, which also keeps
// zero out of the ratios the callers divide by.
std::optional<double> nsPerFrame(const Result& r) {
    if (!r.error.empty() || !r.itemsPerSecond || *r.itemsPerSecond <= 0) return std::nullopt;
    return 1e9 / *r.itemsPerSecond;
}

const Result* runNamed(const std::map<std::string, Result>& results, const std::string& name) {
    const auto it = results.find(name);
    return it == results.end() ? nullptr : &it->second;
}

// A run's nanoseconds per frame against its copy-and-sum floor, into the row;
// their ratio when both were measured.
std::optional<double> perFrameAgainstFloor(Row& row, const Result* run, const Result* floor) {
    std::optional<double> r, f;
    if (run) r = nsPerFrame(*run);
    if (floor) f = nsPerFrame(*floor);
    if (r) row.value = fixed(*r, 3);
    if (f) row.floor = fixed(*f, 3);
    if (!r || !f) return std::nullopt;
    row.ratio = fixed(*r / *f, 2);
    return *r / *f;
}

void renderRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    for (int channels : {1, 2}) {
        for (int frames : {64, 512, 4096}) {
            const std::string args = "/channels:" + std::to_string(channels) + "/frames:" + std::to_string(frames);
            const Result* render = runNamed(results, "BM_Render" + args);
            Row row{std::string("render, ") + (channels == 1 ? "mono" : "stereo") + ", " + std::to_string(frames) +
                        "-frame slices",
                    "-", "ns/frame", "-", "-", "ratio <= 1.5", "-"};
            if (const auto ratio = perFrameAgainstFloor(row, render, runNamed(results, "BM_CopyAndSum" + args)))
                row.met = *ratio <= 1.5 ? "yes" : "NO";
            if (render && !render->error.empty()) row.met = "error: " + render->error;
            rows.push_back(row);
        }
    }
}

// Every run whose name starts with `prefix`, given the rest of its name;
// false when there is none.
template <class Each>
bool eachRun(const std::map<std::string, Result>& results, const std::string& prefix, Each each) {
    bool any = false;
    for (const auto& [name, r] : results) {
        if (name.rfind(prefix, 0) != 0) continue;
        any = true;
        each(name.substr(prefix.size()), r);
    }
    return any;
}

// Microseconds per capture block, met below `aimUs` (0: no aim).
Row perBlockRow(const std::string& measure, const Result& r, int aimUs) {
    Row row{measure, "-", "us/block", "", "", aimUs > 0 ? "< " + std::to_string(aimUs) : "-", "-"};
    if (!r.error.empty()) {
        row.met = "error: " + r.error;
        return row;
    }
    const double us = toMicroseconds(r.realTime, r.unit);
    row.value = fixed(us, 1);
    if (aimUs > 0) row.met = us < aimUs ? "yes" : "NO";
    return row;
}

void panelRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    const bool any = eachRun(results, "BM_PanelBlock", [&](std::string variant, const Result& r) {
        // "BM_PanelBlock_tone" reads "panel, one capture block, tone".
        if (!variant.empty() && (variant[0] == '_' || variant[0] == '/')) variant = ", " + variant.substr(1);
        rows.push_back(perBlockRow("panel, one capture block" + variant, r, 1000));
    });
    if (!any) rows.push_back({"panel, one capture block", "-", "us/block", "", "", "< 1000", "not built"});
}

// The precise detector per capture block; the aim holds at 44.1 kHz, the
// other rates are shown for their cost.
void preciseRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    const bool any = eachRun(results, "BM_PrecisePitchBlock/", [&](std::string variant, const Result& r) {
        // "BM_PrecisePitchBlock/rate:44100/note:220" reads "precise pitch, rate:44100 note:220".
        for (char& c : variant)
            if (c == '/') c = ' ';
        const bool aimed = variant.find("rate:44100") != std::string::npos;
        rows.push_back(perBlockRow("precise pitch, one capture block, " + variant, r, aimed ? 100 : 0));
    });
    if (!any) rows.push_back({"precise pitch, one capture block", "-", "us/block", "", "", "< 100", "not built"});
}

// LV2 run() per second of audio: ours against x42 Tuna and guitarix GxTuner in
// the same lilv host, and the copy-and-sum floor. The aim: ours below both
// peers at every size, and within 1.5 times the floor at 512 frames.
// The plug-ins in the order of the benchmark's peers (bench/lv2/Lv2Bench.cpp);
// the two peers of the aim are x42's and guitarix's.
void lv2Rows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    static const char* const names[] = {"lumo (ours)",
                                        "lumo, a UI taking the blocks",
                                        "x42 tuna#one",
                                        "guitarix gxtuner",
                                        "lumo locked, the worker inside run()",
                                        "lumo locked, no worker (inline every 0.5 s)"};
    constexpr int kPlugins = int(std::size(names));
    constexpr int kPeers[] = {2, 3};
    for (int frames : {64, 512, 4096}) {
        const std::string size = "/frames:" + std::to_string(frames);
        std::optional<double> floor, cost[kPlugins];
        std::string errors[kPlugins];
        // Timed by hand: the names carry "/manual_time".
        const auto f = results.find("BM_LV2CopyAndSum" + size + "/manual_time");
        if (f != results.end()) floor = nsPerFrame(f->second);
        for (int p = 0; p < kPlugins; ++p) {
            const auto r = results.find("BM_LV2Run/plugin:" + std::to_string(p) + size + "/manual_time");
            if (r == results.end()) continue;
            cost[p] = nsPerFrame(r->second);
            errors[p] = r->second.error;
        }
        // ns per frame times 44100 frames, in microseconds per second of audio.
        auto perSecond = [](double nsFrame) { return fixed(nsFrame * 44100.0 / 1000.0, 1); };
        for (int p = 0; p < kPlugins; ++p) {
            Row row{std::string("LV2 run(), ") + names[p] + ", " + std::to_string(frames) + "-frame calls", "-",
                    "us per s of audio", "-", "-", "-", "-"};
            if (cost[p]) row.value = perSecond(*cost[p]);
            if (floor) row.floor = perSecond(*floor);
            if (cost[p] && floor) row.ratio = fixed(*cost[p] / *floor, 2);
            if (p == 0) {
                row.aim = frames == 512 ? "< peers, ratio <= 1.5" : "< peers";
                if (cost[0]) {
                    bool met = true;
                    for (int q : kPeers) met = met && (!cost[q] || *cost[0] < *cost[q]);
                    if (frames == 512 && floor) met = met && *cost[0] / *floor <= 1.5;
                    row.met = met ? "yes" : "NO";
                }
            }
            if (!errors[p].empty()) row.met = "not measured: " + errors[p];
            rows.push_back(row);
        }
    }
}

// The LV2 panel open in jalv.gtk3, the host process's CPU per second with a
// tone playing, against GxTuner's panel in the same run: the aim, ours at most
// GxTuner's.
void lv2PanelRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    static const char* const names[] = {"lumo (ours)", "guitarix gxtuner"};
    std::optional<double> cost[2];
    std::string errors[2];
    bool built = false;
    for (int p = 0; p < 2; ++p) {
        const auto r = results.find("BM_PanelInJalv/plugin:" + std::to_string(p) + "/iterations:1");
        if (r == results.end()) continue;
        built = true;
        errors[p] = r->second.error;
        const auto c = r->second.counters.find("host_cpu_us_per_s");
        if (errors[p].empty() && c != r->second.counters.end()) cost[p] = c->second;
    }
    if (!built) return;
    for (int p = 0; p < 2; ++p) {
        Row row{std::string("LV2 panel in jalv.gtk3 (60 Hz), host CPU per second, ") + names[p], "-", "us", "-", "-",
                p == 0 ? "<= gxtuner's" : "-", "-"};
        if (cost[p]) row.value = fixed(*cost[p], 0);
        if (p == 0 && cost[0] && cost[1]) row.met = *cost[0] <= *cost[1] ? "yes" : "NO";
        if (!errors[p].empty()) row.met = "not measured: " + errors[p];
        rows.push_back(row);
    }
}

// The live tuner: the audio callback per period size against the floor (the
// aim at 64 frames, where the fixed cost of a call weighs most), the main
// thread's CPU per second of audio with the window open (and without, for
// comparison), and a tone's onset to the first block whose panel shows it.
void liveRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    for (int frames : {64, 128, 256, 1024}) {
        const std::string size = "/frames:" + std::to_string(frames);
        const Result* callback = runNamed(results, "BM_LiveCallback" + size);
        Row row{"live audio callback, mono, " + std::to_string(frames) + "-frame periods", "-", "ns/frame", "-", "-",
                frames == 64 ? "ratio <= 1.5" : "-", "-"};
        const auto ratio = perFrameAgainstFloor(row, callback, runNamed(results, "BM_LiveCopyAndSum" + size));
        if (ratio && frames == 64) row.met = *ratio <= 1.5 ? "yes" : "NO";
        if (!callback) row.met = "not built";
        rows.push_back(row);
    }
    for (int window : {1, 0, 2}) {
        const auto r = results.find("BM_LiveSession/window:" + std::to_string(window) + "/iterations:1");
        // The musician's display redraws its strobe 60 times a second: 10 ms a second at most.
        const char* shown = window == 2 ? "window open, musician's display, strobe at 60 fps"
                            : window  ? "window open"
                                      : "no window";
        const double aimUs = window == 2 ? 10000 : 1000;
        Row cpu{std::string("live, main-thread CPU per second of audio, ") + shown, "-", "us", "", "",
                window ? "< " + fixed(aimUs, 0) : "-", "-"};
        Row onset{std::string("live, tone onset to the panel showing it, ") + shown, "-", "ms", "", "",
                  "<= block + period", "-"};
        Row frames{"live, strobe frames per second, musician's display", "-", "fps", "", "", "60", "-"};
        if (r == results.end()) {
            cpu.met = onset.met = "not built";
        } else if (!r->second.error.empty()) {
            cpu.met = onset.met = "not measured: " + r->second.error;
        } else {
            const auto& k = r->second.counters;
            const double us = k.count("main_cpu_us_per_s") ? k.at("main_cpu_us_per_s") : -1;
            const double ms = k.count("onset_to_note_ms") ? k.at("onset_to_note_ms") : -1;
            const double bound = k.count("block_plus_period_ms") ? k.at("block_plus_period_ms") : 0;
            cpu.value = fixed(us, 0);
            if (window) cpu.met = us < aimUs ? "yes" : "NO";
            if (k.count("strobe_frames_per_s")) {
                frames.value = fixed(k.at("strobe_frames_per_s"), 1);
                frames.met = k.at("strobe_frames_per_s") >= 57 ? "yes" : "NO";
            }
            onset.value = fixed(ms, 1);
            onset.aim = "<= " + fixed(bound, 1) + " (block + period)";
            onset.met = ms >= 0 && ms <= bound ? "yes" : "NO";
        }
        rows.push_back(cpu);
        rows.push_back(onset);
        if (window == 2) rows.push_back(frames);
    }
}

// Any benchmark that reports a "x_realtime" counter: audio seconds analysed
// per second of wall time, against its own "aim_x_realtime" or 200.
void analysisRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    bool any = false;
    for (const auto& [name, r] : results) {
        // Rows are chosen by the counter and not by the name, so any benchmark joins the table by
        // reporting it.
        const auto it = r.counters.find("x_realtime");
        if (it == r.counters.end()) continue;
        any = true;
        const auto aimIt = r.counters.find("aim_x_realtime");
        const double aim = aimIt != r.counters.end() ? aimIt->second : 200;
        // Runs of the program itself carry an aim and name their output mode in the label.
        const bool program = aimIt != r.counters.end() && !r.label.empty();
        const std::string what = program ? "lumo-tuner analyze, " + r.label : "file analysis " + name;
        // The value is rounded for show, but the verdict is not: with an aim of 200, 199.6 prints
        // as "200" and reads "NO".
        Row row{what, fixed(it->second, 0), "x real time", "", "", ">= " + fixed(aim, 0),
                it->second >= aim ? "yes" : "NO"};
        if (!r.error.empty()) row.met = "error: " + r.error;
        rows.push_back(row);
    }
    if (!any) rows.push_back({"file analysis", "-", "x real time", "", "", ">= 200", "not built"});
}

// Any benchmark that reports "peak_rss_mb": a process's largest resident set
// against its "ceiling_mb".
void memoryRows(const std::map<std::string, Result>& results, std::vector<Row>& rows) {
    // Without a matching result this adds nothing; there is no "not built" row for memory.
    for (const auto& [name, r] : results) {
        const auto it = r.counters.find("peak_rss_mb");
        if (it == r.counters.end()) continue;
        const auto ceiling = r.counters.find("ceiling_mb");
        const auto hours = r.counters.find("audio_hours");
        // With no ceiling reported the limit is 0, so the aim reads "< 0" and a positive peak
        // reads "NO".
        const double limit = ceiling != r.counters.end() ? ceiling->second : 0;
        Row row{"lumo-tuner peak memory, " + (r.label.empty() ? name : r.label) +
                    (hours != r.counters.end() ? ", " + fixed(hours->second, 0) + " h of audio" : ""),
                fixed(it->second, 1), "MB", "", "", "< " + fixed(limit, 0), it->second < limit ? "yes" : "NO"};
        if (!r.error.empty()) row.met = "error: " + r.error;
        rows.push_back(row);
    }
}

// Two passes: the first finds the widest cell of each column, the second pads every cell to it, so
// the output is an aligned Markdown table.
void print(const std::vector<Row>& rows) {
    const Row header{"measure", "value", "unit", "floor (copy+sum)", "ratio", "aim", "met"};
    // One entry per column. The 7 must match the number of cells listed in `cells`, which index
    // into this vector.
    std::vector<size_t> width(7, 0);
    auto cells = [](const Row& r) { return std::vector<const std::string*>{&r.measure, &r.value, &r.unit, &r.floor, &r.ratio, &r.aim, &r.met}; };
    for (const Row* r : {&header}) {
        const auto c = cells(*r);
        for (size_t i = 0; i < c.size(); ++i) width[i] = std::max(width[i], c[i]->size());
    }
    for (const Row& r : rows) {
        const auto c = cells(r);
        for (size_t i = 0; i < c.size(); ++i) width[i] = std::max(width[i], c[i]->size());
    }
    auto line = [&](const Row& r) {
        const auto c = cells(r);
        std::string out = "|";
        for (size_t i = 0; i < c.size(); ++i) {
            // Value, floor and ratio are set flush right so that their digits line up; the text
            // columns are flush left.
            const bool right = i == 1 || i == 3 || i == 4;
            // The subtraction is unsigned and cannot wrap, because the widths were taken over the
            // header and all these rows.
            const std::string pad(width[i] - c[i]->size(), ' ');
            out += " " + (right ? pad + *c[i] : *c[i] + pad) + " |";
        }
        std::puts(out.c_str());
    };
    line(header);
    std::string rule = "|";
    // The two extra dashes cover the space on either side of each cell.
    for (size_t w : width) rule += std::string(w + 2, '-') + "|";
    std::puts(rule.c_str());
    for (const Row& r : rows) line(r);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<JsonValue> documents;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i]);
        std::stringstream text;
        text << in.rdbuf();
        try {
            documents.push_back(lumo::json::parseJson(text.str()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_table: %s: %s\n", argv[i], e.what());
            return 1;
        }
    }
    const auto results = collect(documents);
    std::vector<Row> rows;
    renderRows(results, rows);
    liveRows(results, rows);
    panelRows(results, rows);
    preciseRows(results, rows);
    analysisRows(results, rows);
    lv2Rows(results, rows);
    lv2PanelRows(results, rows);
    memoryRows(results, rows);
    print(rows);
    return 0;
}
