#pragma once
// The piano technician's options (--lock, --partial, --stretch), checked
// where they arrive and sent to the panel.
// [main thread]
#include <optional>
#include <string>

namespace lumo::host {

class TunerSession;

struct PianoOptions {
    std::optional<std::string> lock;     // a note name in the player's naming, "A0" to "C8"
    std::optional<std::string> partial;  // 1 to 16, with lock
    std::optional<std::string> stretch;  // a piano file
};

struct ResolvedPiano {
    std::optional<std::string> lock, partial;
    std::optional<std::string> stretchText;  // the piano file, read and checked
};

// Throws a usage error for a bad note or partial, or a partial without a lock;
// HostError (exit 1) for a piano file that does not read, naming it and the line.
ResolvedPiano resolvePiano(const PianoOptions& options);
void applyPiano(TunerSession& session, const ResolvedPiano& piano);

// The piano file at `path`, whole; throws HostError naming it.
std::string readPianoFileText(const std::string& path, const char* option);

}  // namespace lumo::host
