#pragma once
// Interface files: an OpenStep property list, resource type "ui":
//
//   {
//     format = 1;
//     objects = (                      // top-level objects, in order
//       { class = LumoStrobeTunerCocoaUIView; id = uiFreshlyLoadedView;
//         frame = (0, 0, 720, 420);    // x, y, width, height (y up, in the superview)
//         attributes = { backgroundColor = "#16181c"; };
//         subviews = ( { class = NSTextField; id = uiNoteText; frame = (…);
//                        attributes = { fontSize = 72; bold = YES; alignment = center; }; } ); }
//     );
//     connections = (
//       { outlet = uiFreshlyLoadedView; from = "File's Owner"; to = uiFreshlyLoadedView; },
//       { outlet = uiNoteText; from = uiFreshlyLoadedView; to = uiNoteText; },
//       { action = "iaTuningChanged:"; from = uiTuningPopUpButton; to = uiFreshlyLoadedView; }
//     );
//   }
//
// Every object has a class and an id (unique in the file, also the view's
// identifier); views have a frame. "File's Owner" names the owner. Classes come
// from the class registry; attributes from the class (and its superclasses).
//
// Loading either succeeds whole or changes nothing: every object is created and
// every connection checked before any outlet or action is set. A missing file,
// text that is not a property list, an unknown class, outlet, action or
// attribute, a bad frame, a duplicate id, a connection to an unknown id or of
// the wrong kind, or a view whose initWithFrame: yields no object: the load
// fails, releases what it made and says why in *error. Attributes apply in the
// order written (a pop-up's items before its selectedIndex). [main thread]
#include "appkit/View.h"

inline constexpr const char* kNibFileType = "ui";

// Loads `name`.ui from the bundle's resources. On success the top-level
// objects are handed over: into *topLevelObjects when given, otherwise each
// keeps one reference that the owner takes over (and gives up). [main thread]
bool loadNibNamed(NSBundle* bundle, std::string_view name, NSObject* owner,
                  Ref<NSArray>* topLevelObjects = nullptr, std::string* error = nullptr);
// loadNibNamed:owner: — the bundle of the owner's registered class, else the
// main bundle.
bool loadNibNamed(std::string_view name, NSObject* owner);
// From a file path; resources (images) named by the file come from
// resourceBundle (may be nullptr: then none are found).
bool loadNibFile(const std::string& path, NSObject* owner, NSBundle* resourceBundle,
                 Ref<NSArray>* topLevelObjects = nullptr, std::string* error = nullptr);
// From the file's text.
bool loadNibText(std::string_view text, NSObject* owner, NSBundle* resourceBundle,
                 Ref<NSArray>* topLevelObjects = nullptr, std::string* error = nullptr);
