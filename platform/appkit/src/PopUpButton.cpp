/*
 * Keeps the items of a pop-up button, tracks which one is selected and draws the closed button
 * with that item's title. mSelected is an index into mItems, or -1 for no selection; adding,
 * removing and selecting keep it in step and ask for a redraw. Code selects through
 * selectItemAtIndex, which sends no action, while a person's choice goes through
 * userSelectItemAtIndex, which checks the item first and then sends the action.
 */
#include "appkit/PopUpButton.h"

#include "ControlStyle.h"

using namespace appkit_internal;

Ref<NSMenuItem> NSMenuItem::itemWithTitle(std::string_view title) {
    auto item = Ref<NSMenuItem>::adopt(new NSMenuItem());
    item->setTitle(title);
    return item;
}

Ref<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = itemWithTitle("\u2014");
    item->mSeparator = true;
    return item;
}

void NSMenuItem::setTitle(std::string_view title) { mTitle = make<NSString>(std::string(title)); }

void NSMenuItem::setToolTip(const NSString* tip) { mToolTip = Ref<NSString>::retain(const_cast<NSString*>(tip)); }

void NSMenuItem::setToolTip(std::string_view tip) { mToolTip = make<NSString>(std::string(tip)); }

bool NSMenuItem::instancesRespondToSelector(std::string_view selector) {
    for (const char* s : {"setToolTip:", "toolTip", "setTitle:", "title", "setEnabled:", "isEnabled", "setTag:", "tag",
                          "isSeparatorItem"})
        if (selector == s) return true;
    return false;
}

const char* NSMenuItem::className() const { return "NSMenuItem"; }

// ---------------------------------------------------------------------------

void NSPopUpButton::addItem(NSMenuItem* item) {
    if (!item) return;
    mItems.push_back(Ref<NSMenuItem>::retain(item));
    // The first item of an empty button becomes the selection by itself, unless it is a separator;
    // items added after a leading separator do not select themselves either.
    if (mItems.size() == 1 && !item->isSeparatorItem()) mSelected = 0;
    setNeedsDisplay(true);
}

void NSPopUpButton::addItemWithTitle(std::string_view title) { addItem(NSMenuItem::itemWithTitle(title).get()); }

void NSPopUpButton::addItemWithTitle(const NSString* title) {
    addItemWithTitle(title ? title->view() : std::string_view());
}

void NSPopUpButton::removeAllItems() {
    if (mItems.empty() && mSelected == -1) return;
    mItems.clear();
    mSelected = -1;
    setNeedsDisplay(true);
}

void NSPopUpButton::removeItemAtIndex(NSInteger index) {
    if (index < 0 || index >= numberOfItems()) return;
    mItems.erase(mItems.begin() + index);
    // Keeps the same item selected while the indices shift. With item 3 selected, removing item 1
    // makes it 2, removing item 3 leaves -1, and removing item 5 changes nothing.
    if (mSelected == index) mSelected = -1;
    else if (mSelected > index) --mSelected;
    setNeedsDisplay(true);
}

void NSPopUpButton::selectItemAtIndex(NSInteger index) {
    // An index outside the list clears the selection instead of being ignored: with 3 items, 3 and
    // -5 both become -1. Separators and disabled items are accepted here.
    const NSInteger next = index >= 0 && index < numberOfItems() ? index : -1;
    if (next == mSelected) return;
    mSelected = next;
    setNeedsDisplay(true);
}

NSMenuItem* NSPopUpButton::itemAtIndex(NSInteger index) const {
    return index >= 0 && index < numberOfItems() ? mItems[static_cast<size_t>(index)].get() : nullptr;
}

NSString* NSPopUpButton::titleOfSelectedItem() const {
    static NSString* const empty = make<NSString>(std::string()).leak();
    NSMenuItem* item = selectedItem();
    return item ? item->title() : empty;
}

Ref<NSArray> NSPopUpButton::itemTitles() const {
    auto titles = NSArray::array();
    for (const auto& item : mItems) titles->addObject(item->title());
    return titles;
}

bool NSPopUpButton::userSelectItemAtIndex(NSInteger index) {
    // A bad index comes back as nullptr and is refused with the rest. The action is sent after
    // mSelected is set, so its receiver reads the new choice, and also when the chosen item was
    // already selected.
    NSMenuItem* item = itemAtIndex(index);
    if (!mEnabled || !item || !item->isEnabled() || item->isSeparatorItem()) return false;
    selectItemAtIndex(index);
    sendAction();
    return true;
}

void NSPopUpButton::drawRect(const NSRect&) {
    const NSRect b = bounds();
    style::drawBox(b, 4, style::kButtonTop, style::kButtonBottom, style::kButtonBorder);
    // The arrows get 18 points, or a quarter of the width below 72. At width 100 the text has 100
    // - 8 - 18 - 4 = 70 points and the arrows centre on 87; at width 40 they get 10, the text 18,
    // and the centre is 31.
    const double arrows = std::min(18.0, b.size.width / 4);
    Ref<NSColor> colour = Ref<NSColor>::retain(NSColor::textColor());
    style::Rgba glyph = style::kGlyph;
    if (!mEnabled) {
        colour = colour->colorWithAlphaComponent(style::kDisabledAlpha);
        glyph.a *= style::kDisabledAlpha;
    }
    const NSRect textRect = NSMakeRect(8, 0, std::max(0.0, b.size.width - 8 - arrows - 4), b.size.height);
    {
        // Long titles are cut at the arrows rather than drawn over them.
        NSGraphicsContext* c = NSGraphicsContext::currentContext();
        cairo_t* cr = c ? c->cairo() : nullptr;
        if (cr) {
            const NSRect d = c->deviceRect(textRect);
            cairo_save(cr);
            cairo_rectangle(cr, d.origin.x, d.origin.y, d.size.width, d.size.height);
            cairo_clip(cr);
        }
        style::drawText(titleOfSelectedItem()->view(), textRect, font(), colour.get(), NSTextAlignmentLeft);
        // Ends the clip before the arrows are drawn, which lie outside the text rectangle.
        if (cr) cairo_restore(cr);
    }
    const double cx = std::round(b.size.width - arrows / 2 - 4), cy = b.size.height / 2;
    style::drawTriangle(NSMakePoint(cx, cy + 3.5), 3.5, 4, true, glyph);
    style::drawTriangle(NSMakePoint(cx, cy - 3.5), 3.5, 4, false, glyph);
}

void NSPopUpButton::inspectState(NSDictionary* state) const {
    NSControl::inspectState(state);
    state->setObject(NSNumber::numberWithInt(mSelected).get(), "selected");
    state->setObject(itemTitles().get(), "titles");
    auto tips = NSArray::array();
    // One entry per item, an empty string where there is no tool tip, so toolTips and titles match
    // by index.
    for (const auto& item : mItems) {
        if (NSString* t = item->toolTip()) tips->addObject(t);
        else tips->addObject(make<NSString>(std::string()).get());
    }
    state->setObject(tips.get(), "toolTips");
    state->setObject(NSNumber::numberWithInt(numberOfItems()).get(), "numberOfItems");
}

const char* NSPopUpButton::className() const { return "NSPopUpButton"; }
