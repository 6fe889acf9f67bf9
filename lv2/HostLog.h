#pragma once
// What the plug-in or its UI has to say, through the host's log (log:log) when it offers
// one, so the host shows it where it shows its own; on standard error
// otherwise. One line each, prefixed with the plug-in's name.
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <string>

namespace lumo::lv2 {

class HostLog {
public:
    HostLog() = default;
    // `log` and `map` may be nullptr. [any thread but the render thread]
    HostLog(const LV2_Log_Log* log, const LV2_URID_Map* map) {
        if (log == nullptr || map == nullptr) return;
        mLog = log;
        mError = map->map(map->handle, LV2_LOG__Error);
        mWarning = map->map(map->handle, LV2_LOG__Warning);
    }
    void error(const std::string& line) const { say(mError, line); }
    void warning(const std::string& line) const { say(mWarning, line); }

private:
    void say(LV2_URID type, const std::string& line) const {
        if (mLog != nullptr) mLog->printf(mLog->handle, type, "Lumo Strobe Tuner: %s\n", line.c_str());
        else std::fprintf(stderr, "Lumo Strobe Tuner: %s\n", line.c_str());
    }

    const LV2_Log_Log* mLog = nullptr;
    LV2_URID mError = 0, mWarning = 0;
};

}  // namespace lumo::lv2
