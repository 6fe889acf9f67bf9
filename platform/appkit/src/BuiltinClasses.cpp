/*
 * Tells the class registry which classes an interface file may name and which attributes each
 * accepts. An attribute is a function that checks a property-list value, then applies it to the
 * object through an ordinary setter; on a bad value it returns false and puts the reason in
 * *error. The template helpers build these functions for plain numbers, booleans and colours,
 * while attributes with ranges, defaults or several parts have their own lambdas. Attributes act
 * on the object at once, so some depend on what was applied before them, as selectedIndex does on
 * items.
 */
#include "BuiltinClasses.h"

#include "NibValues.h"
#include "appkit/ClassRegistry.h"
#include "appkit/ImageView.h"
#include "appkit/PopUpButton.h"
#include "appkit/Stepper.h"
#include "appkit/TextField.h"

namespace appkit_internal {
namespace {

using Attribute = ClassDescription::Attribute;

// Returns false so that a caller can report and give up in one return statement. A null error
// drops the message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// The returned function outlives this call, so it holds copies of its captures. For `what` that
// copies only the pointer: pass a string literal. The object must be a T or a subclass, because
// the result of the cast goes to apply unchecked.
template <class T, class F>
Attribute numberAttr(const char* what, F apply) {
    return [what, apply](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
        double d = 0;
        if (!numberValue(v, &d)) return fail(error, std::string(what) + " wants a number, not " + describeKind(v));
        apply(as<T>(o), d);
        return true;
    };
}

template <class T, class F>
Attribute boolAttr(const char* what, F apply) {
    return [what, apply](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
        bool b = false;
        if (!boolValue(v, &b)) return fail(error, std::string(what) + " wants YES or NO");
        apply(as<T>(o), b);
        return true;
    };
}

// A value that is not a string and a string that does not parse both end as a null colour and
// share one message. The setter gets a borrowed pointer: the reference held here ends on return,
// so a setter that keeps the colour has to retain it.
template <class T, class F>
Attribute colourAttr(const char* what, F apply) {
    return [what, apply](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
        const NSString* s = stringValue(v);
        Ref<NSColor> c = s ? NSColor::colorWithHexString(s->view()) : nullptr;
        if (!c) return fail(error, std::string(what) + " wants a colour \"#rrggbb\" or \"#rrggbbaa\"");
        apply(as<T>(o), c.get());
        return true;
    };
}

// May yield nullptr when the font is not installed; the callers check for that before they touch
// the control.
Ref<NSFont> systemFont(double size, bool bold) {
    return bold ? NSFont::boldSystemFontOfSize(size) : NSFont::systemFontOfSize(size);
}

// Takes the short form, a bare title, or a dictionary. The item is built completely before it is
// added, so a bad key leaves the pop-up without a half-configured entry.
bool addPopUpItem(NSPopUpButton* p, const NSObject* v, std::string* error) {
    if (const NSString* s = stringValue(v)) {
        p->addItemWithTitle(s);
        return true;
    }
    const NSDictionary* d = as<NSDictionary>(v);
    if (!d) return fail(error, "items: each item is a title or a dictionary, not " + describeKind(v));
    Ref<NSMenuItem> item;
    bool separator = false;
    // With no separator key the flag stays false. `separator = NO` is accepted too, and then the
    // item needs a title like any other.
    if (const NSObject* sep = d->objectForKey("separator"); sep && (!boolValue(sep, &separator)))
        return fail(error, "items: separator wants YES or NO");
    const NSString* title = stringForKey(d, "title");
    if (separator) {
        item = NSMenuItem::separatorItem();
        // A title given for a separator replaces the default one; the item remains a separator.
        if (title) item->setTitle(title->view());
    } else {
        if (!title) return fail(error, "items: an item needs a title");
        item = NSMenuItem::itemWithTitle(title->view());
    }
    // Title and separator decided how the item was made, so they are skipped here. The remaining
    // keys do not depend on each other, so their order does not matter. An unknown key fails the
    // load, which brings a misspelt one to light.
    for (const auto& [key, value] : d->entries()) {
        const std::string_view k = key->view();
        if (k == "title" || k == "separator") continue;
        if (k == "toolTip") {
            const NSString* t = stringValue(value.get());
            if (!t) return fail(error, "items: toolTip wants a string");
            item->setToolTip(t);
        } else if (k == "enabled") {
            bool b = true;
            if (!boolValue(value.get(), &b)) return fail(error, "items: enabled wants YES or NO");
            item->setEnabled(b);
        } else if (k == "tag") {
            long t = 0;
            if (!integerValue(value.get(), &t)) return fail(error, "items: tag wants a whole number");
            item->setTag(t);
        } else {
            return fail(error, "items: unknown item key \"" + std::string(k) + "\"");
        }
    }
    p->addItem(item.get());
    return true;
}

}  // namespace

void registerBuiltinClasses() {
    // The root of the hierarchy: the empty string stands for no superclass.
    ClassRegistry::registerClass<NSObject>("NSObject", "");

    // The second argument names the superclass whose attributes are accepted as well, so `hidden`
    // also works on an NSStepper. It must match the name that class is registered under.
    ClassRegistry::registerClass<NSView>("NSView", "NSObject")
        .attribute("hidden", boolAttr<NSView>("hidden", [](NSView* v, bool b) { v->setHidden(b); }))
        .attribute("backgroundColor",
                   colourAttr<NSView>("backgroundColor", [](NSView* v, NSColor* c) { v->setBackgroundColor(c); }))
        .attribute("borderColor", colourAttr<NSView>("borderColor", [](NSView* v, NSColor* c) { v->setBorderColor(c); }))
        .attribute("cornerRadius",
                   numberAttr<NSView>("cornerRadius", [](NSView* v, double d) { v->setCornerRadius(d); }));

    // Font: size and weight, applied in either order.
    ClassRegistry::registerClass<NSControl>("NSControl", "NSView")
        .attribute("enabled", boolAttr<NSControl>("enabled", [](NSControl* c, bool b) { c->setEnabled(b); }))
        .attribute("fontSize", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            double d = 0;
            if (!numberValue(v, &d) || d <= 0 || d > 400) return fail(error, "fontSize wants a size in points");
            auto* c = as<NSControl>(o);
            // Keeps the weight the control already has; a control without a font gets the regular
            // one.
            Ref<NSFont> f = systemFont(d, c->font() && c->font()->isBold());
            if (!f) return fail(error, "fontSize: DejaVu Sans is not installed");
            c->setFont(f.get());
            return true;
        })
        .attribute("bold", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            bool b = false;
            if (!boolValue(v, &b)) return fail(error, "bold wants YES or NO");
            auto* c = as<NSControl>(o);
            // Keeps the present size, or takes 13 when there is no font. For a control without
            // one, `bold = YES; fontSize = 72` makes 13 bold, then 72 bold; the other order makes
            // 72 regular, then 72 bold.
            Ref<NSFont> f = systemFont(c->font() ? c->font()->pointSize() : 13, b);
            if (!f) return fail(error, "bold: DejaVu Sans is not installed");
            c->setFont(f.get());
            return true;
        })
        .attribute("alignment", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            const NSString* s = stringValue(v);
            // A value that is not a string becomes empty text, which matches no name and ends in
            // the error below.
            const std::string_view t = s ? s->view() : std::string_view();
            auto* c = as<NSControl>(o);
            if (t == "left") c->setAlignment(NSTextAlignmentLeft);
            else if (t == "center") c->setAlignment(NSTextAlignmentCenter);
            else if (t == "right") c->setAlignment(NSTextAlignmentRight);
            else return fail(error, "alignment wants left, center or right");
            return true;
        });

    ClassRegistry::registerClass<NSTextField>("NSTextField", "NSControl")
        .attribute("stringValue", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            const NSString* s = stringValue(v);
            if (!s) return fail(error, "stringValue wants a string, not " + describeKind(v));
            as<NSTextField>(o)->setStringValue(s);
            return true;
        })
        .attribute("floatValue",
                   numberAttr<NSTextField>("floatValue", [](NSTextField* t, double d) { t->setFloatValue(static_cast<float>(d)); }))
        .attribute("fractionDigits", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            long n = 0;
            // The field's own -1, meaning no number format, is refused here: a file gets that by
            // leaving the attribute out.
            if (!integerValue(v, &n) || n < 0 || n > 12) return fail(error, "fractionDigits wants 0 to 12");
            as<NSTextField>(o)->setFractionDigits(static_cast<int>(n));
            return true;
        })
        .attribute("editable", boolAttr<NSTextField>("editable", [](NSTextField* t, bool b) { t->setEditable(b); }))
        .attribute("drawsBackground",
                   boolAttr<NSTextField>("drawsBackground", [](NSTextField* t, bool b) { t->setDrawsBackground(b); }))
        .attribute("textColor",
                   colourAttr<NSTextField>("textColor", [](NSTextField* t, NSColor* c) { t->setTextColor(c); }));

    // The setters keep the value within the range as it stands, so the order in the file matters.
    // With the default range of 0 to 100, `value = 440` written before `maxValue = 500` is cut to
    // 100 and stays there; written after it, 440 is kept.
    ClassRegistry::registerClass<NSStepper>("NSStepper", "NSControl")
        .attribute("minValue", numberAttr<NSStepper>("minValue", [](NSStepper* s, double d) { s->setMinValue(d); }))
        .attribute("maxValue", numberAttr<NSStepper>("maxValue", [](NSStepper* s, double d) { s->setMaxValue(d); }))
        .attribute("increment", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            double d = 0;
            // Written as !(d > 0) so that a NaN is refused too; d <= 0 would let it through. The
            // setter ignores a bad increment silently, while the check here reports it.
            if (!numberValue(v, &d) || !(d > 0)) return fail(error, "increment wants a number above 0");
            as<NSStepper>(o)->setIncrement(d);
            return true;
        })
        .attribute("value", numberAttr<NSStepper>("value", [](NSStepper* s, double d) { s->setDoubleValue(d); }))
        .attribute("valueWraps", boolAttr<NSStepper>("valueWraps", [](NSStepper* s, bool b) { s->setValueWraps(b); }));

    ClassRegistry::registerClass<NSPopUpButton>("NSPopUpButton", "NSControl")
        .attribute("items", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            const NSArray* items = as<NSArray>(v);
            if (!items) return fail(error, "items wants an array, not " + describeKind(v));
            auto* p = as<NSPopUpButton>(o);
            // Appends to whatever items the pop-up already has and stops at the first bad one.
            // Items before it stay added, but the false result makes the whole load fail.
            for (size_t i = 0; i < items->count(); ++i)
                if (!addPopUpItem(p, items->objectAtIndex(i), error)) return false;
            return true;
        })
        .attribute("selectedIndex", [](NSObject* o, const NSObject* v, const NibContext&, std::string* error) {
            long n = 0;
            auto* p = as<NSPopUpButton>(o);
            // With three items, -1 to 2 are accepted and 3 is refused; with no items yet, only -1
            // is. The setter would turn an index out of range into no selection, so the check
            // comes first to report it. The first item added is already selected, so 0 need not be
            // written.
            if (!integerValue(v, &n) || n < -1 || n >= p->numberOfItems())
                return fail(error, "selectedIndex wants the index of an item (items come first)");
            p->selectItemAtIndex(n);
            return true;
        });

    // The one attribute here that uses the context: the image is looked up in the bundle passed to
    // the load.
    ClassRegistry::registerClass<NSImageView>("NSImageView", "NSControl")
        .attribute("image", [](NSObject* o, const NSObject* v, const NibContext& context, std::string* error) {
            const NSString* s = stringValue(v);
            if (!s) return fail(error, "image wants a resource name, not " + describeKind(v));
            // A missing image resource yields no image, as everywhere else: the
            // view shows nothing, and the load goes on.
            const std::string path = context.bundle ? context.bundle->pathForResource(s->view(), "tiff") : std::string();
            // An empty path, as when there is no bundle, skips the file read. setImage then gets
            // nullptr, which also clears an image set earlier.
            Ref<NSImage> image = path.empty() ? nullptr : NSImage::initWithContentsOfFile(path);
            as<NSImageView>(o)->setImage(image.get());
            return true;
        });
}

}  // namespace appkit_internal
