// `lumo-tuner piano measure FILE...` and `lumo-tuner piano curve FILE`: a
// piano's strings measured into a piano file, and the stretch curve from it.
#include "Commands.h"

#include "Arguments.h"
#include "AudioOptions.h"
#include "HostError.h"
#include "NumberParsing.h"
#include "OutputFile.h"
#include "PianoCurve.h"
#include "PianoLiveMeasure.h"
#include "PianoMeasure.h"
#include "PianoSettings.h"
#include "ProgressBar.h"
#include "TunerSettings.h"
#include "TunerUnitProperties.h"

#include "core/NoteLock.h"

#include <sys/stat.h>

#include <cstdio>

namespace lumo::host {
namespace {

// Text that is no number is a usage error; a number outside the range is a HostError, in line with
// the help's exit codes, which count values out of range as failures and not as bad usage.
double referenceOption(const Arguments& args) {
    const auto v = args.value("reference");
    if (!v) return kTunerReferencePitchDefaultHz;
    const auto hz = parseReal(*v);
    if (!hz) throw usageError("--reference " + *v + ": not a frequency in Hz");
    // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
    if (!(*hz >= kTunerReferencePitchLowestHz && *hz <= kTunerReferencePitchHighestHz))
        throw HostError("--reference " + *v + ": out of range (" + referencePitchRangeText() + " Hz)");
    return *hz;
}

// True for whatever stat() can reach, directories included, and it follows symbolic links. Any
// failure counts as not there, also a folder on the way that may not be searched.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void writeOut(const std::optional<std::string>& path, const std::string& text) {
    if (path) writeOutputFile(*path, text);
    else std::fputs(text.c_str(), stdout);
}

// The piano file's text: `earlier` with the notes measured in place of theirs.
std::string pianoText(const std::vector<core::PianoNote>& earlier, const std::vector<MeasuredNote>& measured) {
    // The earlier notes go first and the measured ones second; the merge depends on which is
    // which, so the two must not be swapped.
    return core::formatPianoFile(mergePianoNotes(earlier, measured));
}

// Checks the whole command line before it opens a recording or an input, then splits: live
// measuring runs in measurePianoLive(), files are measured here one after another and written once
// at the end.
int runMeasure(const Args& all) {
    live::LiveOptions stream;
    // `stream` receives the port lists even without --live, which lets the checks below refuse
    // them by name instead of taking the ports for recordings.
    const Args raw = takePortLists(all, stream.connect, stream.connectOut);
    std::vector<OptionSpec> specs = {{"output", true}, {"note", true}, {"reference", true}, {"bundle", true},
                                     {"live", false}};
    specs.insert(specs.end(), kAudioOptions.begin(), kAudioOptions.end());
    Arguments args(raw, specs);
    const bool live = args.flag("live");
    if (!stream.connectOut.empty()) throw usageError("--connect-out is for live; piano measure only listens");
    // Options that only make sense for an input are refused with files, and files are refused with
    // --live, so nothing the user typed is silently ignored.
    if (!live) {
        for (const char* option : {"audio", "device", "channels", "seconds"})
            if (args.value(option)) throw usageError(std::string("--") + option + " is for piano measure --live");
        if (!stream.connect.empty()) throw usageError("--connect is for piano measure --live");
        if (args.operands().empty()) throw usageError("piano measure needs a FILE, or --live (try piano --help)");
    } else if (!args.operands().empty()) {
        throw usageError("piano measure --live takes no FILE; \"" + args.operands()[0] + "\" is not an option");
    }
    PianoMeasureOptions options;
    options.referenceHz = referenceOption(args);
    if (const auto note = args.value("note")) {
        // Without --note, options.note keeps its initial state; a name that cannot be read leaves
        // it empty, which is the error below.
        options.note = core::parseNoteName(*note);
        if (!options.note) throw usageError("--note " + *note + ": not a note from A0 to C8 (A0, C#4, Bb3, ...)");
    }
    const auto output = args.value("output");
    // A piano file under the output's name is added to, note by note.
    std::vector<core::PianoNote> earlier;
    // Three cases: an existing file is read so that its notes are kept, a new name is only
    // checked, and without --output `earlier` stays empty. All of this comes before the measuring,
    // so a bad path costs no work.
    if (output && fileExists(*output)) {
        std::string error;
        earlier = core::parsePianoFile(readPianoFileText(*output, "--output"), error);
    } else if (output) {
        checkOutputPath(*output);
    }
    // The live path gets the output and the earlier notes itself because it writes during the run,
    // after each note, where the files below are written once.
    if (live) return measurePianoLive(args, stream, options, output, earlier);
    std::vector<MeasuredNote> measured;
    for (const std::string& file : args.operands()) {
        ProgressBar bar(file);
        const std::vector<MeasuredNote> notes =
            measurePianoNotes(file, options, [&](uint64_t done, int64_t total) { bar.progress(done, total); });
        // Takes the bar off the terminal before the note lines go to stderr, or they would run
        // into it.
        bar.clear();
        // One recording without a note stops the whole command. With three files and nothing found
        // in the second, the first one's notes have been reported on stderr, but no piano file is
        // written and an existing one stays as it was.
        if (notes.empty()) throw HostError(file + ": no held piano note found");
        for (const MeasuredNote& n : notes) std::fprintf(stderr, "%s: %s\n", file.c_str(), measuredNoteLine(n).c_str());
        measured.insert(measured.end(), notes.begin(), notes.end());
    }
    writeOut(output, pianoText(earlier, measured));
    return kExitOk;
}

// The reference enters only the table, where it sets the targets' frequencies; the curve and the
// plot are in cents and do not depend on it. The plot is written first, so if that fails no table
// comes out.
int runCurve(const Args& raw) {
    Arguments args(raw, {{"png", true}, {"output", true}, {"reference", true}, {"bundle", true}});
    if (args.operands().size() != 1) throw usageError("piano curve needs one piano FILE (try piano --help)");
    const double reference = referenceOption(args);
    const std::string& file = args.operands()[0];
    std::string error;
    const std::vector<core::PianoNote> notes = core::parsePianoFile(readPianoFileText(file, "piano curve"), error);
    const StretchCurve curve = core::stretchCurve(notes);
    if (const auto png = args.value("png"))
        writeStretchPlot(*png, curve, "Stretch of " + file + " (" + std::to_string(notes.size()) + " notes measured)");
    writeOut(args.value("output"), stretchTable(curve, reference));
    return kExitOk;
}

}  // namespace

// The word measure or curve has to come first: an option before it is refused. The empty test must
// precede args[0]. An empty word passes the dash test, since its character 0 is the terminator,
// and ends in the last error.
int runPiano(const Args& args) {
    if (args.empty() || args[0][0] == '-') throw usageError("piano needs measure or curve (try piano --help)");
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "measure") return runMeasure(rest);
    if (args[0] == "curve") return runCurve(rest);
    throw usageError("piano " + args[0] + ": measure or curve (try piano --help)");
}

// A literal throughout: its 440 stands for kTunerReferencePitchDefaultHz, which referenceOption()
// returns when no --reference is given, and has to follow it by hand.
const char* pianoHelp() {
    return R"(usage: lumo-tuner piano measure [OPTIONS] FILE...
       lumo-tuner piano measure --live [OPTIONS]
       lumo-tuner piano curve [OPTIONS] PIANOFILE

measure: reads recordings of single piano notes, struck one at a time and held
for at least half a second each, and writes a piano file: one line per note
with its f0 (Hz), its inharmonicity B (f_n = n f0 sqrt(1 + B n^2)) and the
partials used (docs/piano.md). Each note measured is reported on stderr.
  --output FILE     write the piano file here (default: standard output); a
                    piano file already there keeps its other notes, and a
                    note measured again replaces its line
  --note NOTE       every note in the recordings is NOTE (A0 to C8), however
                    it reads
  --reference HZ    the A4 that names the notes (default 440)

measure --live: listens to a JACK or ALSA input instead. Play the notes one
at a time and hold each for a second: each is measured as soon as it is
heard, reported on stderr and, with --output, added to the file at once
(written whole each time); a string played again keeps its latest
measurement, as after tuning it. Ctrl+C (SIGINT), SIGTERM or SIGHUP end it, a
note held then measured first, with exit code 130, 143 or 129 as for live;
--seconds ends it with 0. --output, --note and --reference as above, and:
  --live            measure from live input, not from files
  --audio jack|alsa JACK (default when a JACK server is running) or ALSA
  --channels 1|2    input channels, mixed to mono (default 1)
  --connect PORT... JACK: connect these ports to in_1, in_2, ... in turn
  --device NAME     ALSA: the capture device (default "default")
  --seconds S       stop after S seconds (default: until a signal)

curve: the stretch curve of a piano file: each key's target, in cents from
equal temperament (A4 = 0), so that the octaves beat as a technician tunes
them (6:3 in the bass, 4:2 in the middle, 2:1 in the treble, blended between;
B from the measured notes, a typical piano's elsewhere); a table of every key.
  --png FILE        also a plot of cents against key number (PNG)
  --output FILE     the table here (default: standard output)
  --reference HZ    A4 for the targets' frequencies (default 440)

Examples:
  lumo-tuner piano measure --output grand.txt a0.wav a1.wav a2.wav
  lumo-tuner piano measure --live --connect system:capture_1 --output grand.txt
  lumo-tuner piano curve --png grand.png grand.txt
  lumo-tuner analyze --stretch grand.txt --lock A0 a0-again.wav
)";
}

}  // namespace lumo::host
