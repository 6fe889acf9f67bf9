#pragma once
// The temperament a plug-in uses, by title as well as by number. A saved
// session names its temperament by title; when the list has grown since, the
// restored Tuning port number points elsewhere, and the title wins for as long
// as the port keeps that restored number.
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

namespace lumo::lv2 {

class TuningSelection {
public:
    // `titles` are those of Tuning 1, 2, ...; `equalTitle` that of Tuning 0.
    TuningSelection(const char* equalTitle, std::span<const char* const> titles)
        : mEqualTitle(equalTitle), mTitles(titles) {}

    // [render thread] The Tuning to use while the port holds `portTuning`.
    int32_t effective(int32_t portTuning);

    // [main thread] The title of a Tuning, nullptr for one without a row.
    const char* title(int32_t tuning) const;
    // [main thread] Not during a run. A title not listed leaves the port's number.
    void restore(std::string_view title, int32_t savedPortTuning);
    // [main thread] Not during a run: Tuning `tuning` while the port keeps `savedPortTuning`.
    void restoreTo(int32_t tuning, int32_t savedPortTuning);
    // [main thread] Not during a run: the titles of a list that has grown.
    void setTitles(std::span<const char* const> titles) { mTitles = titles; }

    // [any thread] The Tuning in use for this port value, changing nothing.
    int32_t resolve(int32_t portTuning) const {
        return mOverriding.load(std::memory_order_relaxed) && portTuning == mOverriddenPort ? mTuning : portTuning;
    }

private:
    const char* mEqualTitle;
    std::span<const char* const> mTitles;
    // The render thread ends the rule while the host may save; the rest is
    // written by restore alone, which runs with neither.
    std::atomic<bool> mOverriding{false};
    int32_t mOverriddenPort = 0;
    int32_t mTuning = 0;
};

}  // namespace lumo::lv2
