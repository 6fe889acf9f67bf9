// lumo-web-tool: the native side of the web page's build and tests.
//   lumo-web-tool panel UI TEMPERAMENTS OUT [PICTURE...]
//                                          what the page takes from the panel's
//                                          resources (JSON): the interface file's views
//                                          by id with their frames and attributes (titles,
//                                          ranges, menu items), and the temperaments' rows with
//                                          their ratios as float bits, and the names of
//                                          the artwork's pictures
//   lumo-web-tool dump RATE TEMPERAMENTS STREAM [REF TUNING TONIC TRANSPOSE]
//                                          one reading per capture block of a raw
//                                          float32 stream, as the page's worker gives it,
//                                          each followed by the display strobe's next frames
// Exit status 2 for bad usage, 1 for unreadable input.
#include "PanelTemperaments.h"
#include "foundation/PropertyList.h"
#include "WebStrobe.h"
#include "WebTuner.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The display strobe's frames printed after each block, 1/60 s apart (the
// equality test's node side steps the same way).
constexpr int kStrobeFramesPerBlock = 4;
constexpr double kStrobeFrameSeconds = 1.0 / 60.0;

int usage() {
    std::fprintf(stderr,
                 "usage: lumo-web-tool panel UI TEMPERAMENTS OUT [PICTURE...]\n"
                 "       lumo-web-tool dump RATE TEMPERAMENTS STREAM [REFERENCE TUNING TONIC TRANSPOSE]\n");
    return 2;
}

lumo::core::TemperamentSet temperamentsOf(const char* path) {
    Ref<NSString> text = NSString::stringWithContentsOfURL(NSURL::fileURLWithPath(path).get(),
                                                           NSUnicodeStringEncoding, nullptr);
    Ref<NSDictionary> dictionary = temperamentDictionaryFromText(text.get());
    if (!dictionary) dictionary = builtInTemperamentDictionary();
    return temperamentSetFromDictionary(dictionary.get());
}

void quoted(const std::string& s) {
    std::putchar('"');
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') std::putchar('\\');
        if (c >= 0x20) std::putchar(c);
    }
    std::putchar('"');
}

// A property list as JSON: strings, arrays and dictionaries (the interface
// file has no other kinds).
void writeJson(const NSObject* object) {
    if (const auto* s = as<NSString>(object)) {
        quoted(s->UTF8String());
    } else if (const auto* a = as<NSArray>(object)) {
        std::putchar('[');
        for (size_t i = 0; i < a->count(); ++i) {
            if (i > 0) std::putchar(',');
            writeJson(a->objectAtIndex(i));
        }
        std::putchar(']');
    } else if (const auto* d = as<NSDictionary>(object)) {
        std::putchar('{');
        bool first = true;
        for (const auto& [key, value] : d->entries()) {
            if (!first) std::putchar(',');
            first = false;
            quoted(key->UTF8String());
            std::putchar(':');
            writeJson(value.get());
        }
        std::putchar('}');
    } else {
        std::printf("null");
    }
}

// Every view of the tree that has an id, as "id": {frame, attributes}.
void writeViews(const NSArray* views, bool& first) {
    for (size_t i = 0; views != nullptr && i < views->count(); ++i) {
        const auto* view = as<NSDictionary>(views->objectAtIndex(i));
        if (view == nullptr) continue;
        if (const auto* id = as<NSString>(view->objectForKey("id"))) {
            std::printf(first ? "\n" : ",\n");
            first = false;
            quoted(id->UTF8String());
            std::printf(":{\"frame\":");
            writeJson(view->objectForKey("frame"));
            std::printf(",\"attributes\":");
            writeJson(view->objectForKey("attributes"));
            std::putchar('}');
        }
        writeViews(as<NSArray>(view->objectForKey("subviews")), first);
    }
}

int writePanel(const char* uiPath, const char* temperamentsPath, const char* out, const std::vector<std::string>& art) {
    PropertyListError error;
    Ref<NSObject> ui = PropertyList::parseFile(uiPath, &error);
    const auto* top = as<NSDictionary>(ui.get());
    if (top == nullptr) {
        std::fprintf(stderr, "lumo-web-tool: %s: %s\n", uiPath, error.message.c_str());
        return 1;
    }
    const lumo::core::TemperamentSet set = temperamentsOf(temperamentsPath);
    if (std::freopen(out, "w", stdout) == nullptr) {
        std::fprintf(stderr, "lumo-web-tool: cannot write %s\n", out);
        return 1;
    }
    std::printf("{\"views\":{");
    bool first = true;
    writeViews(as<NSArray>(top->objectForKey("objects")), first);
    std::printf("\n},\n\"temperaments\":[");
    for (size_t r = 0; r < set.rows.size(); ++r) {
        std::printf(r == 0 ? "\n" : ",\n");
        std::printf("{\"name\":");
        quoted(set.names[r]);
        std::printf(",\"tip\":");
        quoted(set.toolTips[r]);
        std::printf(",\"bits\":[");
        for (size_t i = 0; i < 12; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &set.rows[r][i], sizeof bits);
            std::printf("%s%" PRIu32, i == 0 ? "" : ",", bits);
        }
        std::printf("]}");
    }
    std::printf("\n],\n\"art\":[");
    for (size_t i = 0; i < art.size(); ++i) {
        if (i > 0) std::putchar(',');
        quoted(art[i]);
    }
    std::printf("]}\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int dump(int argc, char** argv) {
    if (argc != 5 && argc != 9) return usage();
    const double rate = std::strtod(argv[2], nullptr);
    lumo::web::WebTuner tuner(rate);
    tuner.setTemperaments(temperamentsOf(argv[3]).rows);
    if (argc == 9)
        tuner.setSettings({std::strtof(argv[5], nullptr), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])});
    // The panel's: the needle picture's width and the strobe view's.
    tuner.setNeedleWidth(10.0);
    constexpr double kStrobeWidth = 688.0;
    lumo::web::WebStrobe strobe;
    std::ifstream in(argv[4], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lumo-web-tool: cannot read %s\n", argv[4]);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t length = tuner.blockLength();
    if (length == 0) return usage();
    std::vector<float> block(length);
    const size_t blocks = bytes.size() / (sizeof(float) * length);
    std::printf("%s\n", tuner.menus().c_str());
    std::printf("%s\n", tuner.reading().c_str());
    double seconds = 0.0;
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(block.data(), bytes.data() + b * length * sizeof(float), length * sizeof(float));
        const auto start = std::chrono::steady_clock::now();
        const std::string& reading = tuner.process(block.data(), length);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s\n", reading.c_str());
        // The display strobe at the block's time and the frames after it.
        const double t = tuner.time();
        if (tuner.strobeMeasures())
            strobe.measure(t, tuner.strobeDeviationHz(), tuner.strobeDeviationCents());
        else
            strobe.stop(t);
        for (int frame = 0; frame < kStrobeFramesPerBlock; ++frame)
            std::printf("%s\n", strobe.frame(t + frame * kStrobeFrameSeconds, kStrobeWidth).c_str());
    }
    std::fprintf(stderr, "native: %zu blocks of %u frames, %.1f us per block\n", blocks, length,
                 blocks > 0 ? seconds * 1e6 / static_cast<double>(blocks) : 0.0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "panel") == 0)
        return writePanel(argv[2], argv[3], argv[4], std::vector<std::string>(argv + 5, argv + argc));
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) return dump(argc, argv);
    return usage();
}
