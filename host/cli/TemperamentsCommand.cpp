// `lumo-tuner temperaments`: what the panel's tuning menu offers.
#include "Commands.h"

#include "CommonOptions.h"
#include "HostError.h"
#include "TextOutput.h"
#include "TunerSession.h"
#include "TunerSettings.h"

#include <cstdio>

namespace lumo::host {

int runTemperaments(const Args& raw) {
    Arguments args(raw, {{"bundle", true}});
    if (!args.operands().empty()) throw usageError("temperaments takes no FILE (try temperaments --help)");
    SessionConfig config;
    config.bundlePath = bundleOption(args);
    TunerSession session(config);
    PanelReading menus = session.reader().read(0, true);
    if (menus.tuningMenu.empty()) throw HostError("the panel lists no tuning");
    // Not the distance from the tonic: the tool tips measure each note against
    // equal temperament, whatever tonic is chosen in the panel.
    printTo(stdout, "%3s  %s\n", "N", "temperament (cents of C to B from equal temperament, A = 0, built on C)");
    for (size_t i = 0; i < menus.tuningMenu.size(); ++i) {
        const int number = tuningNamedByMenuItem(i);
        if (number < 0) continue;
        printTo(stdout, "%3d  %s\n", number, menus.tuningMenu[i].c_str());
        const std::string tip = i < menus.tuningToolTips.size() ? menus.tuningToolTips[i] : "";
        if (!tip.empty()) printTo(stdout, "     %s\n", tip.c_str());
    }
    printTo(stdout, "%d temperament%s besides equal temperament\n", temperamentCount(menus),
                temperamentCount(menus) == 1 ? "" : "s");
    return kExitOk;
}

}  // namespace lumo::host
