/*
 * Splits a command line into flags, values and operands according to the given specs. The
 * constructor does all the parsing and throws a usage error at the first word it cannot place;
 * value() then only looks up. A repeated option keeps its last value.
 */
#include "Arguments.h"

#include "HostError.h"

namespace lumo::host {

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
    bool operandsOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as an operand, as does everything after "--".
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            mOperands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) throw usageError("unknown option " + arg + " (try --help)");
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so `--name=a=b` gives the value a=b.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* known = nullptr;
        for (const OptionSpec& s : specs)
            if (name == s.name) known = &s;
        if (!known) throw usageError("unknown option --" + name + " (try --help)");
        if (!known->takesValue) {
            if (inlineValue) throw usageError("--" + name + " takes no value");
            mFlags[name] = true;
            continue;
        }
        if (inlineValue) {
            mValues[name] = *inlineValue;
        } else if (i + 1 < args.size()) {
            // Takes the next word even if it starts with a dash, which lets `--transpose -2` work.
            mValues[name] = args[++i];
        } else {
            throw usageError("--" + name + " needs a value");
        }
    }
}

std::optional<std::string> Arguments::value(const std::string& name) const {
    auto it = mValues.find(name);
    // Absent differs from empty: `--name=` yields an empty string.
    if (it == mValues.end()) return std::nullopt;
    return it->second;
}

}  // namespace lumo::host
