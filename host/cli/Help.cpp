/*
 * Supplies the command line's help texts, each returned as a C string that stays valid after the
 * call. The short ones are plain literals; those of analyze and live are joined on the first call
 * from literals, constants and range texts, so the limits quoted that way follow the values the
 * program is built with. A small word wrapper fits the instrument names into the option column of
 * the analyze text. Numbers typed inside a literal have no such link and must be changed by hand
 * together with the code that enforces them.
 */
#include "Commands.h"
#include "AudioFile.h"
#include "Formatted.h"
#include "Snapshots.h"
#include "TunerSettings.h"
#include "DisplayChoice.h"
#include "TunerUnitProperties.h"
#include "core/NeedleGeometry.h"
#include "core/ReadingGate.h"

#include <string>

namespace lumo::host {
namespace {

// Words of `text` in lines of at most `width` columns, each indented.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
    // `line` begins as the bare indent and is never shorter than it, so line.size() > indent means
    // that the line already holds a word. `width` counts from column 0, indent included: with
    // indent 20 and width 78, 58 columns are left for words. For example, "aa bb cc" with indent 2
    // and width 7 gives "  aa bb" and then "  cc".
    std::string out, line(indent, ' ');
    size_t start = 0;
    // Takes one word a turn. Empty text skips the loop, and the result is the indent alone.
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        // The last word has no space after it; it ends where the text does. Without this, npos + 1
        // below would wrap to 0 and the loop would start over.
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Steps over the one space found. After the last word this is text.size() + 1, which ends
        // the loop before substr() could be called with a start past the end. Two spaces in a row
        // give an empty word, which adds only a space to a line that has words.
        start = end + 1;
        // The 1 is the space that would go before the word. In the example above, "bb" makes 4 + 1
        // + 2 = 7, which still fits, and "cc" makes 7 + 1 + 2 = 10, which does not. The first test
        // keeps a word wider than the whole line from pushing out an empty line: it stands alone
        // on its line and runs past the width, since words are not split.
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            // Back to the bare indent, so the tests on line.size() see an empty line again and the
            // word that did not fit becomes the first of the new one.
            line.assign(indent, ' ');
        }
        // A space goes between words only, so the first word stands exactly at the indent and no
        // line ends in a space added for a word that moved on.
        if (line.size() > indent) line += ' ';
        line += word;
    }
    // The last line is still in `line` and has not been added to `out`. It gets no newline: the
    // literal that follows the call in analyzeHelp() begins with one, and a second here would
    // leave a blank line in the middle of the option's text.
    return out + line;
}

}  // namespace

// One raw literal with nothing filled in, so its command list, bundle paths and exit codes are
// plain text to be kept in step by hand when a command is added or a code changes. In a raw
// literal, line breaks and leading spaces are printed as they stand, and the first closing
// parenthesis followed directly by a double quote ends the text.
const char* mainHelp() {
    return R"(usage: lumo-tuner COMMAND [OPTIONS]

Lumo Strobe Tuner on the command line: renders audio through the tuner's
Audio Unit and shows what its panel showed while the audio played.

Commands:
  analyze FILE...   read recordings and print the notes the tuner showed
  demo              tune a synthesized guitar; pictures go to ./lumo-demo/
  live              tune from a microphone or an audio interface (JACK or ALSA)
  piano             measure a piano's strings (piano measure) and show the
                    stretch curve they give (piano curve)
  temperaments      list the temperaments the panel offers
  help [COMMAND]    this text, or a command's

Options of every command (before or after its name):
  --bundle PATH     the component bundle (default: the one installed with this
                    program, ../lib/lumo-tuner/LumoStrobeTunerAU.component, or
                    in the build tree ../LumoStrobeTunerAU.component)
  --help            the command's help
  --version         the program's version

Exit codes: 0 done, 1 failure (files, formats, values out of range, missing
bundle), 2 bad usage. Run `lumo-tuner COMMAND --help` for a command's options.
)";
}

// Some numbers here come from the code: the picture interval, the reference pitch, the highest
// tonic, the in-tune band and both sensitivities. Others are typed into the literal, among them
// the 512 and 65536 of --block, the 50 cents of --offsets and the 16 partials. Of these, 65536
// repeats kMaximumBlockFrames in CommonOptions.h, so a change there needs one here too.
const char* analyzeHelp() {
    // Joined once, on the first call; the language makes that initialization happen once even if
    // threads race for it. The pieces are added from left to right and each + needs a std::string
    // on one side, so two literals cannot be joined by + directly. Where a piece opens with a
    // closing parenthesis, that character is text: it closes the "(default ..." begun before the
    // inserted value. Inserted texts stand in the option column, so a longer one moves the end of
    // its line; only the instrument names are wrapped.
    static const std::string text = std::string(R"(usage: lumo-tuner analyze [OPTIONS] FILE...

Renders each FILE (WAV, FLAC, AIFF, Ogg, ...; 1 to 64 channels at 13.75 Hz
to 1.536 MHz; - reads standard input, where WAV, AIFF, AU, CAF and Ogg can
come through a pipe) through the tuner unit in slices, runs the panel as it
would run live (on a clock that follows the audio), and reports what the
panel showed.

Output:
  (default)         a timeline of readings, each a run of blocks that name
                    one note (silence or a block without pitch ends it):
                    start and end time, note and octave, the cents of the
                    median frequency (one decimal), the spread (half the
                    range of the blocks, in cents), the median measured
                    frequency and the ideal frequency; then a summary
  --json            one JSON object per line instead: a "panel" line with the
                    panel's state before the audio, a "block" line for each
                    capture block the panel processed, and a "summary" line
  --png DIR         save pictures of the panel: at each change of the note,
                    every --every seconds and at the end (names carry the time;
                    with several files, one folder per file inside DIR); a
                    folder that holds files already is refused
  --force           with --png: replace the pictures of an earlier run
  --every S         seconds of audio between pictures, with --png or --sheet
                    (default )" + formatted("%g", kDefaultEverySeconds) + R"(; 0: only at note changes and at the end; else
                    at least one capture block and at most the audio's length)
  --sheet FILE      one overview image of all pictures with their times and
                    the reading each falls in, or silence (PNG)
  --output FILE     the audio that came out of the unit; the type follows the
                    name's extension (none: the input's type):
                    )" + outputExtensionsText() + R"(

Settings, written to the unit before the audio as a host's automation would:
  --reference HZ    the reference pitch of A, )") + referencePitchRangeText() + " (default " +
                                  formatted("%g", kTunerReferencePitchDefaultHz) + R"()
  --tuning NAME|N   a temperament by its title (any case) or its number
                    (0 is equal temperament; see `lumo-tuner temperaments`)
  --tonic NAME|N    the tonic of the temperament: C, C#, Db, ... B, or 0 to )" +
                                  std::to_string(kTunerTonicHighest) + R"(
  --transpose N     semitones, )" + transposeRangeText() + R"(, for transposing instruments
  --scl FILE        a Scala scale (.scl) in place of the tuning: the note is
                    the scale's nearest degree; a 12-degree scale keeps the
                    note names, others read "7 of 31, octave 4"; --json adds
                    "degree", "degrees" and "scale"
  --kbm FILE        with --scl: a Scala keyboard map (.kbm), which gives the
                    reference key and frequency. Without one the scale's 1/1
                    is on key 60 (middle C) and A4, key 69, sounds at the
                    reference pitch
  --instrument NAME the reading names the nearest open string of a preset:
)" + wrapped(instrumentNamesText(), 20, 78) + R"(
                    --json adds "string" ("E2") and "string_number" (1 for
                    the last string listed, the highest on most instruments)
  --strings NOTES   the open strings, lowest first: "E2 A2 D3 G3 B3 E4", or
                    without octaves, "D A D G B E": the first nearest the
                    instrument's first string (E2), each next one above the
                    one before
  --offsets LIST    sweeteners: cents added to the targets of a pitch class or
                    one note, "E:-2 B:+1.5 E2:-3" (at most 50 either way)
  --in-tune CENTS   the in-tune light's band either side of the target
                    (default )" + formatted("%g", double(core::kInTuneBandCents)) + R"(, 0 to 50)
  --preset FILE     settings from a preset file (plain text: one "name = value"
                    a line under these options' names, e.g. "reference = 415",
                    "tuning = Vallotti", "offsets = E:-2"; "#" comments; scl and
                    kbm paths relative to the file); options given win
  --save-preset FILE
                    save the settings given (options and --preset) as a
                    preset file, at the end
  --detector classic|precise
                    the frequency the panel accepts: its own peak scan
                    (default) or the precise detector (docs/precise-pitch.md);
                    --json shows the precise one either way, as precise_hz,
                    precise_cents and precise_note
  --display seed|musician
                    the panel's display: the seed's (default), or the
                    musician's, as live shows it (precise, tenths of a cent,
                    no note before the first or after a silence, the strobe
                    at 60 frames a second; with --json, block lines carry
                    "strobe")
  --strobe display|blocks
                    with the musician's display: the strobe's pace
  --sensitivity DBFS
                    the quietest peak that is read, )" + sensitivityRangeText() + R"( dBFS (default
                    )" + formatted("%g", core::kSeedSensitivityDbfs) + R"(, the panel's own gate; the musician's display: )" +
                                  formatted("%g", core::kMusicianSensitivityDbfs) + R"()
  --state FILE      restore the unit's saved state (a property list) first
  --save-state FILE save the unit's state at the end

Piano (docs/piano.md):
  --lock NOTE       read every block as NOTE (A0 to C8, as the player names
                    it: C#4, Bb3), whatever note it is nearest to, up to 600
                    cents away; the string is measured from the last second:
                    --json adds lock, lock_target_hz, fundamental_hz (f0 from
                    its partials) and inharmonicity (B; null when not measured)
  --partial N       with --lock: the reading is partial N (1 to 16) of the
                    string against N x the target; --json adds partial,
                    partial_hz and partial_cents
  --stretch FILE    targets from a piano file's stretch curve (`lumo-tuner
                    piano measure` writes one, `piano curve` shows it)

Rendering:
  --block N         frames per slice (default 512, 1 to 65536)
  --bundle PATH     the component bundle to load

Every file is written whole or not at all, in place of a regular file only
(a symbolic link's target is replaced; /dev/stdout is written directly); no
output may name an input or another output. Ctrl-C, SIGTERM or SIGHUP stop
the work with exit code 130, 143 or 129 and leave every file as it was.
Examples:
  lumo-tuner analyze guitar.wav
  lumo-tuner analyze --json --transpose -2 clarinet.flac > clarinet.jsonl
  lumo-tuner analyze --png shots --sheet sheet.png --every 0.5 take1.wav
)";
    // The pointer leads into the static string, which is why that string must stay static: with a
    // local one the caller would hold a pointer to freed memory. Later calls return the same
    // pointer.
    return text.c_str();
}

// The strings, the folder and the file names repeat what the demo command does. kDemoFolder and
// the names of the sheet and the WAV file are set in DemoCommand.cpp, so a rename there has to be
// carried over here.
const char* demoHelp() {
    return R"(usage: lumo-tuner demo [--bundle PATH]

Synthesizes the six open strings of a guitar (E2 A2 D3 G3 B3 E4) plucked one
after another, A2, G3 and B3 a few cents off and then retuned, and analyses
them: prints the timeline and writes into ./lumo-demo/ the pictures of the
panel, an overview sheet (sheet.png) and the example itself (guitar.wav).
)";
}

// Quotes the musician's sensitivity as the default, where analyzeHelp() gives both, because
// runLive() asks for the musician's display when no other is named. The 1 to 8 of --scale is typed
// text, while runLive() checks against ScreenWindowOptions::kMaxScale; the two have to be changed
// together.
const char* liveHelp() {
    // Built once and kept, as in analyzeHelp(). Only the sensitivity's range and default are
    // inserted; the rest is two literals, and the second opens with the parenthesis that closes
    // "(default".
    static const std::string text = std::string(R"(usage: lumo-tuner live [OPTIONS]

Tunes live: audio from a JACK server or an ALSA device runs through the tuner
unit as it arrives and the panel shows what it hears, until --seconds have
passed, the window closes or a signal stops it: Ctrl+C (SIGINT), SIGTERM or
SIGHUP end the run as its end does (the summary line, --save-state), with
exit code 130, 143 or 129, as for analyze; a second one stops at once. A
--save-state that cannot be written is refused before the audio starts.

Audio:
  --audio jack|alsa JACK (default when a JACK server is running, PipeWire's
                    included) or ALSA capture
  --channels 1|2    input channels (default 1)
  --connect PORT... JACK: connect these ports to in_1, in_2, ... in turn
                    (e.g. --connect system:capture_1)
  --monitor         JACK: output ports out_1 (out_2) with the audio the unit
                    passes through
  --connect-out PORT...
                    JACK: the monitor outputs (made by this) connected to these
                    ports, out_1, out_2, ... in turn (e.g. system:playback_1)
  --device NAME     ALSA: the capture device (default "default"), taken at its
                    own sample rate
  --reconnect       when the server or device goes away, wait for it and go
                    on, on the same backend with the same --connect (default:
                    one line on stderr, exit code 1)

Window: the panel in a window titled "Lumo Strobe Tuner" on the X display
(XWayland on Wayland): the pop-ups open their menus (keys: Up, Down, Return,
Escape), the reference field takes typing (Return commits, Escape reverts),
the stepper's arrows repeat while held; the right button opens a menu of
presets (the instruments, then the files of $XDG_DATA_HOME/lumo-tuner/presets/
or ~/.local/share/lumo-tuner/presets/); the close button or Ctrl+Q quits.
  --scale N         N pixels per point, 1 to 8, for high-density screens
  --no-window       no window (for scripts, or without a display); on a
                    terminal, without --json, one line redrawn in place shows
                    the note, the cents, a text needle and the frequency

Display: the musician's panel, which reads the precise detector to a tenth of
a cent, shows no note (dashes, no needle, lights off) until the first one and
after a few seconds of silence, and moves its strobe at the display's pace
(60 frames a second), as fast as the tone is off in hertz.
  --strobe display|blocks
                    the strobe at the display's pace (default), or stepped
                    once per capture block as analyze's pictures show it
  --sensitivity DBFS
                    the quietest peak that is read, )") + sensitivityRangeText() + " dBFS (default " +
                                  formatted("%g", core::kMusicianSensitivityDbfs) + R"()
  --display musician|seed
                    the musician's display (default here) or the seed's, as
                    analyze shows it
  --detector classic|precise
                    precise (default here) or classic: the panel's own peak
                    scan, in whole cents, as analyze shows it

Output:
  --json            one JSON object per line, flushed as it happens: a "panel"
                    line (with "audio", "sample_rate", "channels", "frames"), a
                    "block" line per capture block the panel processed, as
                    `analyze --json` prints them with "t" in seconds since
                    the start, "xruns" (periods the audio server lost) and
                    "strobe" (the pattern's periods moved, its speed in Hz,
                    its time and the frames drawn), and a "summary" line at
                    the end
  --seconds S       stop after S seconds

Settings, as for analyze: --reference HZ, --tuning NAME|N, --tonic NAME|N,
--transpose N, --scl FILE and --kbm FILE (a Scala scale and keyboard map;
without a map the 1/1 is on key 60 and A4, key 69, at the reference pitch),
--instrument NAME or --strings NOTES (the nearest open string), --offsets LIST,
--in-tune CENTS, --preset FILE, --save-preset FILE,
--state FILE (restored first), --save-state FILE (at the end); piano:
--lock NOTE, --partial N, --stretch FILE. In the window, L locks the note
shown (and unlocks), [ and ] move the lock a semitone, 0 to 9 read that
partial of the locked note (0: none).

Examples:
  lumo-tuner live --audio alsa                        # the desktop's microphone
  lumo-tuner live --connect system:capture_1 --reference 442 --scale 2
  lumo-tuner live --no-window --json --seconds 10 > readings.jsonl
)";
    return text.c_str();
}

// Fixed text without inserted values, so it needs no static string: a literal lives as long as the
// program.
const char* temperamentsHelp() {
    return R"(usage: lumo-tuner temperaments [--bundle PATH]

Lists the temperaments the panel loads: their numbers (as --tuning takes them),
their titles and, as the panel's tool tips give them, how many cents each note
from C to B lies from equal temperament, the two agreeing on A (the temperament
built on C).
)";
}

}  // namespace lumo::host
