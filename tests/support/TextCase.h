#pragma once
// A formatter's case: a value and the text it is written as. gtest prints the
// case as its value.
#include <ostream>

namespace lumo::test {

template <class Value>
struct TextCase {
    Value value;
    const char* text;
};

template <class Value>
void PrintTo(const TextCase<Value>& c, std::ostream* os) {
    *os << c.value;
}

}  // namespace lumo::test
