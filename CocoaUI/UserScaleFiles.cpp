/*
 * Finds the user's Scala files and keeps those that parse as twelve-tone octave scales. The folder
 * is worked out from the environment on each call. Paths are gathered and sorted before any file
 * is opened, then read in turn until enough scales are accepted.
 */
#include "UserScaleFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string userScalesFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid and ignored, as the base-directory rules say.
    if (data != nullptr && data[0] == '/') return std::string(data) + "/lumo-tuner/scales";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/lumo-tuner/scales";
    return {};
}

std::vector<UserScaleFile> readUserScaleFiles(size_t most, const std::function<void(const std::string&)>& refused) {
    std::vector<UserScaleFile> taken;
    const std::string folder = userScalesFolder();
    if (folder.empty() || most == 0) return taken;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".scl" && it->is_regular_file(error)) files.push_back(it->path());
    // Directory iteration has no specified order; sorting keeps the rows, and the cut at `most`,
    // repeatable.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        // Counts accepted scales, not files: with `most` 2 and the second file refused, the first
        // and third are taken.
        if (taken.size() >= most) break;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that did not open is passed over without calling `refused`, which hears only of
        // parse errors.
        if (!in) continue;
        try {
            lumo::core::Scale scale = lumo::core::parseScale(text.str(), file.string());
            if (scale.isTwelveToneOctave()) taken.push_back({file.stem().string(), text.str(), std::move(scale)});
        } catch (const lumo::core::ScalaError& e) {
            if (refused) refused(e.message);
        }
    }
    return taken;
}
