// The interface-file loader on arbitrary text. A load either succeeds whole or
// leaves the owner untouched; what loads is drawn and inspected, so attribute
// values the loader accepted must also be safe to draw.
#include "FuzzCheck.h"
#include "appkit/ClassRegistry.h"
#include "appkit/Control.h"
#include "appkit/ViewState.h"
#include "appkit/Nib.h"
#include "appkit/Window.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The owner a file connects to: one outlet of each ownership kind and an action.
class FuzzOwner : public NSObject {
public:
    NSView* view = nullptr;
    Ref<NSControl> control;
    int actions = 0;
    void act(NSObject*) { ++actions; }
    const char* className() const override { return "FuzzOwner"; }
};

const bool registered = [] {
    ClassRegistry::registerClass<FuzzOwner>("FuzzOwner", "NSObject")
        .outlet("view", &FuzzOwner::view)
        .outlet("control", &FuzzOwner::control)
        .action("act:", &FuzzOwner::act);
    return true;
}();

// Windows stay small whatever frame the file gives.
CGFloat windowSide(CGFloat side) {
    if (!std::isfinite(side)) return 1;
    return std::clamp<CGFloat>(std::ceil(side), 1, 256);
}

void drawAndInspect(NSView* view) {
    const NSSize frameSize = view->frame().size;
    Ref<NSWindow> window = NSWindow::windowWithContentSize({windowSide(frameSize.width), windowSide(frameSize.height)});
    FUZZ_CHECK(window);
    window->setContentView(view);
    window->display();
    FUZZ_CHECK(inspectViewTree(view));
    window->setContentView(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    Ref<FuzzOwner> owner = make<FuzzOwner>();
    Ref<NSArray> objects;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!loadNibText(text, owner.get(), nullptr, &objects, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(owner->view == nullptr && !owner->control && !objects);
        return 0;
    }
    FUZZ_CHECK(objects);
    for (size_t i = 0; i < objects->count(); ++i)
        if (NSView* view = as<NSView>(objects->objectAtIndex(i))) drawAndInspect(view);
    // Outlets do not own their views; drop them before the objects go.
    owner->view = nullptr;
    owner->control.reset();
    return 0;
}
