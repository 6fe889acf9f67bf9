// The user's Scala folder ($XDG_DATA_HOME/lumo-tuner/scales): its 12-degree
// octave scales join the tuning menu after the shipped temperaments, up to the
// Tuning parameter's last value; other scales stay out, broken ones are named.
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace hosttest;

namespace {

const char* const kJustRatios = "16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";

class UserScales : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old != nullptr) mOld = old;
        mHadOld = old != nullptr;
        ::setenv("XDG_DATA_HOME", mData.path().c_str(), 1);
        ::mkdir((mData.path() + "/lumo-tuner").c_str(), 0755);
        ::mkdir(folder().c_str(), 0755);
    }
    void TearDown() override {
        if (mHadOld)
            ::setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    std::string folder() const { return mData.path() + "/lumo-tuner/scales"; }

    // "N  title" and its tool tip line, as `temperaments` lists them.
    static std::string entry(const std::string& listing, const std::string& title) {
        const size_t at = listing.find("  " + title + "\n");
        if (at == std::string::npos) return "";
        const size_t start = listing.rfind('\n', at) + 1;
        const size_t tipEnd = listing.find('\n', listing.find('\n', at) + 1);
        return listing.substr(start, tipEnd - start);
    }

private:
    TempFolder mData;
    std::string mOld;
    bool mHadOld = false;
};

TEST_F(UserScales, TwelveDegreeOctaveScalesFollowTheShippedOnes) {
    writeText(folder() + "/my just.scl", std::string("! the shipped ratios again\nJust\n12\n") + kJustRatios);
    writeText(folder() + "/edo19.scl", "19-EDO\n1\n63.157895\n");  // one degree: not twelve
    writeText(folder() + "/fifths.scl", "Fifths\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n"
                                         "900.0\n1000.0\n1100.0\n3/1\n");  // period 3/1
    writeText(folder() + "/broken.scl", "Broken\n12\n100.0\n");
    writeText(folder() + "/notes.txt", std::string("Just\n12\n") + kJustRatios);
    const RunResult r = runTuner({"temperaments"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(" 17  my just\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("17 temperaments besides"), std::string::npos) << r.out;
    // The same ratios as the shipped just intonation: the same cents.
    const std::string shipped = entry(r.out, "Just intonation (5-limit)");
    const std::string mine = entry(r.out, "my just");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(mine.substr(mine.find('\n')), shipped.substr(shipped.find('\n')));
    EXPECT_EQ(r.err, "lumo-tuner: " + folder() + "/broken.scl:3: 12 pitches expected, 1 found\n");

    // And it is chosen by its title like any temperament.
    TempFolder work;
    writeSine(work.file("e.wav"), 330.0, 44100, 1, 0.6);
    const RunResult a = runTuner({"analyze", "--tuning", "my just", work.file("e.wav")});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.out.find("E4        ±0.0"), std::string::npos) << a.out;
}

TEST_F(UserScales, NoMoreThanTheTuningParameterSelects) {
    for (char c = 'a'; c <= 'p'; ++c)
        writeText(folder() + "/" + std::string(1, c) + ".scl", std::string("Just\n12\n") + kJustRatios);
    const RunResult r = runTuner({"temperaments"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(" 31  o\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("  p\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("31 temperaments besides"), std::string::npos) << r.out;
}

}  // namespace
