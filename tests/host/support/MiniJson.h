#pragma once
// The host tests read lumo-tuner's JSON with the one JSON reader.
#include "JsonReader.h"

namespace hosttest {
using lumo::json::JsonValue;
using lumo::json::parseJson;
using lumo::json::parseJsonLines;
}  // namespace hosttest
