#include "PanelUserScales.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/ScalaScale.h"
#include "foundation/Foundation.h"

std::string userScalesFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid and ignored, as the base-directory rules say.
    if (data != nullptr && data[0] == '/') return std::string(data) + "/lumo-tuner/scales";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/lumo-tuner/scales";
    return {};
}

void appendUserScales(lumo::core::TemperamentSet& set, size_t mostRows) {
    const std::string folder = userScalesFolder();
    if (folder.empty() || set.rows.size() >= mostRows) return;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".scl" && it->is_regular_file(error)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        if (set.rows.size() >= mostRows) break;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) continue;
        try {
            const lumo::core::Scale scale = lumo::core::parseScale(text.str(), file.string());
            lumo::core::appendScaleTemperament(set, file.stem().string(), scale, mostRows);
        } catch (const lumo::core::ScalaError& e) {
            NSLogString(e.message);
        }
    }
}
