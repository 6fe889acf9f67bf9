/*
 * Tops up a temperament set from the user's scale files, checking for room first because the
 * unsigned subtraction would otherwise wrap.
 */
#include "PanelUserScales.h"

#include "UserScaleFiles.h"
#include "core/ScalaScale.h"
#include "foundation/Foundation.h"

void appendUserScales(lumo::core::TemperamentSet& set, size_t mostRows) {
    if (set.rows.size() >= mostRows) return;
    for (UserScaleFile& file : readUserScaleFiles(mostRows - set.rows.size(), NSLogString))
        lumo::core::appendScaleTemperament(set, std::move(file.title), file.scale, mostRows);
}
