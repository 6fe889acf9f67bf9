// Property 31 and 39 when the unit's own bundle lacks the resource. Runs in a
// process of its own on a copy of the component, which must be the only
// bundle with the unit's identifier there. LUMO_KEEP_ICON chooses whether the
// copy keeps the icon (then only the panel bundle is missing).
#include "HostedUnit.h"
#include "TunerComponentLookup.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

std::string strippedCopy() {
    fs::path from = LUMO_COMPONENT_PATH;
    fs::path to = fs::path(LUMO_TEST_SCRATCH) / (LUMO_KEEP_ICON ? "NoPanel" : "NoResources") /
                  "LumoStrobeTunerAU.component";
    fs::remove_all(to);
    fs::create_directories(to / "Contents" / "Linux");
    fs::create_directories(to / "Contents" / "Resources");
    fs::copy_file(from / "Contents" / "Info.plist", to / "Contents" / "Info.plist");
    fs::copy_file(from / "Contents" / "Linux" / "LumoStrobeTunerAU.so", to / "Contents" / "Linux" / "LumoStrobeTunerAU.so");
    if (LUMO_KEEP_ICON)
        fs::copy_file(from / "Contents" / "Resources" / "LumoStrobeTunerAU.icns",
                      to / "Contents" / "Resources" / "LumoStrobeTunerAU.icns");
    return to.string();
}

TEST(MissingResources, PanelLocationAnswersFileNotFound) {
    static const std::string path = strippedCopy();
    AudioComponent c = findComponent(path, kTunerComponentDescription);
    ASSERT_NE(c, nullptr);
    HostedUnit host{c, Entry::Factory};
    ASSERT_EQ(host.openStatus(), noErr);
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(host.unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
              kAudio_FileNotFoundError);
    EXPECT_EQ(info.mCocoaAUViewBundleLocation, nullptr);

    CFURLRef icon = nullptr;
    size = sizeof icon;
    OSStatus err = AudioUnitGetProperty(host.unit(), kAudioUnitProperty_IconLocation, kAudioUnitScope_Global, 0,
                                        &icon, &size);
    if (LUMO_KEEP_ICON) {
        ASSERT_EQ(err, noErr);
        // Found in the copy: the unit looks in its own bundle, not the build's.
        EXPECT_EQ(fs::path(icon->path()).parent_path().parent_path().parent_path(), fs::path(path));
        CFRelease(icon);
    } else {
        EXPECT_EQ(err, kAudio_FileNotFoundError);
    }
}

}  // namespace
}  // namespace lumo::test
