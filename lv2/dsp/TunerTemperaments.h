#pragma once
// The temperaments the bundle ships, in the tuning menu's order (Tuning t is
// row t - 1), generated at build time from the panel's Temperaments resource.
#include <span>

#include "core/Temperaments.h"

namespace lumo::lv2 {

// [any thread] static data
std::span<const core::TemperamentTable> shippedTemperamentRows();
std::span<const char* const> shippedTemperamentTitles();
// The title of Tuning 0, as the tuning menu shows it.
const char* shippedEqualTemperamentTitle();
// The largest deviation, in cents, that a shipped tuning can read.
float shippedCentsBound();

}  // namespace lumo::lv2
