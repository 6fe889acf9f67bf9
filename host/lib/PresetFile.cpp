/*
 * Converts between preset text and TunerSettings, with kSettingFields as the one table of names
 * for both directions. Parsing stops at the first bad line, and paths are anchored to the preset's
 * folder on reading and made absolute on writing. Values are stored as text, unchecked.
 */
#include "PresetFile.h"

#include "HostError.h"
#include "ScaleFiles.h"

#include <filesystem>

namespace lumo::host {
namespace {

// A carriage return is dropped only at the end, which lets files with CRLF line ends parse like
// the others.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const SettingField* fieldNamed(std::string_view name) {
    for (const SettingField& f : kSettingFields)
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

TunerSettings parsePreset(std::string_view text, const std::string& path) {
    TunerSettings settings;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the text's size; `start` then passes the size and
        // the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        // The first "=" splits the line, so a value may itself contain "=".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) throw HostError(where + "not \"name = value\"");
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string value(trimmed(line.substr(equals + 1)));
        const SettingField* field = fieldNamed(name);
        if (field == nullptr) throw HostError(where + "\"" + std::string(name) + "\" is no setting");
        // A setting given with an empty value counts as set, so a second line for it is refused
        // too.
        if (settings.*field->member) throw HostError(where + "\"" + std::string(name) + "\" is set twice");
        // With the preset at /a/b/my.preset, "x.scl" becomes /a/b/x.scl; an absolute or empty path
        // stays as written.
        const bool relative = field->isPath && !value.empty() && value.front() != '/';
        settings.*field->member = relative ? (folder / value).string() : value;
    }
    return settings;
}

TunerSettings readPresetFile(const std::string& path) { return parsePreset(readScalaText(path), path); }

std::string presetText(const TunerSettings& settings) {
    std::string text = "# Lumo Strobe Tuner preset: one setting a line, as lumo-tuner's options\n";
    for (const SettingField& f : kSettingFields) {
        const std::optional<std::string>& value = settings.*f.member;
        if (!value) continue;
        std::string written = *value;
        // Resolved against the current directory, so the preset still finds the file when it is
        // saved in another folder.
        if (f.isPath) written = std::filesystem::absolute(written).lexically_normal().string();
        text += std::string(f.name) + " = " + written + "\n";
    }
    return text;
}

}  // namespace lumo::host
