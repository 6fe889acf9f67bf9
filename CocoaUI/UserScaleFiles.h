#pragma once
// The user's own temperaments, as files: the 12-degree octave scales among the
// Scala files of $XDG_DATA_HOME/lumo-tuner/scales (~/.local/share/... without
// it). The panel lists them after the shipped temperaments, and the LV2
// plug-in reads the same ones, so a Tuning value means the same to both.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/ScalaScale.h"

// The folder, or "" when neither XDG_DATA_HOME (absolute) nor HOME is set.
std::string userScalesFolder();

struct UserScaleFile {
    std::string title;  // the file's name without ".scl"
    std::string text;   // the whole file
    lumo::core::Scale scale;
};

// [main thread] The folder's 12-degree octave scales in the order of their
// names, at most `most`. A file that does not read goes to `refused`
// ("FILE:LINE: ...") and is left out; scales of other shapes are left out
// silently.
std::vector<UserScaleFile> readUserScaleFiles(size_t most, const std::function<void(const std::string&)>& refused);
