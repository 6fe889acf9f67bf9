#pragma once
namespace appkit_internal {
// NSObject, NSView, NSControl, NSTextField, NSStepper, NSPopUpButton,
// NSImageView, with the interface file's attributes for each.
// [main thread]
void registerBuiltinClasses();
}
