// Finding components by the registration data of bundles' Info.plist.
#include "audiounit/AudioComponent.h"
#include "audiounit/AudioUnitProperties.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One folder per process: ctest runs the cases of this suite side by side.
fs::path scratch() { return fs::path(LUMO_TEST_SCRATCH) / ("registry-" + std::to_string(getpid())); }

// Writes a bundle that consists of nothing but its Info.plist, in the brace-and-semicolon
// property-list style. The components text is pasted between the parentheses as it is, so the
// caller supplies the commas and may supply malformed entries. A folder named B.component gets the
// identifier org.lumo.test.B. The stream is a temporary and is closed when the statement ends, so
// the file is complete on return.
void writeBundle(const fs::path& folder, const std::string& components) {
    fs::create_directories(folder / "Contents");
    std::ofstream(folder / "Contents" / "Info.plist")
        << "{ CFBundleIdentifier = \"org.lumo.test." << folder.stem().string() << "\";\n"
        << "  AudioComponents = (" << components << "); }\n";
}

// Returns a pointer into one static string, which the next call overwrites. Copy the result before
// calling again, and do not use two results in one expression.
const char* entry(const char* subtype, const char* version = "1") {
    static std::string s;
    s = std::string("{ type = aufx; subtype = \"") + subtype + "\"; manufacturer = Lmtt; name = \"Lumo: " + subtype +
        "\"; version = \"" + version + "\"; factoryFunction = NoSuchFactory; }";
    return s.c_str();
}

// Shares one set of bundle folders among its cases. Each case registers what it needs, since it
// may run in a process of its own. No case undoes its registrations, so when all run in one
// process, the case that expects two new entries has to come before the others that register the
// same folder.
class ComponentRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::remove_all(scratch());
        // One good entry followed by four bad ones: a type of three characters, a missing
        // factoryFunction, a version that is not a number, and an item that is no dictionary.
        std::string mixed = std::string(entry("Tst1", "0x10203")) + ", " +
                            "{ type = auf; subtype = Bad1; manufacturer = Lmtt; name = x; version = 1; factoryFunction = F; }, " +
                            "{ type = aufx; subtype = Bad2; manufacturer = Lmtt; name = x; version = 1; }, " +
                            "{ type = aufx; subtype = Bad3; manufacturer = Lmtt; name = x; version = \"1x\"; factoryFunction = F; }, " +
                            "notADictionary";
        // B is written before A, so the order of creation cannot be what makes A come first later.
        writeBundle(scratch() / "folder" / "B.component", mixed);
        writeBundle(scratch() / "folder" / "A.component", entry("Tst2"));
        // A folder without an Info.plist, which the scan has to pass over without failing.
        fs::create_directories(scratch() / "folder" / "NotABundle");
        writeBundle(scratch() / "single" / "C.component", entry("Tst3", "42"));
        fs::create_directories(scratch() / "empty");
    }

    static void TearDownTestSuite() { fs::remove_all(scratch()); }

    // Asks for the first effect with this subtype and the test manufacturer; the null start means
    // the search begins at the front of the registry.
    static AudioComponent find(const char* subtype) {
        AudioComponentDescription d{kAudioUnitType_Effect, FourCC(std::string_view(subtype)), FourCC("Lmtt"), 0, 0};
        return AudioComponentFindNext(nullptr, &d);
    }
};

TEST_F(ComponentRegistry, FolderOfBundlesRegistersTheWellFormedEntries) {
    // Starts at a wrong value, so that the check proves the call wrote the count.
    UInt32 added = 99;
    ASSERT_EQ(AudioComponentRegisterBundles((scratch() / "folder").c_str(), &added), noErr);
    // Tst1 from B and Tst2 from A. The bad entries are dropped one by one and spoil neither their
    // neighbours nor the status.
    EXPECT_EQ(added, 2u);
    ASSERT_NE(find("Tst1"), nullptr);
    ASSERT_NE(find("Tst2"), nullptr);
    EXPECT_EQ(find("Bad1"), nullptr);
    EXPECT_EQ(find("Bad2"), nullptr);
    EXPECT_EQ(find("Bad3"), nullptr);
    UInt32 version = 0;
    ASSERT_EQ(AudioComponentGetVersion(find("Tst1"), &version), noErr);
    // The version was given as the string "0x10203", so hexadecimal text has to be understood.
    EXPECT_EQ(version, 0x10203u);
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(find("Tst2"), &name), noErr);
    EXPECT_EQ(name->UTF8String(), "Lumo: Tst2");
    // A Copy function gives the caller a reference, which is released here after the last use of
    // name.
    CFRelease(name);
    // Registering again adds nothing.
    ASSERT_EQ(AudioComponentRegisterBundles((scratch() / "folder" / "A.component").c_str(), &added), noErr);
    EXPECT_EQ(added, 0u);
}

TEST_F(ComponentRegistry, FindNextWalksMatchesInOrderWithWildcards) {
    ASSERT_EQ(AudioComponentRegisterBundles((scratch() / "folder").c_str(), nullptr), noErr);
    ASSERT_EQ(AudioComponentRegisterBundles((scratch() / "single" / "C.component").c_str(), nullptr), noErr);
    // Zero in type and subtype matches anything, so the manufacturer alone selects.
    AudioComponentDescription anyOfOurs{0, 0, FourCC("Lmtt"), 0, 0};
    std::vector<OSType> seen;
    // Passing the previous component continues the search behind it, and null at the end stops the
    // loop.
    for (AudioComponent c = AudioComponentFindNext(nullptr, &anyOfOurs); c; c = AudioComponentFindNext(c, &anyOfOurs)) {
        AudioComponentDescription d{};
        ASSERT_EQ(AudioComponentGetDescription(c, &d), noErr);
        EXPECT_EQ(d.componentType, kAudioUnitType_Effect);
        seen.push_back(d.componentSubType);
    }
    // A.component sorts before B.component in its folder.
    EXPECT_EQ(seen, (std::vector<OSType>{FourCC("Tst2"), FourCC("Tst1"), FourCC("Tst3")}));
    EXPECT_EQ(AudioComponentCount(&anyOfOurs), 3u);
}

TEST_F(ComponentRegistry, AComponentWhoseCodeCannotBeLoadedCannotBeOpened) {
    ASSERT_EQ(AudioComponentRegisterBundles((scratch() / "single").c_str(), nullptr), noErr);
    // Starts as a non-null pointer, so the check below shows that a failed open resets it.
    AudioComponentInstance instance = reinterpret_cast<AudioComponentInstance>(1);
    EXPECT_EQ(AudioComponentInstanceNew(find("Tst3"), &instance), kAudio_FileNotFoundError);
    EXPECT_EQ(instance, nullptr);
}

TEST_F(ComponentRegistry, PathsWithoutBundlesAreRefused) {
    UInt32 added = 7;
    EXPECT_EQ(AudioComponentRegisterBundles((scratch() / "empty").c_str(), &added), kAudio_FileNotFoundError);
    EXPECT_EQ(added, 0u);
    EXPECT_EQ(AudioComponentRegisterBundles((scratch() / "missing").c_str(), &added), kAudio_FileNotFoundError);
    // A null path is an argument error, unlike a path where no bundle is found.
    EXPECT_EQ(AudioComponentRegisterBundles(nullptr, &added), kAudio_ParamError);
}

}  // namespace
