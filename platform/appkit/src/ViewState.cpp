/*
 * Turns views into dictionaries of their state, singly or as a tree keyed by identifier.
 */
#include "appkit/ViewState.h"

namespace {
void collect(const NSView* v, NSDictionary* out) {
    // Parents come before children and the first holder of an identifier wins. A view without one
    // is left out, but its subviews are still visited.
    if (!v->identifier().empty() && !out->objectForKey(v->identifier()))
        out->setObject(inspectView(v).get(), v->identifier());
    for (const Ref<NSView>& s : v->subviews()) collect(s.get(), out);
}
}  // namespace

Ref<NSDictionary> inspectView(const NSView* view) {
    auto state = NSDictionary::dictionary();
    if (view) view->inspectState(state.get());
    return state;
}

Ref<NSDictionary> inspectViewTree(const NSView* root) {
    auto out = NSDictionary::dictionary();
    if (root) collect(root, out.get());
    return out;
}
