// `lumo-tuner analyze FILE...`
#include "Commands.h"

#include "Analysis.h"
#include "CommonOptions.h"
#include "ContactSheet.h"
#include "HostError.h"
#include "JsonLines.h"
#include "ProgressBar.h"
#include "Snapshots.h"
#include "TimelineReport.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace lumo::host {
namespace {

std::vector<OptionSpec> analyzeOptions() {
    std::vector<OptionSpec> specs = {{"json", false},  {"png", true},   {"every", true}, {"sheet", true},
                                     {"output", true}, {"block", true}, {"bundle", true}};
    specs.insert(specs.end(), kSettingsOptions.begin(), kSettingsOptions.end());
    return specs;
}

// The same file under any spelling of its path.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name without its extension; a leading dot starts a name, not one.
std::string stem(const std::string& path) {
    std::string name = baseName(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

int runAnalyze(const Args& raw) {
    Arguments args(raw, analyzeOptions());
    const auto& files = args.operands();
    if (files.empty()) throw usageError("analyze needs at least one FILE (try analyze --help)");
    for (const char* single : {"output", "sheet", "save-state"})
        if (args.value(single) && files.size() > 1)
            throw usageError(std::string("--") + single + " takes one input FILE, not " +
                             std::to_string(files.size()));
    if (auto out = args.value("output"))
        if (sameFile(*out, files[0])) throw usageError("--output must not name the input file");

    AnalysisOptions options;
    options.bundlePath = bundleOption(args);
    options.blockFrames = blockOption(args);
    options.settings = settingsOption(args);
    options.statePath = args.value("state").value_or("");
    options.saveStatePath = args.value("save-state").value_or("");
    options.outputPath = args.value("output").value_or("");
    const double every = everyOption(args);
    const bool json = args.flag("json");
    const std::string pngFolder = args.value("png").value_or("");
    const std::string sheetPath = args.value("sheet").value_or("");

    for (const std::string& file : files) {
        FileSource source(file);
        std::vector<AnalysisObserver*> observers;
        JsonLinesObserver jsonOut(stdout, file);
        TimelineObserver timeline;
        observers.push_back(json ? static_cast<AnalysisObserver*>(&jsonOut) : &timeline);
        std::unique_ptr<SnapshotObserver> snapshots;
        if (!pngFolder.empty() || !sheetPath.empty()) {
            std::string folder = pngFolder.empty() || files.size() == 1 ? pngFolder : pngFolder + "/" + stem(file);
            snapshots = std::make_unique<SnapshotObserver>(folder, every, !sheetPath.empty());
            observers.push_back(snapshots.get());
        }
        ProgressBar progress(baseName(file));
        observers.push_back(&progress);

        AnalysisSummary summary = analyze(source, options, observers);
        if (!sheetPath.empty()) writeContactSheet(sheetPath, "Lumo Strobe Tuner: " + baseName(file), snapshots->snapshots());
        if (!json) printTimeline(stdout, file, timeline.timeline(), summary);
        std::fflush(stdout);
    }
    return kExitOk;
}

}  // namespace lumo::host
