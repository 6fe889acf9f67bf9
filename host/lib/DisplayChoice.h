#pragma once
// The panel's display, as the user chooses it on the command line: the seed's
// (analyze's default) or the musician's (live's), the strobe's pace and the
// sensitivity; checked where they arrive and sent to the panel as actions.
// [main thread]
#include <optional>
#include <string>

namespace lumo::host {

class TunerSession;

struct DisplayChoice {
    std::optional<std::string> display;      // "seed" or "musician"
    std::optional<std::string> strobe;       // "display" or "blocks"
    std::optional<std::string> sensitivity;  // dBFS of peak
};

struct ResolvedDisplay {
    std::optional<std::string> display, strobe;
    std::optional<double> sensitivityDbfs;
};

// Usage errors (exit 2) for unknown names and numbers that are not; HostError
// (exit 1) for a sensitivity out of range.
ResolvedDisplay resolveDisplay(const DisplayChoice& choice);
// Before applySettings: a --detector given there overrides the display's.
void applyDisplay(TunerSession& session, const ResolvedDisplay& display);

// "-80 to -20", for help and error texts.
std::string sensitivityRangeText();

}  // namespace lumo::host
