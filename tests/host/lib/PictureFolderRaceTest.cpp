// Runs that replace the pictures of one folder at the same moment (parallel
// `analyze --png DIR --force`): each one's commit finds the folder whole,
// whichever of them moved theirs in before.
#include "HostError.h"
#include "PictureFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace lumo::host;

namespace {

TEST(PictureFolderRace, ConcurrentReplacementsIntoOneFolderAllSucceed) {
    constexpr int kRuns = 8, kRounds = 40, kPictures = 30;
    hosttest::TempFolder folder;
    const std::string shots = folder.file("shots");
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> failures(kRuns);
        std::vector<std::thread> runs;
        for (int r = 0; r < kRuns; ++r)
            runs.emplace_back([&, r] {
                try {
                    PictureFolder pictures(shots, true);
                    // Runs of different lengths: their pictures are not the same set.
                    for (int p = 0; p < kPictures + r; ++p) {
                        char name[64];
                        std::snprintf(name, sizeof name, "/panel-%04d.000s.png", p);
                        hosttest::writeText(pictures.writingPath() + name, "picture");
                    }
                    pictures.commit();
                } catch (const HostError& e) {
                    failures[r] = e.what();
                }
            });
        for (std::thread& t : runs) t.join();
        for (const std::string& f : failures) ASSERT_EQ(f, "") << "round " << round;
    }
    // The last run to commit left its pictures, and nothing hidden stays beside them.
    EXPECT_GE(hosttest::listFolder(shots).size(), size_t(kPictures));
    EXPECT_EQ(hosttest::listFolder(folder.path()), std::vector<std::string>{"shots"});
}

}  // namespace
