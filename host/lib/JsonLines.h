#pragma once
// The --json output: one object per line. A "panel" line with the panel's
// state before audio, a "block" line per processed capture block, a "summary".
// The texts: [pure]. The observer: [main thread], as analyze() calls it.
#include "Analysis.h"

#include <cstdio>
#include <string>

namespace lumo::host {

std::string jsonString(std::string_view text);
// 9 significant digits, as a float needs to come back exact; 0 stays "0".
std::string jsonFrequency(double hz);
// One decimal; -0.0 reads 0.0.
std::string jsonCents(double cents);
std::string panelJson(const char* type, const PanelReading& r);
std::string summaryJson(const AnalysisSummary& s);

class JsonLinesObserver : public AnalysisObserver {
public:
    JsonLinesObserver(std::FILE* out, std::string file) : mOut(out), mFile(std::move(file)) {}
    bool wantsMenus() const override { return true; }
    void started(const AudioFormat& format, TunerSession& session, const PanelReading& panel) override;
    void block(const PanelReading& reading, TunerSession& session) override;
    void finished(const AnalysisSummary& summary, TunerSession& session, const PanelReading& last) override;

private:
    std::FILE* mOut;
    std::string mFile;
};

}  // namespace lumo::host
