// Writes the bundle's description at build time from the facts it must agree
// with: the unit's parameter table, the tuning menu as the panel lists it, and
// the temperament rows as the panel reads them from its resource. Also writes
// those rows as a C++ table for the plug-in, so the two cannot drift apart.
//   lumo-lv2-description COMPONENT_BUNDLE BUNDLE_DIR ROWS_CPP
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureChunks.h"
#include "OutputRanges.h"
#include "core/DetectionWindow.h"
#include "PanelTemperaments.h"
#include "TunerParameters.h"
#include "ScaleParameters.h"
#include "TunerPorts.h"
#include "TunerSession.h"
#include "TunerSettings.h"
#include "core/Labels.h"
#include "core/PrecisePitch.h"
#include "core/ReadingGate.h"

namespace {

using namespace lumo::lv2;

// std::to_chars writes the shortest digits that read back as the same float, and it ignores the
// locale. Turtle takes a bare "440" for an integer, so a result with neither a point nor an
// exponent gains ".0": 440 becomes "440.0", while 0.5 stays "0.5". Values must be finite.
std::string number(float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    std::string s(text, end);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Escapes only the double quote and the backslash, so a"b comes out as "a\"b". Other bytes, UTF-8
// among them, pass through as they are. The text must be a single line, because a short Turtle
// string cannot hold a raw line break.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Searches the table linearly and returns a reference to the row inside it, not a copy. An id
// without a row throws, which main turns into exit status 1 instead of a port with no range.
const TunerParameterRow& parameter(AudioUnitParameterID id) {
    for (const TunerParameterRow& row : kTunerParameters)
        if (row.id == id) return row;
    throw std::runtime_error("no parameter " + std::to_string(id));
}

// Each line ends in " ;", so the caller can go on with more properties of the same port.
void controlRange(std::ostream& out, const TunerParameterRow& row) {
    out << "    lv2:default " << number(row.defaultValue) << " ;\n"
        << "    lv2:minimum " << number(row.minimum) << " ;\n"
        << "    lv2:maximum " << number(row.maximum) << " ;\n";
}

// Writes one lv2:scalePoint predicate with a comma-separated object list. For two points, the
// first gets the predicate and ends in " ,", and the second gets only an indent and ends in " ;".
// A single point is first and last at once, and an empty list writes nothing, so no predicate is
// left without an object.
void scalePoints(std::ostream& out, const std::vector<std::pair<int, std::string>>& points) {
    for (size_t i = 0; i < points.size(); ++i)
        out << (i == 0 ? "    lv2:scalePoint " : "        ") << "[ rdfs:label " << quoted(points[i].second)
            << " ; rdf:value " << points[i].first << " ]" << (i + 1 < points.size() ? " ,\n" : " ;\n");
}

// Leaves the port's bracket open after the range: the caller adds units, properties or scale
// points and must then write the "]" itself. The name and the range come from the unit's parameter
// row, so only the index and the symbol are chosen here.
void inputPort(std::ostream& out, uint32_t index, const char* symbol, AudioUnitParameterID id) {
    const TunerParameterRow& row = parameter(id);
    out << "  [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << index << " ;\n    lv2:symbol \""
        << symbol << "\" ;\n    lv2:name " << quoted(row.name) << " ;\n";
    controlRange(out, row);
}

// Unlike inputPort, this closes its own bracket, and it writes no separator, so the caller puts a
// comma between ports. `extra` goes in verbatim and must be whole property lines ending in a
// newline; a trailing ";" before the "]" is valid Turtle. `name` is not escaped, so it must hold
// no quote or backslash.
void outputPort(std::ostream& out, uint32_t index, const char* symbol, const char* name, const char* extra) {
    out << "  [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << index << " ;\n    lv2:symbol \""
        << symbol << "\" ;\n    lv2:name \"" << name << "\" ;\n" << extra << "  ]";
}

// What main learns from the panel and the rows before any port is written. `tunings` pairs each
// tuning port value with its menu title, in menu order.
struct Menus {
    std::vector<std::pair<int, std::string>> tunings;
    // Half a semitone, in cents. main replaces it with the measured bound before the ports are
    // written.
    float centsBound = 50.0f;
};

// The largest deviation any tuning, on any tonic, reads: tones at the edges
// of each note's band, over an octave (the deviation repeats in every octave
// and scales with no reference), rounded up to a whole cent.
float centsBound(int tunings, std::span<const lumo::core::TemperamentTable> rows) {
    double worst = 0.0;
    // `tunings` is the highest tuning number, not a count, hence the inclusive loop: 0 is tried
    // too, besides the tunings that have a row in `rows`.
    for (int tuning = 0; tuning <= tunings; ++tuning)
        for (int tonic = 0; tonic <= kTunerTonicHighest; ++tonic)
            for (int note = 0; note < 12; ++note)
                for (double edge : {-0.49999, 0.49999}) {
                    // The edges stop 0.00001 semitone short of the half-way point. Near 440 Hz
                    // that is about 0.00025 Hz, several times the spacing of floats there, so
                    // rounding to float cannot push the tone into the next note's band. For note 0
                    // and the upper edge, hz is about 452.89.
                    const float hz = float(440.0 * std::pow(2.0, (note + edge) / 12.0));
                    const lumo::core::TunerSettings settings{440.0f, tuning, tonic, 0};
                    const lumo::core::NoteReading r = lumo::core::computeNoteReading(hz, settings, rows);
                    // Readings that are not in range are left out. The deviation is in semitones,
                    // so times 100 gives cents, and its size counts whichever way it points.
                    if (r.inRange) worst = std::max(worst, std::fabs(double(r.deviationSemitones) * 100.0));
                }
    return float(std::ceil(worst));
}

// An output port's declared range, and its default 0.
std::string range(Port port, const Menus& menus) {
    // The measured cents bound goes into the lookup, so menus.centsBound must be final before a
    // port is described.
    const PortRange r = outputRange(port, menus.centsBound);
    return "    lv2:minimum " + number(r.minimum) + " ;\n    lv2:maximum " + number(r.maximum) +
           " ;\n    lv2:default 0.0 ;\n";
}

// The piano technician's lock and the locked string's reading.
void pianoPorts(std::ostream& out, const Menus& menus) {
    // Writes a complete port with its leading comma, so it can only follow a port that is already
    // closed. The minimum doubles as the default and as the value that carries `noneLabel`, so a
    // host starts with the lock off and the partial left to the fit.
    const auto input = [&out](Port port, const char* symbol, const char* name, const char* noneLabel,
                              const char* unit) {
        const PortRange r = pianoInputRange(port);
        out << " , [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << port << " ;\n    lv2:symbol \""
            << symbol << "\" ;\n    lv2:name " << quoted(name) << " ;\n    lv2:default " << number(r.minimum)
            << " ;\n    lv2:minimum " << number(r.minimum) << " ;\n    lv2:maximum " << number(r.maximum)
            << " ;\n    lv2:portProperty lv2:integer ;\n";
        // The single scale point names the minimum, written as an integer to suit the port's
        // lv2:integer property.
        scalePoints(out, {{int(r.minimum), noneLabel}});
        out << unit << "  ]";
    };
    input(kPortLock, "lock", "Lock Note (MIDI)", "Unlocked", "    units:unit units:midiNote\n");
    input(kPortPartial, "partial", "Partial", "Fundamental (fit)", "");
    const std::string hz = "    units:unit units:hz\n";
    const struct {
        Port port;
        const char* symbol;
        const char* name;
        std::string unit;
    } outputs[] = {
        {kPortLockedCents, "locked_cents", "Locked Cents", "    units:unit units:cent\n"},
        {kPortFundamental, "fundamental", "String Fundamental", hz},
        {kPortInharmonicity, "inharmonicity", "Inharmonicity (B)", ""},
        {kPortPartialFrequency, "partial_frequency", "Partial Frequency", hz},
        {kPortLockTarget, "lock_target", "Lock Target", hz},
    };
    // Each port is preceded by its comma and none is followed by one, so the caller decides what
    // comes after the last.
    for (const auto& o : outputs) {
        out << " ,\n";
        outputPort(out, o.port, o.symbol, o.name, (range(o.port, menus) + o.unit).c_str());
    }
}

// Builds one plug-in as a single Turtle statement whose last predicate, lv2:port, takes a
// comma-separated list of bracketed ports. Every port states its index explicitly, so the order of
// writing need not follow the index order, but exactly one comma must stand between two
// neighbours.
std::string pluginDescription(const char* uri, const char* name, uint32_t channels, const Menus& menus) {
    std::ostringstream out;
    // The version's low two bytes become the LV2 minor and micro versions: 0x00010203 gives minor
    // 2 and micro 3. Higher bytes are not written.
    out << "<" << uri << ">\n  a lv2:Plugin , lv2:AnalyserPlugin ;\n  doap:name \"" << name << "\" ;\n"
        << "  doap:license <https://opensource.org/licenses/MIT> ;\n"
        << "  lv2:minorVersion " << ((kTunerUnitVersion >> 8) & 0xFF) << " ;\n"
        << "  lv2:microVersion " << (kTunerUnitVersion & 0xFF) << " ;\n"
        << "  lv2:binary <" << kBinaryName << "> ;\n"
        << "  lv2:optionalFeature lv2:hardRTCapable , work:schedule , urid:map , log:log ;\n"
        << "  lv2:extensionData work:interface , state:interface ;\n"
        << "  patch:writable <" << kScaleFileUri << "> , <" << kScaleMapFileUri << "> ;\n"
        << "  lv2:port\n";

    // inputPort leaves the bracket open, so the unit and the "]" that closes it follow here,
    // together with the comma for the next port. The three inputs after it work the same way.
    inputPort(out, kPortReference, "reference", kTunerParam_ReferencePitch);
    out << "    units:unit units:hz\n  ] , ";
    inputPort(out, kPortTuning, "tuning", kTunerParam_Tuning);
    out << "    lv2:portProperty lv2:integer , lv2:enumeration ;\n";
    scalePoints(out, menus.tunings);
    out << "  ] , ";
    inputPort(out, kPortTonic, "tonic", kTunerParam_Tonic);
    out << "    lv2:portProperty lv2:integer , lv2:enumeration ;\n";
    std::vector<std::pair<int, std::string>> tonics;
    // The port's value is the index into the pitch name table, so reordering that table would
    // change what a stored tonic means.
    for (size_t i = 0; i < lumo::core::gPitchNameTable.size(); ++i)
        tonics.emplace_back(int(i), lumo::core::gPitchNameTable[i]);
    scalePoints(out, tonics);
    out << "  ] , ";
    inputPort(out, kPortTranspose, "transpose", kTunerParam_Transpose);
    out << "    lv2:portProperty lv2:integer ;\n    units:unit units:semitone12TET\n  ] ,\n";

    const std::string hz = "    units:unit units:hz\n", cents = "    units:unit units:cent\n";
    const std::string integer = "    lv2:portProperty lv2:integer ;\n";
    outputPort(out, kPortFrequency, "frequency", "Detected Frequency", (range(kPortFrequency, menus) + hz).c_str());
    out << " ,\n";
    outputPort(out, kPortNote, "note", "Note (MIDI)",
               (integer + range(kPortNote, menus) + "    units:unit units:midiNote\n").c_str());
    out << " ,\n";
    outputPort(out, kPortCents, "cents", "Cents", (range(kPortCents, menus) + cents).c_str());
    out << " ,\n";
    outputPort(out, kPortInTune, "in_tune", "In Tune",
               ("    lv2:portProperty lv2:toggled ;\n" + range(kPortInTune, menus)).c_str());
    out << " ,\n";
    outputPort(out, kPortLevel, "level", "Input Level", (integer + range(kPortLevel, menus)).c_str());
    out << " ,\n";
    outputPort(out, kPortPreciseFrequency, "precise_frequency", "Precise Frequency",
               (range(kPortPreciseFrequency, menus) + hz).c_str());
    out << " ,\n";
    outputPort(out, kPortPreciseCents, "precise_cents", "Precise Cents", (range(kPortPreciseCents, menus) + cents).c_str());
    // The panel's sensitivity: blocks whose peak is not above it are not read.
    out << " , [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << kPortSensitivity
        << " ;\n    lv2:symbol \"sensitivity\" ;\n    lv2:name \"Sensitivity\" ;\n"
        << "    lv2:default " << number(float(lumo::core::kMusicianSensitivityDbfs)) << " ;\n"
        << "    lv2:minimum " << number(float(lumo::core::kSensitivityLowestDbfs)) << " ;\n"
        << "    lv2:maximum " << number(float(lumo::core::kSensitivityHighestDbfs)) << " ;\n"
        << "    units:unit units:db\n  ] ,\n";
    outputPort(out, kPortDegree, "degree", "Scale Degree", (integer + range(kPortDegree, menus)).c_str());
    pianoPorts(out, menus);
    // The capture blocks for a UI, as CaptureChunks.h describes them.
    out << " , [\n    a lv2:InputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
        << "    atom:supports patch:Message ;\n"
        << "    lv2:designation lv2:control ;\n    lv2:portProperty lv2:connectionOptional ;\n"
        << "    lv2:index " << kPortControl << " ;\n    lv2:symbol \"control\" ;\n    lv2:name \"Control\"\n  ] , [\n"
        << "    a lv2:OutputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
        << "    atom:supports patch:Message ;\n"
        << "    lv2:designation lv2:control ;\n    lv2:portProperty lv2:connectionOptional ;\n"
        << "    rsz:minimumSize " << kNotifyMinimumBytes << " ;\n"
        << "    lv2:index " << kPortNotify << " ;\n    lv2:symbol \"notify\" ;\n    lv2:name \"Capture Blocks\"\n  ]";
    // Mono keeps the plain symbols "in" and "out"; stereo gets "in_1", "in_2", "out_1" and
    // "out_2". Hosts identify ports by symbol, so changing one breaks saved sessions. The labels
    // know only Left and Right, so `channels` must be 1 or 2.
    for (uint32_t c = 0; c < channels; ++c) {
        const std::string suffix = channels == 1 ? "" : "_" + std::to_string(c + 1);
        const std::string label = channels == 1 ? "" : c == 0 ? " Left" : " Right";
        out << " , [\n    a lv2:InputPort , lv2:AudioPort ;\n    lv2:index " << audioInputPort(c)
            << " ;\n    lv2:symbol \"in" << suffix << "\" ;\n    lv2:name \"Input" << label << "\"\n  ] , [\n"
            << "    a lv2:OutputPort , lv2:AudioPort ;\n    lv2:index " << audioOutputPort(c)
            << " ;\n    lv2:symbol \"out" << suffix << "\" ;\n    lv2:name \"Output" << label << "\"\n  ]";
    }
    // Ends the whole statement, so the last port must have been closed without a trailing comma.
    out << " .\n";
    return out.str();
}

// The scale's files, which hosts offer with a file chooser (ScaleParameters.h).
std::string fileParameters() {
    // Defines the two parameters that each plug-in lists under patch:writable. The atom:Path range
    // tells a host that the value is a file.
    std::ostringstream out;
    for (const auto& [uri, label] : {std::pair{kScaleFileUri, kScaleFileLabel}, {kScaleMapFileUri, kScaleMapFileLabel}})
        out << "<" << uri << ">\n  a lv2:Parameter ;\n  rdfs:label " << quoted(label)
            << " ;\n  rdfs:range atom:Path .\n\n";
    return out.str();
}

// Every prefix used in the generated files has to be declared here, except ui:, which uiManifest
// adds for itself. A prefixed name without its declaration makes the file unparsable.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// A host reads this file first and follows rdfs:seeAlso for the rest, so the name given there must
// match the description file main writes. Both plug-ins share one binary.
std::string manifest() {
    std::ostringstream out;
    out << kPrefixes;
    for (const char* uri : {kMonoUri, kStereoUri})
        out << "<" << uri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << kBinaryName
            << "> ;\n  rdfs:seeAlso <LumoStrobeTuner.ttl> .\n\n";
    return out.str();
}

// The UI's bundle: one X11 UI for both plug-ins, with the capture blocks on
// their notify port.
std::string uiManifest() {
    std::ostringstream out;
    out << kPrefixes << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n";
    for (const char* uri : {kMonoUri, kStereoUri}) out << "<" << uri << "> ui:ui <" << kUiUri << "> .\n";
    out << "\n<" << kUiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << kUiBinaryName
        << "> ;\n  lv2:requiredFeature ui:idleInterface ;\n"
           "  lv2:optionalFeature ui:parent , ui:resize , urid:map , log:log ;\n"
           "  lv2:extensionData ui:idleInterface ;\n  ui:portNotification ";
    // Empty before the first block and a comma from then on, so both plug-ins' notifications form
    // one object list under ui:portNotification.
    const char* separator = "";
    for (const char* uri : {kMonoUri, kStereoUri}) {
        out << separator << "[\n    ui:plugin <" << uri
            << "> ;\n    lv2:symbol \"notify\" ;\n    ui:notifyType atom:Object\n  ]";
        separator = " , ";
    }
    out << " .\n";
    return out.str();
}

// Hexadecimal notation is exact, so the compiled table holds the same bits as the value computed
// here; 0.5 becomes 0x1p-1f. The widening to double loses nothing, and the "f" makes the literal a
// float.
std::string hexFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%af", static_cast<double>(value));
    return text;
}

// Anything outside printable ASCII, and the quote and backslash, becomes a three-digit octal
// escape: the UTF-8 bytes of "é" come out as \303\251. An octal escape ends after three digits, so
// a digit that follows in the text is not drawn into it, as it would be with a hex escape. The
// unsigned char keeps bytes above 0x7F from turning negative.
std::string cString(const std::string& text) {
    std::string escaped = "\"";
    for (unsigned char c : text) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", c);
        escaped += (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') ? std::string(octal) : std::string(1, char(c));
    }
    return escaped + "\"";
}

std::string rowsSource(const lumo::core::TemperamentSet& set, const std::string& equalTitle, float bound) {
    std::ostringstream out;
    out << "// Generated by lumo-lv2-description from the Temperaments resource.\n"
           "#include \"TunerTemperaments.h\"\n\nnamespace lumo::lv2 {\nnamespace {\n\n";
    out << "const core::TemperamentTable kRows[] = {\n";
    for (const lumo::core::TemperamentTable& row : set.rows) {
        out << "    {";
        for (size_t i = 0; i < row.size(); ++i) out << (i ? ", " : "") << hexFloat(row[i]);
        out << "},\n";
    }
    // C++ has no zero-length arrays, so an empty set still gets one blank row. The generated span
    // takes its length from set.rows.size(), here 0, so callers never see the placeholder.
    if (set.rows.empty()) out << "    {},\n";
    out << "};\nconst char* const kTitles[] = {\n";
    for (const std::string& name : set.names) out << "    " << cString(name) << ",\n";
    // The same placeholder for the titles, whose span has its own length.
    if (set.names.empty()) out << "    \"\",\n";
    out << "};\n\n}  // namespace\n\n"
        << "std::span<const core::TemperamentTable> shippedTemperamentRows() { return {kRows, "
        << set.rows.size() << "}; }\n"
        << "std::span<const char* const> shippedTemperamentTitles() { return {kTitles, " << set.names.size()
        << "}; }\n"
        << "const char* shippedEqualTemperamentTitle() { return " << cString(equalTitle) << "; }\n"
        << "float shippedCentsBound() { return " << hexFloat(bound) << "; }\n\n"
        << "}  // namespace lumo::lv2\n";
    return out.str();
}

// One check after the flush covers a failed open, write or flush, since the stream keeps its error
// state. The old content is already gone if the open succeeded and a later step throws. Binary
// mode keeps the line ends as "\n" on every platform.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Exit status 2 means wrong usage, 1 a failure reported on stderr, and 0 that all four files were
// written. A build step can rely on a nonzero status to stop.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: lumo-lv2-description COMPONENT_BUNDLE BUNDLE_DIR ROWS_CPP UI_BUNDLE_DIR\n");
        return 2;
    }
    try {
        const std::string component = argv[1];
        lumo::host::SessionConfig config;
        config.bundlePath = component;
        lumo::host::TunerSession session(config);
        // Takes the tuning menu from a live session on the component, so the titles are those the
        // panel shows and not a second list kept here.
        const lumo::host::PanelReading reading = session.reader().read(0, true);

        // The rows as the panel reads them; their titles must be the menu's.
        const std::string resource =
            component + "/Contents/Resources/LumoStrobeTunerCocoaUI.bundle/Contents/Resources/Temperaments.txt";
        Ref<NSString> text = NSString::stringWithContentsOfURL(NSURL::fileURLWithPath(resource).get(),
                                                               NSUnicodeStringEncoding, nullptr);
        Ref<NSDictionary> dictionary = temperamentDictionaryFromText(text.get());
        // When the resource yields no dictionary, the built-in one supplies the rows, and the
        // comparison with the menu below still applies to it.
        if (!dictionary) dictionary = builtInTemperamentDictionary();
        const lumo::core::TemperamentSet set = temperamentSetFromDictionary(dictionary.get());

        Menus menus;
        for (size_t i = 0; i < reading.tuningMenu.size(); ++i) {
            const int tuning = lumo::host::tuningNamedByMenuItem(i);
            // A negative result means this menu entry stands for no tuning, so it gets no scale
            // point.
            if (tuning < 0) continue;
            // Stops at the first tuning above the parameter's maximum, which the port could not
            // select. This counts on the menu listing tunings in ascending order.
            if (tuning > kTunerTuningHighest) break;
            menus.tunings.emplace_back(tuning, reading.tuningMenu[i]);
            // Tuning 0 has no row, so tuning n belongs to names[n - 1]: tuning 3 needs at least
            // three names and must match names[2]. The size test comes first to keep the index in
            // bounds. A mismatch throws, since a menu title would otherwise select another
            // temperament's row.
            if (tuning > 0 && (size_t(tuning) > set.names.size() || set.names[size_t(tuning - 1)] != reading.tuningMenu[i]))
                throw std::runtime_error("the panel's tuning menu and its Temperaments resource disagree at " +
                                         reading.tuningMenu[i]);
        }
        // The code below calls back() and front(), which need at least one entry.
        if (menus.tunings.empty()) throw std::runtime_error("the panel lists no tuning");
        // The last entry is taken as the highest tuning, which again rests on the ascending menu.
        menus.centsBound = centsBound(menus.tunings.back().first, set.rows);

        const std::string bundle = argv[2];
        // The menu checks have passed by now, so a disagreement there leaves the output files
        // untouched. An exception from here on can leave some files new and others old.
        writeFile(bundle + "/manifest.ttl", manifest());
        std::string description = kPrefixes;
        // The prefixes and file parameters go in once, ahead of both plug-ins, which share this
        // one file.
        description += fileParameters() + pluginDescription(kMonoUri, kMonoName, 1, menus) + "\n";
        description += pluginDescription(kStereoUri, kStereoName, 2, menus);
        writeFile(bundle + "/LumoStrobeTuner.ttl", description);
        // The first menu entry's title is exported as the equal temperament's, and the same cents
        // bound that went into the ports goes into the plug-in's table.
        writeFile(argv[3], rowsSource(set, menus.tunings.front().second, menus.centsBound));
        writeFile(std::string(argv[4]) + "/manifest.ttl", uiManifest());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-lv2-description: %s\n", e.what());
        return 1;
    }
}
