/*
 * Moves a unit's state between its dictionary form and a property-list file, checking that the
 * root is a dictionary and leaving its keys to the caller.
 */
#include "StateFile.h"

#include "HostError.h"
#include "OutputFile.h"
#include "UnitHost.h"

namespace lumo::host {

Ref<NSDictionary> readStateFile(const std::string& path) {
    PropertyListError error;
    Ref<NSObject> object = PropertyList::parseFile(path, &error);
    if (!object) {
        std::string where = error.line ? ":" + std::to_string(error.line) : "";
        throw HostError(path + where + ": not a saved tuner state (" + error.message + ")");
    }
    Ref<NSDictionary> state = Ref<NSDictionary>::retain(as<NSDictionary>(object.get()));
    if (!state) throw HostError(path + ": not a saved tuner state (not a dictionary)");
    return state;
}

void saveStateFile(const UnitHost& unit, const std::string& path) {
    Ref<NSDictionary> saved = unit.saveState();
    std::string text;
    // The text is built in memory before writeOutputFile is called, so a state that cannot be
    // expressed as a property list throws without touching the file.
    try {
        text = PropertyList::write(saved.get());
    } catch (const NSException& e) {
        throw HostError(path + ": cannot save the state (" + e.what() + ")");
    }
    writeOutputFile(path, text);
}

}  // namespace lumo::host
