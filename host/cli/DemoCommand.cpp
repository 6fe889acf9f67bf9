// `lumo-tuner demo`: a guitar tuned in code, analysed with pictures.
#include "Commands.h"

#include "Analysis.h"
#include "AudioFile.h"
#include "CommonOptions.h"
#include "ContactSheet.h"
#include "GuitarDemo.h"
#include "HostError.h"
#include "Interruption.h"
#include "PictureFolder.h"
#include "ProgressBar.h"
#include "Snapshots.h"
#include "TextOutput.h"
#include "TimelineReport.h"

#include <sndfile.h>

#include <cstdio>

namespace lumo::host {
namespace {

// One rate serves the synthesis, the WAV file and the analysis source; if one of the three used
// another, the file and the pictures would no longer show the same pitches.
constexpr double kDemoSampleRate = 44100;
constexpr const char* kDemoFolder = "lumo-demo";

// The start times come from the same list as the strings and are matched to them by index. A
// string with startCents -8 and endCents 0 prints "-8 cents, then tuned up", or "then plucked
// again in tune" when repluck is set.
void printPlayed(const std::vector<PluckedString>& strings) {
    printTo(stdout, "Playing the open strings of a guitar, one after another:\n");
    std::vector<double> starts = stringStartTimes(strings);
    for (size_t i = 0; i < strings.size(); ++i) {
        const PluckedString& s = strings[i];
        printTo(stdout, "  %6.2f s  %-3s", starts[i], s.name.c_str());
        if (s.startCents == s.endCents)
            printTo(stdout, " in tune\n");
        else
            printTo(stdout, " %+.0f cents, then %s\n", s.startCents,
                        s.repluck ? "plucked again in tune" : (s.endCents > s.startCents ? "tuned up" : "tuned down"));
    }
    printTo(stdout, "\n");
}

}  // namespace

// The played list is printed before the analysis, the timeline after it. An error thrown on the
// way skips the rest, so the sheet and the closing lines appear only after a finished analysis.
int runDemo(const Args& raw) {
    // Outputs are written whole or not at all, also when the user stops the work.
    installInterruptionHandlers();
    Arguments args(raw, {{"bundle", true}});
    if (!args.operands().empty()) throw usageError("demo takes no FILE (try demo --help)");

    std::vector<PluckedString> strings = guitarTuningSequence();
    std::vector<float> mono = synthesizeStrings(strings, kDemoSampleRate);
    printPlayed(strings);
    flushTo(stdout);  // an output that takes nothing fails here, before the work

    makeFolder(kDemoFolder);
    const std::string wavPath = std::string(kDemoFolder) + "/guitar.wav";
    // The braces copy the samples. This has to come before the source below, which moves them out
    // of `mono`.
    writeAudioFile(wavPath, {mono}, kDemoSampleRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    MemorySource source({std::move(mono)}, kDemoSampleRate);
    AnalysisOptions options;
    options.bundlePath = bundleOption(args);
    TimelineObserver timeline;
    // The demo's own folder: the pictures of its earlier runs are replaced.
    PictureFolder pictures(kDemoFolder, true);
    // Pictures go to the writing path, not straight into the folder, until commit() below. If
    // analyze() throws, commit() is not reached.
    SnapshotObserver snapshots(pictures.writingPath(), kDefaultEverySeconds, true);
    ProgressBar progress("demo");
    AnalysisSummary summary = analyze(source, options, {&timeline, &snapshots, &progress});
    pictures.commit();

    const std::string sheetPath = std::string(kDemoFolder) + "/sheet.png";
    // Needs both observers filled by analyze(): the snapshots give the pictures, the timeline the
    // readings beside them.
    writeContactSheet(sheetPath, "Lumo Strobe Tuner: a guitar, string by string", snapshots.snapshots(),
                      timeline.timeline());
    printTimeline(stdout, "What the tuner showed", timeline.timeline(), summary);
    printTo(stdout, "\nPictures: %zu snapshots of the panel in %s/ (panel-<time>s.png)\n", snapshots.filesWritten(),
                kDemoFolder);
    printTo(stdout, "Overview: %s\n", sheetPath.c_str());
    printTo(stdout, "The example itself: %s (try: lumo-tuner analyze --json %s)\n", wavPath.c_str(), wavPath.c_str());
    return kExitOk;
}

}  // namespace lumo::host
