/*
 * Reads Scala scale and map files, proves that they parse, and hands their texts to the panel.
 * readScaleFiles loads through readScalaText and keeps the text beside the names, while
 * sendScaleFiles packs both into a dictionary for the setScale: action. The panel is given the
 * original text, not the parsed scale.
 */
#include "ScaleFiles.h"

#include "HostError.h"
#include "PanelHost.h"
#include "appkit/AppKit.h"
#include "core/KeyboardMap.h"
#include "core/ScalaScale.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace lumo::host {
namespace {

// Far beyond any scale or map the format's degree limits allow.
constexpr size_t kLargestScalaFile = 4 << 20;

}  // namespace

std::string readScalaText(const std::string& path) {
    // The pointer closes the file on every way out, the throws below included.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw systemError(path, "cannot read", errno);
    std::string text;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, n);
        // Tested after each piece, so an endless input stops soon after the limit; exactly 4194304
        // bytes still pass.
        if (text.size() > kLargestScalaFile) throw HostError(path + ": too large for a Scala file");
    }
    // The stream can report an error with errno at 0, and EIO then stands in as the reason.
    if (std::ferror(file.get())) throw systemError(path, "cannot read", errno ? errno : EIO);
    return text;
}

ScaleFiles readScaleFiles(const std::string& scalePath, const std::optional<std::string>& mapPath) {
    ScaleFiles files;
    files.scaleName = scalePath;
    files.scaleText = readScalaText(scalePath);
    if (mapPath) {
        files.mapName = *mapPath;
        files.mapText = readScalaText(*mapPath);
    }
    try {
        const core::Scale scale = core::parseScale(files.scaleText, files.scaleName);
        files.degreeCount = scale.degreeCount();
        files.description = scale.description;
        // The parsed map is dropped: the call is made only for the error it throws on a malformed
        // map.
        if (files.mapText) core::parseKeyboardMap(*files.mapText, *files.mapName);
    } catch (const core::ScalaError& e) {
        throw HostError(e.message);
    }
    return files;
}

void sendScaleFiles(PanelHost& panel, const ScaleFiles& files) {
    Ref<NSDictionary> d = NSDictionary::dictionary();
    d->setObject(make<NSString>(files.scaleText).get(), "scale");
    d->setObject(make<NSString>(files.scaleName).get(), "scaleFile");
    if (files.mapText) {
        d->setObject(make<NSString>(*files.mapText).get(), "map");
        d->setObject(make<NSString>(*files.mapName).get(), "mapFile");
    }
    if (!ClassRegistry::sendAction("setScale:", panel.panelView(), d.get()))
        throw HostError("--scl " + files.scaleName + ": the panel takes no scale");
}

}  // namespace lumo::host
