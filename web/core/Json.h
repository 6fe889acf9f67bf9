// The few JSON pieces the web tuner writes: keys, texts, numbers that give
// their bits back (nine significant digits for a float, seventeen for a
// double), integers and flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::web::json {

// A key after the object's "{" or the last value, with its comma.
void key(std::string& out, const char* name);
void quoted(std::string& out, std::string_view value);
void text(std::string& out, const char* name, std::string_view value);
void number(std::string& out, const char* name, float value);   // null when not finite
void number(std::string& out, const char* name, double value);  // null when not finite
void integer(std::string& out, const char* name, int64_t value);
void flag(std::string& out, const char* name, bool value);
// A number in an array, after the "[" or the last one.
void element(std::string& out, double value);

}  // namespace lumo::web::json
