// lumo-web-tool: the native side of the web page's build and tests.
//   lumo-web-tool temperaments FILE OUT    the rows of a Temperaments resource as the
//                                          page loads them (JSON, ratios as float bits)
//   lumo-web-tool dump RATE TEMPERAMENTS STREAM [REF TUNING TONIC TRANSPOSE]
//                                          one reading per capture block of a raw
//                                          float32 stream, as the page's worker gives it
// Exit status 2 for bad usage, 1 for unreadable input.
#include "PanelTemperaments.h"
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

int usage() {
    std::fprintf(stderr,
                 "usage: lumo-web-tool temperaments FILE OUT\n"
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

int writeTemperaments(const char* path, const char* out) {
    const lumo::core::TemperamentSet set = temperamentsOf(path);
    if (std::freopen(out, "w", stdout) == nullptr) {
        std::fprintf(stderr, "lumo-web-tool: cannot write %s\n", out);
        return 1;
    }
    std::printf("[");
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
    std::printf("\n]\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int dump(int argc, char** argv) {
    if (argc != 5 && argc != 9) return usage();
    const double rate = std::strtod(argv[2], nullptr);
    lumo::web::WebTuner tuner(rate);
    tuner.setTemperaments(temperamentsOf(argv[3]).rows);
    if (argc == 9)
        tuner.setSettings({std::strtof(argv[5], nullptr), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])});
    tuner.setNeedleWidth(10.0);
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
    }
    std::fprintf(stderr, "native: %zu blocks of %u frames, %.1f us per block\n", blocks, length,
                 blocks > 0 ? seconds * 1e6 / static_cast<double>(blocks) : 0.0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "temperaments") == 0) return writeTemperaments(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) return dump(argc, argv);
    return usage();
}
