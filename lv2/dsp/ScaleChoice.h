#pragma once
// The Scala scale and map a plug-in uses in place of its temperament, as
// chosen (by file, or by a state's texts). A choice never changes once made;
// a new one replaces it whole, so that the render thread, the worker and a
// save may each hold one while another is made.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/TuningModel.h"

namespace lumo::lv2 {

struct ScaleChoice {
    // As the host chose them; "" for none, or for texts a state brought.
    std::string scalePath, mapPath;
    // The files' texts; "" for none. A map without a scale waits for one.
    std::string scaleText, mapText;
    std::unique_ptr<const core::TuningModel> model;  // null without a scale
};

// [any thread] The choice of these texts, or throws
// core::ScalaError naming the file and line. `scaleName` and `mapName` name
// them in messages.
std::unique_ptr<const ScaleChoice> makeScaleChoice(std::string scalePath, std::string scaleText,
                                                   std::string_view scaleName, std::string mapPath,
                                                   std::string mapText, std::string_view mapName);

// [any thread] A Scala file's whole text, or nullopt with the reason in `error`
// ("PATH: cannot read: ...").
std::optional<std::string> readScalaFile(const std::string& path, std::string* error);

}  // namespace lumo::lv2
