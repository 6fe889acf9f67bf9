#pragma once
// Controls: views that send an action to a target. Setting a value from code
// never sends the action; the user* methods stand for what a person does (a
// host, a test or a live window calls them) and send it, with the control as
// sender. The target is not retained. [main thread], like every view.
#include "appkit/Font.h"
#include "appkit/View.h"

enum NSTextAlignment : NSInteger {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
};

class NSControl : public NSView {
public:
    void setTarget(NSObject* target) { mTarget = target; }
    NSObject* target() const { return mTarget; }
    // A selector name such as "iaTuningChanged:"; "" for none.
    void setAction(std::string selector) { mAction = std::move(selector); }
    const std::string& action() const { return mAction; }
    // Sends the action to the target through the class registry. false when
    // there is no target or action, or the target's class has no such action.
    bool sendAction();

    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled);

    void setFont(NSFont* font);
    NSFont* font() const;  // the system font of 13 points by default; nullptr only without DejaVu Sans
    void setAlignment(NSTextAlignment a);
    NSTextAlignment alignment() const { return mAlignment; }

    // Adds "enabled" (and "action" when set).
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

protected:
    NSObject* mTarget = nullptr;
    std::string mAction;
    bool mEnabled = true;
    mutable Ref<NSFont> mFont;
    NSTextAlignment mAlignment = NSTextAlignmentLeft;
};
