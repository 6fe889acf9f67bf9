/*
 * Builds the preset menu and carries out a choice from it. The item's index alone says what was
 * chosen, so the order in which make() adds items and the order of mFiles must agree with the
 * arithmetic in choose(). A choice becomes settings, is resolved against the tuner's current
 * reading, and only then replaces what the tuner had.
 */
#include "PresetChooser.h"

#include "HostError.h"
#include "PresetFile.h"
#include "TunerSession.h"
#include "TunerSettings.h"
#include "appkit/AppKit.h"
#include "core/Instruments.h"
#include "core/NeedleGeometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace lumo::live {
namespace {

// Runs during static initialization, so the action is registered by name before a menu is made
// that sends it.
const bool kRegistered = [] {
    ClassRegistry::registerClass<PresetChooser>("LumoPresetChooser", "NSObject")
        .action("choosePreset:", &PresetChooser::choose);
    return true;
}();

// Everything a preset may have set, back to the tuner's own.
void clearPresetSettings(host::TunerSession& session) {
    NSView* panel = session.panel().panelView();
    ClassRegistry::sendAction("setScale:", panel, NSDictionary::dictionary().get());
    ClassRegistry::sendAction("setStrings:", panel, make<NSString>(std::string()).get());
    ClassRegistry::sendAction("setOffsets:", panel, make<NSString>(std::string()).get());
    ClassRegistry::sendAction("setInTuneBand:", panel,
                              NSNumber::numberWithFloat(float(core::kInTuneBandCents)).get());
}

}  // namespace

std::string PresetChooser::presetsFolder() {
    // Only an absolute path counts: "/data" gives "/data/lumo-tuner/presets", while "data" falls
    // through to HOME. With neither usable the result is empty and make() lists no files.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/lumo-tuner/presets";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/lumo-tuner/presets";
    return {};
}

Ref<PresetChooser> PresetChooser::make(host::TunerSession& session) {
    (void)kRegistered;
    Ref<PresetChooser> chooser = Ref<PresetChooser>::adopt(new PresetChooser());
    chooser->mSession = &session;
    chooser->mMenu = NSPopUpButton::create<NSPopUpButton>(NSMakeRect(0, 0, 200, 24));
    NSPopUpButton* menu = chooser->mMenu.get();
    menu->addItemWithTitle("No preset");
    for (const core::InstrumentPreset& p : core::instrumentPresets())
        menu->addItemWithTitle(std::string(p.name) + " (" + p.strings + ")");
    // The error_code forms do not throw on a missing or unreadable folder: the loop ends and the
    // menu keeps the files found so far.
    std::error_code error;
    const std::string folder = presetsFolder();
    if (!folder.empty()) {
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".preset") chooser->mFiles.push_back(it->path().string());
        // Directory order is unspecified. Sorting has to come before the titles are added, since
        // choose() finds a file by its item's position.
        std::sort(chooser->mFiles.begin(), chooser->mFiles.end());
    }
    for (const std::string& file : chooser->mFiles) menu->addItemWithTitle(std::filesystem::path(file).stem().string());
    menu->selectItemAtIndex(0);
    menu->setTarget(chooser.get());
    menu->setAction("choosePreset:");
    return chooser;
}

void PresetChooser::choose(NSObject* sender) {
    const auto* menu = as<NSPopUpButton>(sender);
    if (menu == nullptr || mSession == nullptr) return;
    const NSInteger item = menu->indexOfSelectedItem();
    // With 5 instruments, items 1 to 5 are presets 0 to 4 and item 6 is mFiles[0]. An index
    // outside both ranges leaves the settings at their defaults, as "No preset" does.
    const auto instruments = static_cast<NSInteger>(core::instrumentPresets().size());
    host::TunerSettings settings;
    if (item >= 1 && item <= instruments) settings.instrument = core::instrumentPresets()[size_t(item - 1)].name;
    try {
        if (item > instruments && size_t(item - instruments - 1) < mFiles.size())
            settings = host::readPresetFile(mFiles[size_t(item - instruments - 1)]);
        // Reading and resolving can throw, so both come before the clearing: a bad preset leaves
        // the tuner as it was. Clearing then keeps the former preset's values from lingering where
        // the new one sets none.
        const host::ResolvedSettings resolved = host::resolveSettings(settings, mSession->reader().read(0, true));
        clearPresetSettings(*mSession);
        host::applySettings(*mSession, resolved);
    } catch (const host::HostError& e) {
        NSBeep();
        std::fprintf(stderr, "lumo-tuner: %s\n", e.what());
    }
}

}  // namespace lumo::live
