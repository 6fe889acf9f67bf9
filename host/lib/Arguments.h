#pragma once
// A small command-line parser: long options with or without a value
// ("--block 512" or "--block=512"), flags, and the remaining operands.
// Unknown options and missing values are usage errors (exit 2).
// [any thread]; no shared state.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumo::host {

struct OptionSpec {
    const char* name;  // without the dashes
    bool takesValue;
};

class Arguments {
public:
    Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

    bool flag(const std::string& name) const { return mFlags.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& operands() const { return mOperands; }

private:
    std::map<std::string, std::string> mValues;
    std::map<std::string, bool> mFlags;
    std::vector<std::string> mOperands;
};

}  // namespace lumo::host
