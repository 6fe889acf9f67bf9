/*
 * Turns a failed status code into a report with fixed text. panelAssertNoErr filters the status
 * and hands the call's key to panelReportFailure, which uses that key as a direct index into a
 * constexpr table and passes the row to the current assertion handler. The static_assert ties the
 * row order to the enum, so the lookup needs no search at run time.
 */
#pragma once
// Failed unit and listener calls of the panel are reported through the
// assertion handler, which logs and raises. Each report names the method, the
// file, a line and a description, fixed per call site: one table, by key.
#include <cstddef>
#include <string_view>

#include "appkit/Diagnostics.h"
#include "audiounit/CoreAudioTypes.h"

inline constexpr std::string_view kPanelAssertFile = "CocoaUI/LumoStrobeTunerCocoaUIView";

// The values are row numbers in kPanelCallReports, so a new enumerator needs its own row at the
// same position.
enum class PanelCall : std::size_t {
    ReferencePitchUpDownSet,
    ReferencePitchChangedSet,
    TuningChangedSet,
    TonicChangedSet,
    TransposeChangedSet,
    ListenerCreate,
    ListenerAddParameter,
    ListenerDispose,
    SynchronizeGet,
    SynchronizeSet,
    SynchronizeNotify,
};

struct PanelCallReport {
    // Repeats the row's own index, which is what lets the order be checked at compile time.
    PanelCall call;
    std::string_view selector;
    // A stored number, not __LINE__, so it does not follow edits to the calling code.
    long line;
    std::string_view description;
};

// In PanelCall order.
inline constexpr PanelCallReport kPanelCallReports[] = {
    {PanelCall::ReferencePitchUpDownSet, "iaReferencePitchUpDown:", 382,
     "[LumoStrobeTunerCocoaUIView iaReferencePitchUpDown:]"},
    {PanelCall::ReferencePitchChangedSet, "iaReferencePitchChanged:", 414,
     "[LumoStrobeTunerCocoaUIView iaReferencePitchChanged:]"},
    {PanelCall::TuningChangedSet, "iaTuningChanged:", 426, "[LumoStrobeTunerCocoaUIView iaTuningChanged:]"},
    {PanelCall::TonicChangedSet, "iaTonicChanged:", 438, "[LumoStrobeTunerCocoaUIView iaTonicChanged:]"},
    {PanelCall::TransposeChangedSet, "iaTransposeChanged:", 451, "[LumoStrobeTunerCocoaUIView iaTransposeChanged:]"},
    {PanelCall::ListenerCreate, "_addListeners", 464, "[LumoStrobeTunerCocoaUIView _addListeners] AUListenerCreate()"},
    {PanelCall::ListenerAddParameter, "_addListeners", 470,
     "[LumoStrobeTunerCocoaUIView _addListeners] AUListenerAddParameter()"},
    {PanelCall::ListenerDispose, "_removeListeners", 497,
     "[LumoStrobeTunerCocoaUIView _removeListeners] AUListenerDispose()"},
    {PanelCall::SynchronizeGet, "_synchronizeUIWithParameterValues", 509,
     "[LumoStrobeTunerCocoaUIView synchronizeUIWithParameterValues] (x.1)"},
    {PanelCall::SynchronizeSet, "_synchronizeUIWithParameterValues", 511,
     "[LumoStrobeTunerCocoaUIView synchronizeUIWithParameterValues] (x.2)"},
    {PanelCall::SynchronizeNotify, "_synchronizeUIWithParameterValues", 513,
     "[LumoStrobeTunerCocoaUIView synchronizeUIWithParameterValues] (x.3)"},
};

// Compares each row's key with its position. If the first two rows were swapped, row 0 would hold
// key 1 and the build would stop.
constexpr bool panelCallReportsInOrder() {
    for (std::size_t i = 0; i < std::size(kPanelCallReports); ++i)
        if (static_cast<std::size_t>(kPanelCallReports[i].call) != i) return false;
    return true;
}
static_assert(panelCallReportsInOrder(), "kPanelCallReports is indexed by PanelCall");

// [main thread]
inline void panelReportFailure(PanelCall call, const NSObject* panel) {
    const PanelCallReport& r = kPanelCallReports[static_cast<std::size_t>(call)];
    NSAssertionHandler::currentHandler()->handleFailureInMethod(r.selector, panel, kPanelAssertFile, r.line,
                                                                r.description);
}

// [main thread]
inline void panelAssertNoErr(OSStatus status, PanelCall call, const NSObject* panel) {
    // Zero is success; positive and negative codes are both reported. The status value itself is
    // not passed on, so the report holds only the table's text.
    if (status != 0) panelReportFailure(call, panel);
}
