#pragma once
// The people's output: one line per reading and a closing summary.
// [main thread], as analyze() calls its observers.
#include "Analysis.h"
#include "Timeline.h"

#include <cstdio>
#include <string>

namespace lumo::host {

class TimelineObserver : public AnalysisObserver {
public:
    void started(const AudioFormat& format, TunerSession&, const PanelReading&) override;
    void block(const PanelReading& reading, TunerSession&) override;
    void finished(const AnalysisSummary&, TunerSession&, const PanelReading&) override;
    const Timeline& timeline() const { return *mTimeline; }

private:
    std::unique_ptr<Timeline> mTimeline;
};

void printTimeline(std::FILE* out, const std::string& title, const Timeline& timeline,
                   const AnalysisSummary& summary);

}  // namespace lumo::host
