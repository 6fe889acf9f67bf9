#pragma once
// --scl FILE [--kbm FILE]: a Scala scale and keyboard map, read and checked
// where they arrive, then given to the panel as their texts.
// Reading: [any thread]; sending: [main thread].
#include <optional>
#include <string>

namespace lumo::host {

class PanelHost;

struct ScaleFiles {
    std::string scaleName, scaleText;
    std::optional<std::string> mapName, mapText;
    size_t degreeCount = 0;
    std::string description;
};

// Throws HostError (exit 1) for a file that cannot be read, and with the
// parser's "FILE:LINE: what is wrong" for one that is malformed.
ScaleFiles readScaleFiles(const std::string& scalePath, const std::optional<std::string>& mapPath);

// Puts the scale in place of the panel's tuning (setScale:).
void sendScaleFiles(PanelHost& panel, const ScaleFiles& files);

// A small text file's whole text (Scala files, presets); throws HostError naming the path.
std::string readScalaText(const std::string& path);

}  // namespace lumo::host
