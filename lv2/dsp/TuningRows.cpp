/*
 * Builds lists of temperaments as parallel rows, titles and texts, the shipped ones first and the
 * user's behind them. A list is complete when handed out; adding a restored temperament makes a
 * longer copy and leaves the old list, and the pointers into it, as they were.
 */
#include "TuningRows.h"

#include "TunerUnitProperties.h"
#include "UserScaleFiles.h"

namespace lumo::lv2 {

std::unique_ptr<const TuningRows> TuningRows::load(std::span<const core::TemperamentTable> shipped,
                                                   std::span<const char* const> shippedTitles, const HostLog& log) {
    auto rows = std::make_unique<TuningRows>();
    for (size_t i = 0; i < shipped.size() && i < shippedTitles.size(); ++i) rows->add(shipped[i], shippedTitles[i], "");
    rows->mShipped = rows->mRows.size();
    // Rows past the port's highest value could not be selected: with a highest of 40 and 30
    // shipped rows, at most 10 files are asked for.
    const size_t most = size_t(kTunerTuningHighest);
    if (rows->mRows.size() < most)
        for (UserScaleFile& file : readUserScaleFiles(most - rows->mRows.size(),
                                                      [&log](const std::string& line) { log.warning(line); }))
            rows->add(core::temperamentRowOf(file.scale), std::move(file.title), std::move(file.text));
    rows->pointTitles();
    return rows;
}

void TuningRows::add(const core::TemperamentTable& row, std::string title, std::string text) {
    mRows.push_back(row);
    mTitles.push_back(std::move(title));
    mTexts.push_back(std::move(text));
}

// Must follow the last add(): a growing mTitles moves its strings, and pointers taken earlier
// would dangle.
void TuningRows::pointTitles() {
    mTitlePointers.clear();
    for (const std::string& title : mTitles) mTitlePointers.push_back(title.c_str());
}

const std::string* TuningRows::userText(int32_t tuning) const {
    // With 3 shipped rows, Tuning 3 gives nullptr and Tuning 4 gives mTexts[3].
    if (tuning < 1 || size_t(tuning) > mRows.size() || size_t(tuning) <= mShipped) return nullptr;
    return &mTexts[size_t(tuning - 1)];
}

int32_t TuningRows::findUser(std::string_view title, std::string_view text) const {
    for (size_t i = mShipped; i < mRows.size(); ++i)
        if (mTitles[i] == title && mTexts[i] == text) return int32_t(i + 1);
    return -1;
}

std::unique_ptr<const TuningRows> TuningRows::withUser(std::string title, std::string text,
                                                       const core::Scale& scale) const {
    auto rows = std::make_unique<TuningRows>(*this);
    rows->add(core::temperamentRowOf(scale), std::move(title), std::move(text));
    // The copied pointers still lead into the source list's titles.
    rows->pointTitles();
    return rows;
}

}  // namespace lumo::lv2
