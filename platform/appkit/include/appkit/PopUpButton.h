#pragma once
// Pop-up buttons and their menu items. Indexes are NSInteger; -1 means none.
// [main thread], like every view.
#include "appkit/Control.h"

class NSMenuItem : public NSObject {
public:
    static Ref<NSMenuItem> itemWithTitle(std::string_view title);
    // A divider between groups of items: its title is "—", and a person
    // cannot choose it.
    static Ref<NSMenuItem> separatorItem();

    NSString* title() const { return mTitle.get(); }
    void setTitle(std::string_view title);
    // nullptr when the item has none.
    NSString* toolTip() const { return mToolTip.get(); }
    void setToolTip(const NSString* tip);
    void setToolTip(const Ref<NSString>& tip) { setToolTip(tip.get()); }
    void setToolTip(std::string_view tip);
    bool isSeparatorItem() const { return mSeparator; }
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    NSInteger tag() const { return mTag; }
    void setTag(NSInteger tag) { mTag = tag; }

    // instancesRespondToSelector: for the item class: "setToolTip:", "toolTip",
    // "setTitle:", "title", "setEnabled:", "isEnabled", "setTag:", "tag",
    // "isSeparatorItem".
    static bool instancesRespondToSelector(std::string_view selector);

    const char* className() const override;
    std::string description() const override { return mTitle->UTF8String(); }

private:
    NSMenuItem() = default;
    Ref<NSString> mTitle;
    Ref<NSString> mToolTip;
    NSInteger mTag = 0;
    bool mSeparator = false;
    bool mEnabled = true;
};

class NSPopUpButton : public NSControl {
public:
    // Appends an item (titles may repeat: indexes never shift under the
    // caller). The first item added to an empty pop-up becomes selected.
    void addItemWithTitle(std::string_view title);
    void addItemWithTitle(const NSString* title);
    void addItemWithTitle(const Ref<NSString>& title) { addItemWithTitle(title.get()); }
    void addItem(NSMenuItem* item);  // retains; nullptr ignored
    void removeAllItems();           // selection becomes -1
    // Only the last item's removal keeps every other index; the selection
    // of the removed item becomes -1.
    void removeItemAtIndex(NSInteger index);
    // An index outside 0 … numberOfItems − 1 selects nothing (-1).
    void selectItemAtIndex(NSInteger index);
    NSInteger indexOfSelectedItem() const { return mSelected; }
    NSInteger numberOfItems() const { return static_cast<NSInteger>(mItems.size()); }
    NSMenuItem* itemAtIndex(NSInteger index) const;  // nullptr outside the range
    NSMenuItem* selectedItem() const { return itemAtIndex(mSelected); }
    NSString* titleOfSelectedItem() const;  // empty string when none
    Ref<NSArray> itemTitles() const;        // NSStrings

    // The person chose item `index` from the menu: selects it and sends the
    // action (also when it was already selected). false (nothing changes) when
    // the pop-up is disabled or the item does not exist, is disabled or is a
    // separator.
    bool userSelectItemAtIndex(NSInteger index);

    void drawRect(const NSRect& dirtyRect) override;
    // Adds "selected", "titles", "toolTips" ("" for none), "numberOfItems".
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

private:
    std::vector<Ref<NSMenuItem>> mItems;
    NSInteger mSelected = -1;
};
