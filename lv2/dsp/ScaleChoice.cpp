#include "ScaleChoice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/KeyboardMap.h"
#include "core/ScalaScale.h"

namespace lumo::lv2 {
namespace {

// Far beyond any scale or map the format's degree limits allow.
constexpr size_t kLargestScalaFile = 4 << 20;

}  // namespace

std::unique_ptr<const ScaleChoice> makeScaleChoice(std::string scalePath, std::string scaleText,
                                                   std::string_view scaleName, std::string mapPath,
                                                   std::string mapText, std::string_view mapName) {
    auto choice = std::make_unique<ScaleChoice>();
    // The map is read first: a malformed one is refused even while no scale waits for it.
    std::optional<core::KeyboardMap> map;
    if (!mapText.empty()) map = core::parseKeyboardMap(mapText, mapName);
    if (!scaleText.empty()) {
        core::Scale scale = core::parseScale(scaleText, scaleName);
        // Without a map the reference port's pitch sounds on key 69 (TunerReadout).
        choice->model = std::make_unique<const core::TuningModel>(
            std::move(scale), map ? std::move(*map) : core::defaultKeyboardMap(440.0f));
    }
    choice->scalePath = std::move(scalePath);
    choice->scaleText = std::move(scaleText);
    choice->mapPath = std::move(mapPath);
    choice->mapText = std::move(mapText);
    return choice;
}

std::optional<std::string> readScalaFile(const std::string& path, std::string* error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        *error = path + ": cannot read: " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, n);
        if (text.size() > kLargestScalaFile) {
            *error = path + ": too large for a Scala file";
            return std::nullopt;
        }
    }
    if (std::ferror(file.get())) {
        *error = path + ": cannot read: " + std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    return text;
}

}  // namespace lumo::lv2
