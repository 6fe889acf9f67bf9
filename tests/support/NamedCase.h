// A parameterised test's case that gtest prints, and names, by its `name`:
// derive the case from NamedCase (its first member is then the name) and
// pass CaseName() as the instantiation's name generator.
#pragma once

#include <ostream>
#include <string>

namespace lumo::test {

struct NamedCase {
    const char* name;
};

// Found through the derived case's base, in gtest's messages.
inline std::ostream& operator<<(std::ostream& os, const NamedCase& c) { return os << c.name; }

struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

}  // namespace lumo::test
