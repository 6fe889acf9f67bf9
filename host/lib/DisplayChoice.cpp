/*
 * Turns the display options from text into checked values and then into panel actions.
 * resolveDisplay needs no session, so a bad option can be refused before one exists; applyDisplay
 * passes what was accepted to the panel view through send, which throws when the action is not
 * taken. An option that was not given stays empty through both steps, and nothing is sent for it.
 */
#include "DisplayChoice.h"

#include "Formatted.h"
#include "HostError.h"
#include "NumberParsing.h"
#include "TunerSession.h"
#include "appkit/ClassRegistry.h"
#include "core/ReadingGate.h"

#include <cmath>

namespace lumo::host {
namespace {

void send(TunerSession& session, const char* selector, NSObject* value) {
    if (!ClassRegistry::sendAction(selector, session.panel().panelView(), value))
        throw HostError(std::string("the panel has no ") + selector + " (an older panel bundle?)");
}

}  // namespace

std::string sensitivityRangeText() {
    // %g drops trailing zeros, so a bound of -80 reads "-80" and not "-80.000000".
    return formatted("%g", core::kSensitivityLowestDbfs) + " to " + formatted("%g", core::kSensitivityHighestDbfs);
}

ResolvedDisplay resolveDisplay(const DisplayChoice& choice) {
    ResolvedDisplay out;
    if (choice.display) {
        if (*choice.display != "seed" && *choice.display != "musician")
            throw usageError("--display " + *choice.display + ": seed or musician");
        out.display = *choice.display;
    }
    if (choice.strobe) {
        if (*choice.strobe != "display" && *choice.strobe != "blocks")
            throw usageError("--strobe " + *choice.strobe + ": display or blocks");
        out.strobe = *choice.strobe;
    }
    if (choice.sensitivity) {
        auto dbfs = parseReal(*choice.sensitivity);
        if (!dbfs || !std::isfinite(*dbfs))
            throw usageError("--sensitivity " + *choice.sensitivity + ": not a number of dBFS");
        // Both bounds are themselves allowed: in a range of -80 to -20, -80 passes and -80.5 is
        // refused.
        if (*dbfs < core::kSensitivityLowestDbfs || *dbfs > core::kSensitivityHighestDbfs)
            throw HostError("--sensitivity " + *choice.sensitivity + ": out of range (" + sensitivityRangeText() +
                            " dBFS)");
        out.sensitivityDbfs = *dbfs;
    }
    return out;
}

void applyDisplay(TunerSession& session, const ResolvedDisplay& d) {
    // The temporary string lives until send returns. A throw here or below leaves the actions
    // already sent in effect.
    if (d.display) send(session, "setDisplay:", make<NSString>(*d.display).get());
    if (d.strobe) send(session, "setStrobe:", make<NSString>(*d.strobe).get());
    if (d.sensitivityDbfs) send(session, "setSensitivity:", NSNumber::numberWithDouble(*d.sensitivityDbfs).get());
}

}  // namespace lumo::host
