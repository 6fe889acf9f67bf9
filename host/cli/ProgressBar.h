#pragma once
// A progress bar on stderr while a file renders, only when stderr is a
// terminal; it clears its line when done.
// [main thread], as analyze() calls its observers.
#include "Analysis.h"

#include <string>

namespace lumo::host {

class ProgressBar : public AnalysisObserver {
public:
    explicit ProgressBar(std::string label);
    void progress(uint64_t framesDone, int64_t framesTotal) override;
    void finished(const AnalysisSummary&, TunerSession&, const PanelReading&) override;
    static bool stderrIsTerminal();
    void clear();  // the bar's line wiped, when one was shown

private:
    std::string mLabel;
    bool mEnabled;
    int mShownPercent = -1;
};

}  // namespace lumo::host
