/*
 * Checks the piano options as text before they reach the panel. resolvePiano turns the raw options
 * into a ResolvedPiano or throws, and applyPiano then sends the values that are set to the panel
 * view as actions. Nothing is sent while checking, so a bad option leaves the panel untouched.
 */
#include "PianoSettings.h"

#include "HostError.h"
#include "NumberParsing.h"
#include "PanelHost.h"
#include "TunerSession.h"

#include "core/NoteLock.h"
#include "core/PianoReadout.h"
#include "core/StretchCurve.h"

#include <fstream>
#include <sstream>

namespace lumo::host {

std::string readPianoFileText(const std::string& path, const char* option) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Copying an empty file sets the fail state on `text`, not on `in`, so an empty file still
    // goes to the parser.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) throw HostError(std::string(option) + " " + path + ": cannot read the file");
    std::string error;
    // Only the error matters here: the parsed result is dropped and the caller gets the raw text.
    core::parsePianoFile(text.str(), error);
    if (!error.empty()) throw HostError(std::string(option) + " " + path + ": " + error);
    return text.str();
}

ResolvedPiano resolvePiano(const PianoOptions& options) {
    ResolvedPiano out;
    if (options.lock) {
        if (!core::parseNoteName(*options.lock))
            throw usageError("--lock " + *options.lock + ": not a note from A0 to C8 (A0, C#4, Bb3, ...)");
        out.lock = *options.lock;
    }
    if (options.partial) {
        const std::optional<int64_t> n = parseInteger(*options.partial);
        if (!n || *n < 1 || *n > core::kHighestLockedPartial)
            throw usageError("--partial " + *options.partial + ": a partial number from 1 to " +
                             std::to_string(core::kHighestLockedPartial));
        if (!options.lock) throw usageError("--partial needs --lock NOTE");
        // Rewritten from the parsed number, so the panel gets plain digits.
        out.partial = std::to_string(*n);
    }
    if (options.stretch) out.stretchText = readPianoFileText(*options.stretch, "--stretch");
    return out;
}

void applyPiano(TunerSession& session, const ResolvedPiano& piano) {
    const std::pair<const char*, const std::optional<std::string>*> actions[] = {
        {"setStretch:", &piano.stretchText}, {"setLock:", &piano.lock}, {"setPartial:", &piano.partial}};
    // Unset values are skipped. When one action is refused, those sent before it stay in effect.
    for (const auto& [action, value] : actions)
        if (*value && !ClassRegistry::sendAction(action, session.panel().panelView(), make<NSString>(**value).get()))
            throw HostError(std::string("the panel has no ") + action + " (no piano readings)");
}

}  // namespace lumo::host
