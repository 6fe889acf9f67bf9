#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace lumo::host {

bool ProgressBar::stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(std::string label) : mLabel(std::move(label)), mEnabled(stderrIsTerminal()) {}

void ProgressBar::progress(uint64_t framesDone, int64_t framesTotal) {
    if (!mEnabled || framesTotal <= 0) return;
    // Both divisions round down: 1 of 3 frames gives 33 percent, and 33 * 30 / 100 fills 9 cells.
    int percent = int(framesDone * 100 / uint64_t(framesTotal));
    if (percent > 100) percent = 100;
    // Skips the write until the whole percentage changes, however often progress is reported.
    if (percent == mShownPercent) return;
    mShownPercent = percent;
    constexpr int kWidth = 30;
    char bar[kWidth + 1];
    int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = 0;
    std::fprintf(stderr, "\r%s [%s] %3d%%", mLabel.c_str(), bar, percent);
    std::fflush(stderr);
}

void ProgressBar::finished(const AnalysisSummary&, TunerSession&, const PanelReading&) { clear(); }

void ProgressBar::clear() {
    if (!mEnabled || mShownPercent < 0) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace lumo::host
