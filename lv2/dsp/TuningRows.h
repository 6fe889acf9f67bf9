#pragma once
// The temperaments a plug-in's Tuning port selects: the shipped ones, then the
// user's 12-degree scales (UserScaleFiles.h), as the panel's menu lists them,
// so that a Tuning value sounds as the UI shows it. A session restored with a
// user's temperament by content adds that one, whatever this machine's folder
// holds: the state wins.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "HostLog.h"
#include "core/ScalaScale.h"
#include "core/Temperaments.h"

namespace lumo::lv2 {

class TuningRows {
public:
    // [main thread] Reads the user's folder, as far as Tuning values reach;
    // files that do not read are told in the log.
    static std::unique_ptr<const TuningRows> load(std::span<const core::TemperamentTable> shipped,
                                                  std::span<const char* const> shippedTitles,
                                                  const HostLog& log);

    // Tuning t is row t - 1.
    std::span<const core::TemperamentTable> rows() const { return mRows; }
    std::span<const char* const> titles() const { return mTitlePointers; }
    // The .scl text of Tuning t when a file of the user's gave it, else nullptr.
    const std::string* userText(int32_t tuning) const;
    // The Tuning of the user's temperament with this title and text, or -1.
    int32_t findUser(std::string_view title, std::string_view text) const;
    // [main thread] These rows and one more, the user's temperament of a
    // restored session (a 12-degree octave scale); it is Tuning rows().size() + 1.
    std::unique_ptr<const TuningRows> withUser(std::string title, std::string text, const core::Scale& scale) const;

private:
    void add(const core::TemperamentTable& row, std::string title, std::string text);
    void pointTitles();

    std::vector<core::TemperamentTable> mRows;
    std::vector<std::string> mTitles;
    std::vector<std::string> mTexts;  // "" for a shipped row
    size_t mShipped = 0;
    std::vector<const char*> mTitlePointers;
};

}  // namespace lumo::lv2
