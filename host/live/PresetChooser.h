#pragma once
// The live window's preset chooser: a menu the window adds (its third pointer
// button) listing the instrument presets and the user's preset files
// ($XDG_DATA_HOME/lumo-tuner/presets/*.preset, ~/.local/share/... without it).
// Choosing one puts its settings on the tuner; "No preset" takes the
// instrument, scale, offsets and band away again. [main thread]
#include "appkit/PopUpButton.h"

#include <string>
#include <vector>

namespace lumo::host {
class TunerSession;
}

namespace lumo::live {

class PresetChooser : public NSObject {
public:
    // Items in menu order: "No preset", the instruments, then the files.
    static Ref<PresetChooser> make(host::TunerSession& session);
    NSPopUpButton* menu() const { return mMenu.get(); }

    // The choosePreset: action of the menu. A preset that cannot be applied
    // rings the bell and says why in one line on stderr.
    void choose(NSObject* sender);

    static std::string presetsFolder();
    const char* className() const override { return "LumoPresetChooser"; }

private:
    host::TunerSession* mSession = nullptr;
    Ref<NSPopUpButton> mMenu;
    std::vector<std::string> mFiles;  // behind the instruments' items
};

}  // namespace lumo::live
