// `lumo-tuner analyze FILE...`
#include "Commands.h"

#include "Analysis.h"
#include "CommonOptions.h"
#include "ContactSheet.h"
#include "FileIdentity.h"
#include "HostError.h"
#include "Interruption.h"
#include "JsonLines.h"
#include "OutputFile.h"
#include "PathNames.h"
#include "PictureFolder.h"
#include "ProgressBar.h"
#include "Snapshots.h"
#include "TextOutput.h"
#include "TimelineReport.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace lumo::host {
namespace {

// The bool says whether an option takes a value: names marked false are read with flag(), the
// others with value().
std::vector<OptionSpec> analyzeOptions() {
    std::vector<OptionSpec> specs = {{"json", false},  {"png", true},   {"every", true}, {"sheet", true},
                                     {"output", true}, {"block", true}, {"bundle", true}, {"force", false}};
    // These bring in the setting fields and also state, save-state, preset and save-preset, which
    // the functions below look up by name.
    specs.insert(specs.end(), kSettingsOptions.begin(), kSettingsOptions.end());
    specs.insert(specs.end(), kDisplayOptions.begin(), kDisplayOptions.end());
    return specs;
}

// The file name without its extension; a leading dot starts a name, not one.
std::string stem(const std::string& path) {
    if (path == "-") return "stdin";
    std::string name = nameOf(path);
    size_t dot = name.find_last_of('.');
    // "take.1.wav" gives "take.1", while ".wav" has its only dot at 0 and stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One picture folder per input inside `folder`, named by the input's stem; a
// stem met before gets "-2", "-3", ... so no two inputs share a folder.
std::vector<std::string> pictureFolders(const std::string& folder, const std::vector<std::string>& files) {
    // A single input writes straight into `folder`, with no subfolder of its own.
    if (files.size() == 1) return {folder};
    std::vector<std::string> names, paths;
    for (const std::string& file : files) {
        std::string name = stem(file);
        // The search covers names already handed out, not just stems. Inputs a/x.wav, b/x.wav and
        // x-2.wav give "x", "x-2" and "x-2-2", because the second file has already taken "x-2".
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
            name = stem(file) + "-" + std::to_string(n);
        names.push_back(name);
        paths.push_back(folder + "/" + name);
    }
    return paths;
}

// Every check that needs no bundle and no audio, so a bad output is refused
// before any work.
void checkOutputs(const Arguments& args, const std::vector<std::string>& files) {
    std::vector<NamedFile> inputs, outputs;
    for (const std::string& f : files) inputs.push_back({"input", f});
    // --png is compared with the other paths here but left out of the path checks below, since a
    // folder that may already hold pictures is judged by PictureFolder::check together with
    // --force.
    for (const char* option : {"output", "save-state", "save-preset", "sheet", "png"})
        if (auto path = args.value(option)) outputs.push_back({std::string("--") + option, *path});
    refuseSharedFiles(inputs, outputs);
    if (auto out = args.value("output")) checkOutputFormat(*out);
    for (const char* option : {"output", "save-state", "save-preset", "sheet"})
        if (auto path = args.value(option)) checkOutputPath(*path);
    if (auto folder = args.value("png")) PictureFolder::check(*folder, args.flag("force"));
}

}  // namespace

// Every argument is checked and turned into options before the first input is opened. The files
// then run one after another, each with its own source and observers. Nothing is caught here, so a
// failure in one file ends the run: later files are not analyzed and no preset is saved, but
// picture folders committed for earlier files stay.
int runAnalyze(const Args& raw) {
    // Outputs are written whole or not at all, also when the user stops the work.
    installInterruptionHandlers();
    Arguments args(raw, analyzeOptions());
    const auto& files = args.operands();
    if (files.empty()) throw usageError("analyze needs at least one FILE (try analyze --help)");
    // Each of these names one file, which a second input would have to share. --png may take
    // several inputs because pictureFolders separates them, and --save-preset because it is
    // written once, after the loop.
    for (const char* single : {"output", "sheet", "save-state"})
        if (args.value(single) && files.size() > 1)
            throw usageError(std::string("--") + single + " takes one input FILE, not " +
                             std::to_string(files.size()));
    if (args.flag("force") && !args.value("png")) throw usageError("--force applies to --png only");
    // The sheet is made of the same pictures, so --every shapes it too.
    if (args.value("every") && !args.value("png") && !args.value("sheet"))
        throw usageError("--every applies to --png and --sheet only");
    checkOutputs(args, files);

    // From here on an empty path means the option was not given.
    AnalysisOptions options;
    options.bundlePath = bundleOption(args);
    options.blockFrames = blockOption(args);
    options.settings = settingsOption(args);
    options.display = displayOption(args, "seed");
    options.statePath = args.value("state").value_or("");
    options.saveStatePath = args.value("save-state").value_or("");
    options.outputPath = args.value("output").value_or("");
    // Kept optional so that SnapshotObserver can be told whether the interval was asked for or is
    // the default.
    const std::optional<double> every = everyOption(args);
    const bool json = args.flag("json");
    const std::string pngFolder = args.value("png").value_or("");
    const std::string sheetPath = args.value("sheet").value_or("");
    const bool replacePictures = args.flag("force");
    // Without --png there is still one entry per input, an empty one, so folders[i] is valid in
    // the loop and its emptiness means no pictures are kept.
    const std::vector<std::string> folders = pngFolder.empty() ? std::vector<std::string>(files.size())
                                                               : pictureFolders(pngFolder, files);

    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        FileSource source(file);
        // The list holds plain pointers to objects of this loop pass. They must all outlive the
        // analyze call below, so anything added here has to be declared at this level and not
        // inside an if.
        std::vector<AnalysisObserver*> observers;
        JsonLinesObserver jsonOut(stdout, file);
        TimelineObserver timeline;
        // With both --json and --sheet the two observers run side by side, and the timeline then
        // serves the sheet alone.
        if (json) observers.push_back(&jsonOut);
        // The sheet's captions come from the timeline.
        if (!json || !sheetPath.empty()) observers.push_back(&timeline);
        std::unique_ptr<SnapshotObserver> snapshots;
        std::unique_ptr<PictureFolder> pictures;
        if (!folders[i].empty()) pictures = std::make_unique<PictureFolder>(folders[i], replacePictures);
        // Pictures and sheet share one observer. For a sheet without --png the path is empty. This
        // condition also guarantees that `snapshots` is set wherever a sheet is written below.
        if (pictures || !sheetPath.empty()) {
            snapshots = std::make_unique<SnapshotObserver>(pictures ? pictures->writingPath() : "",
                                                           every.value_or(kDefaultEverySeconds), !sheetPath.empty(),
                                                           every.has_value());
            observers.push_back(snapshots.get());
        }
        ProgressBar progress(file == "-" ? "stdin" : nameOf(file));
        observers.push_back(&progress);

        AnalysisSummary summary = analyze(source, options, observers);
        // Pictures go to writingPath() during the analysis and are committed only once it has
        // returned, so an analysis that throws never reaches this step.
        if (pictures) pictures->commit();
        if (!sheetPath.empty())
            writeContactSheet(sheetPath, "Lumo Strobe Tuner: " + nameOf(file), snapshots->snapshots(),
                              timeline.timeline());
        if (!json) printTimeline(stdout, file, timeline.timeline(), summary);
        // Flushed per input, so the results of a finished file do not wait for the next one.
        flushTo(stdout);
    }
    // After the work, so only settings the tuner took are saved.
    savePresetOption(args, options.settings);
    return kExitOk;
}

}  // namespace lumo::host
