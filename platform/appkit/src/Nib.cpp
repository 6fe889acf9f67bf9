/*
 * Builds a tree of objects from a property list and wires them to each other and to an owner.
 * Loading by name finds a path, loading a file yields text, and the text goes to a Loader. The
 * Loader first creates the objects with their attributes and subviews, then checks the connections
 * against the ids it has collected, and only records them. Outlets and actions are set at the end,
 * once everything has passed, so a failed load leaves the owner's outlets as they were.
 */
#include "appkit/Nib.h"

#include "NibValues.h"
#include "appkit/ClassRegistry.h"
#include "appkit/Control.h"

#include <map>
#include <set>

using namespace appkit_internal;

namespace {

constexpr const char* kOwnerId = "File's Owner";
// That is 4,194,304 bytes. A file of exactly this size is still accepted.
constexpr size_t kMaxFileBytes = 4 << 20;  // an interface file is a few kilobytes

// The pointers here hold no references. Created objects stay alive through mObjects, and the owner
// must be kept alive by the caller during the load.
struct PendingOutlet {
    const ClassDescription::Outlet* outlet;
    NSObject* from;
    NSObject* to;
};
struct PendingAction {
    NSControl* control;
    NSObject* target;
    std::string selector;
};

// A Loader serves a single load: its id map, pending lists and duplicate checks are not reset, so
// a second run would meet the ids of the first.
class Loader {
public:
    Loader(NSObject* owner, NSBundle* bundle, std::string source) : mOwner(owner), mSource(std::move(source)) {
        mContext.bundle = bundle;
    }

    // On failure topLevelObjects is not touched, and error, if given, gets the first problem
    // found, with the source name in front.
    bool load(std::string_view text, Ref<NSArray>* topLevelObjects, std::string* error) {
        const bool ok = run(text);
        if (!ok) {
            if (error) *error = mSource + ": " + mError;
            return false;
        }
        // Connections are made while mObjects still holds every created object, and before the
        // top-level ones are handed out.
        apply();
        // The Loader's own references end with it. The array keeps the top-level objects alive for
        // a caller that asks for them; otherwise the leaked references do.
        if (topLevelObjects) {
            auto array = NSArray::array();
            for (const Ref<NSObject>& o : mTopLevel) array->addObject(o.get());
            *topLevelObjects = array;
        } else {
            // The platform's rule: the owner takes over one reference to each.
            for (Ref<NSObject>& o : mTopLevel) o.leak();
        }
        return true;
    }

private:
    // The result is always false, so a caller can record the message and give up in one return
    // statement.
    bool fail(std::string message) {
        mError = std::move(message);
        return false;
    }

    bool run(std::string_view text) {
        PropertyListError perr;
        Ref<NSObject> root = PropertyList::parse(text, &perr);
        if (!root) {
            if (perr.line) return fail("line " + std::to_string(perr.line) + ": " + perr.message);
            return fail("not a property list: " + perr.message);
        }
        const NSDictionary* top = as<NSDictionary>(root.get());
        if (!top) return fail("the top level must be a dictionary, not " + describeKind(root.get()));
        // Unknown keys are errors, here and in the nested dictionaries, so a misspelt "conections"
        // is reported instead of silently dropping the wiring.
        for (const auto& [key, value] : top->entries()) {
            const std::string_view k = key->view();
            if (k != "format" && k != "objects" && k != "connections")
                return fail("unknown top-level key \"" + std::string(k) + "\"");
        }
        long format = 0;
        // integerValue reads text as well as typed numbers, so both the string "1" and the number
        // 1 pass.
        if (!integerValue(top->objectForKey("format"), &format) || format != 1)
            return fail("format must be 1");
        const NSArray* objects = arrayForKey(top, "objects");
        if (!objects) return fail("objects must be an array");
        // All objects are made before any connection is looked at, so a connection may name any
        // object, whatever their order in the file.
        for (size_t i = 0; i < objects->count(); ++i) {
            Ref<NSObject> o;
            if (!makeObject(objects->objectAtIndex(i), "objects[" + std::to_string(i) + "]", &o)) return false;
            mTopLevel.push_back(o);
        }
        // The connections key may be left out, but if present it must hold an array.
        if (const NSObject* c = top->objectForKey("connections")) {
            const NSArray* connections = as<NSArray>(c);
            if (!connections) return fail("connections must be an array");
            for (size_t i = 0; i < connections->count(); ++i)
                if (!connect(connections->objectAtIndex(i), "connections[" + std::to_string(i) + "]")) return false;
        }
        return true;
    }

    // Calls itself for subviews, and sets *out only when the object and everything below it
    // succeeded. Messages use the position, such as objects[2], until the id is known, and the id
    // from then on.
    bool makeObject(const NSObject* item, const std::string& where, Ref<NSObject>* out) {
        const NSDictionary* d = as<NSDictionary>(item);
        if (!d) return fail(where + ": an object must be a dictionary");
        for (const auto& [key, value] : d->entries()) {
            const std::string_view k = key->view();
            if (k != "class" && k != "id" && k != "frame" && k != "attributes" && k != "subviews")
                return fail(where + ": unknown key \"" + std::string(k) + "\"");
        }
        const NSString* idString = stringForKey(d, "id");
        if (!idString || idString->view().empty()) return fail(where + ": an object needs an id");
        const std::string id = idString->UTF8String();
        const std::string at = "object '" + id + "'";
        // resolve() tests for this id before it looks in the map, so an object carrying it could
        // never be connected.
        if (id == kOwnerId) return fail(at + ": the id \"File's Owner\" names the owner");
        // Nested subviews share the one map with top-level objects, so an id must be unique in the
        // whole file.
        if (mObjects.count(id)) return fail(at + ": the id is used twice");
        const NSString* className = stringForKey(d, "class");
        if (!className) return fail(at + ": an object needs a class");
        const ClassDescription* cls = ClassRegistry::classNamed(className->view());
        if (!cls) return fail(at + ": unknown class '" + className->UTF8String() + "'");

        NSRect frame = NSZeroRect;
        const NSObject* frameValue = d->objectForKey("frame");
        // A view must have a valid frame. For other classes a frame or subviews is an error rather
        // than being ignored.
        if (cls->isView()) {
            if (!readFrame(frameValue, &frame)) return fail(at + ": frame must be (x, y, width, height), finite, size not negative");
        } else if (frameValue || d->objectForKey("subviews")) {
            return fail(at + ": class '" + cls->name() + "' is not a view: no frame or subviews");
        }
        Ref<NSObject> object = cls->instantiate(frame);
        if (!object) {
            return fail(at + ": " + (cls->isView() ? "initWithFrame: of '" : "init of '") + cls->name() +
                        "' yielded no object");
        }
        NSView* view = as<NSView>(object.get());
        if (view) view->setIdentifier(id);
        // Entered before the subviews are built, so a child that repeats its parent's id is
        // refused.
        mObjects[id] = object;

        if (const NSObject* a = d->objectForKey("attributes")) {
            const NSDictionary* attributes = as<NSDictionary>(a);
            if (!attributes) return fail(at + ": attributes must be a dictionary");
            // Attributes are set before subviews are added and before any outlet or action is
            // connected, so a setter cannot count on those.
            for (const auto& [key, value] : attributes->entries()) {
                const ClassDescription::Attribute* setter = cls->attribute(key->view());
                if (!setter) return fail(at + ": class '" + cls->name() + "' has no attribute '" + key->UTF8String() + "'");
                std::string why;
                // The context gives the setter the resource bundle. A refused value ends the whole
                // load, with the setter's reason in the message.
                if (!(*setter)(object.get(), value.get(), mContext, &why)) return fail(at + ": " + why);
            }
        }
        // The earlier check has turned away subviews on classes that are not views, so addSubview
        // below relies on isView() agreeing with the cast that set view.
        if (const NSObject* s = d->objectForKey("subviews")) {
            const NSArray* subviews = as<NSArray>(s);
            if (!subviews) return fail(at + ": subviews must be an array");
            // Each child is complete, with its own subviews, before it joins its parent, and
            // children are added in file order.
            for (size_t i = 0; i < subviews->count(); ++i) {
                Ref<NSObject> child;
                if (!makeObject(subviews->objectAtIndex(i), at + " subviews[" + std::to_string(i) + "]", &child))
                    return false;
                NSView* childView = as<NSView>(child.get());
                if (!childView) return fail(at + ": a subview must be a view");
                view->addSubview(childView);
            }
        }
        *out = object;
        return true;
    }

    // Takes exactly four numbers, as text or typed: ("10", "20", "100", "30") is a frame at (10,
    // 20), 100 wide and 30 high. *out may be written even when the result is false, so it counts
    // only on success.
    static bool readFrame(const NSObject* v, NSRect* out) {
        const NSArray* a = as<NSArray>(v);
        if (!a || a->count() != 4) return false;
        double n[4];
        for (size_t i = 0; i < 4; ++i)
            if (!numberValue(a->objectAtIndex(i), &n[i])) return false;
        *out = NSMakeRect(n[0], n[1], n[2], n[3]);
        return NSIsValidFrame(*out);
    }

    // Null stands for an unknown id and also for the owner's id when no owner was given. connect()
    // tells the two apart to choose its message.
    NSObject* resolve(const NSString* id) const {
        if (!id) return nullptr;
        if (id->view() == kOwnerId) return mOwner;
        auto it = mObjects.find(id->UTF8String());
        return it == mObjects.end() ? nullptr : it->second.get();
    }

    // Checks one connection completely and queues it. No object is changed here, so a later bad
    // connection leaves no half-made wiring.
    bool connect(const NSObject* item, const std::string& where) {
        const NSDictionary* d = as<NSDictionary>(item);
        if (!d) return fail(where + ": a connection must be a dictionary");
        for (const auto& [key, value] : d->entries()) {
            const std::string_view k = key->view();
            if (k != "outlet" && k != "action" && k != "from" && k != "to")
                return fail(where + ": unknown key \"" + std::string(k) + "\"");
        }
        const NSString* outletName = stringForKey(d, "outlet");
        const NSString* selector = stringForKey(d, "action");
        // The two tests are equal when both names are present and when both are absent, so one
        // comparison refuses both cases.
        if ((outletName != nullptr) == (selector != nullptr))
            return fail(where + ": a connection has either an outlet or an action");
        const NSString* fromId = stringForKey(d, "from");
        const NSString* toId = stringForKey(d, "to");
        if (!fromId || !toId) return fail(where + ": a connection needs from and to");
        NSObject* from = resolve(fromId);
        NSObject* to = resolve(toId);
        if (!from) {
            if (fromId->view() == kOwnerId) return fail(where + ": the file names its owner, but none was given");
            return fail(where + ": unknown object '" + fromId->UTF8String() + "'");
        }
        if (!to) {
            if (toId->view() == kOwnerId) return fail(where + ": the file names its owner, but none was given");
            return fail(where + ": unknown object '" + toId->UTF8String() + "'");
        }
        const ClassDescription* fromClass = ClassRegistry::classOf(from);

        if (outletName) {
            const std::string name = outletName->UTF8String();
            // The owner is the one object that was not created through the registry, so its class
            // may be unknown there.
            if (!fromClass) return fail(where + ": the class of '" + fromId->UTF8String() + "' is not registered");
            const ClassDescription::Outlet* outlet = fromClass->outlet(name);
            if (!outlet) return fail(where + ": class '" + fromClass->name() + "' has no outlet '" + name + "'");
            // Checking the target's type now matters because apply() has no way to report a
            // failure.
            if (!outlet->accepts(from, to))
                return fail(where + ": outlet '" + name + "' of '" + fromClass->name() + "' cannot hold a '" +
                            ClassRegistry::classNameOf(to) + "'");
            // The key is the object together with the outlet name: two objects may each have an
            // outlet of the same name, but one outlet cannot be filled twice.
            if (!mOutletKeys.insert({from, name}).second)
                return fail(where + ": outlet '" + name + "' of '" + fromId->UTF8String() + "' is connected twice");
            mOutlets.push_back({outlet, from, to});
            return true;
        }

        NSControl* control = as<NSControl>(from);
        if (!control) return fail(where + ": '" + fromId->UTF8String() + "' is not a control and sends no action");
        const std::string sel = selector->UTF8String();
        const ClassDescription* toClass = ClassRegistry::classOf(to);
        if (!toClass || !toClass->action(sel))
            return fail(where + ": '" + toId->UTF8String() + "' has no action '" + sel + "'");
        // A control is given one target and one selector, so a second connection would replace the
        // first. Several controls may still share a target.
        if (!mActionSenders.insert(control).second)
            return fail(where + ": '" + fromId->UTF8String() + "' sends two actions");
        mActions.push_back({control, to, sel});
        return true;
    }

    // Runs only after run() has succeeded. Outlets are set before targets and actions, each group
    // in file order.
    void apply() {
        for (const PendingOutlet& o : mOutlets) o.outlet->set(o.from, o.to);
        for (const PendingAction& a : mActions) {
            a.control->setTarget(a.target);
            a.control->setAction(a.selector);
        }
    }

    NSObject* mOwner;
    std::string mSource;
    NibContext mContext;
    std::string mError;
    // Every created object by id, nested subviews included. mTopLevel lists just the entries of
    // the objects array, the ones handed to the caller.
    std::map<std::string, Ref<NSObject>> mObjects;
    std::vector<Ref<NSObject>> mTopLevel;
    std::vector<PendingOutlet> mOutlets;
    std::set<std::pair<NSObject*, std::string>> mOutletKeys;
    std::vector<PendingAction> mActions;
    std::set<NSControl*> mActionSenders;
};

}  // namespace

bool loadNibText(std::string_view text, NSObject* owner, NSBundle* resourceBundle, Ref<NSArray>* topLevelObjects,
                 std::string* error) {
    return Loader(owner, resourceBundle, "interface text").load(text, topLevelObjects, error);
}

bool loadNibFile(const std::string& path, NSObject* owner, NSBundle* resourceBundle, Ref<NSArray>* topLevelObjects,
                 std::string* error) {
    Ref<NSData> data = NSData::dataWithContentsOfFile(path);
    if (!data) {
        if (error) *error = path + ": cannot read the interface file";
        return false;
    }
    // The limit is tested before the bytes are decoded and parsed.
    if (data->length() > kMaxFileBytes) {
        if (error) *error = path + ": too large for an interface file";
        return false;
    }
    // Decoding drops a byte-order mark.
    Ref<NSString> text = NSString::stringWithBytes(data->bytes(), data->length(), NSUTF8StringEncoding);
    if (!text) {
        if (error) *error = path + ": not UTF-8 text";
        return false;
    }
    // The view passed on points into text, which therefore has to live until load() returns.
    return Loader(owner, resourceBundle, path).load(text->view(), topLevelObjects, error);
}

bool loadNibNamed(NSBundle* bundle, std::string_view name, NSObject* owner, Ref<NSArray>* topLevelObjects,
                  std::string* error) {
    if (!bundle) {
        if (error) *error = std::string(name) + ": no bundle to load the interface file from";
        return false;
    }
    // The bundle that holds the interface file is also passed on as the one that attribute values
    // use for resources.
    const std::string path = bundle->pathForResource(name, kNibFileType);
    if (path.empty()) {
        if (error) *error = std::string(name) + "." + kNibFileType + ": no such interface file in " + bundle->bundlePath();
        return false;
    }
    return loadNibFile(path, owner, bundle, topLevelObjects, error);
}

// The bundle of the owner's class is preferred, with the main bundle as fallback. No array is
// requested, so the top-level references are left to the owner, and no error text is collected, so
// a caller learns only that loading failed.
bool loadNibNamed(std::string_view name, NSObject* owner) {
    const ClassDescription* cls = ClassRegistry::classOf(owner);
    NSBundle* bundle = cls ? cls->bundle() : nullptr;
    if (!bundle) bundle = NSBundle::mainBundle();
    return loadNibNamed(bundle, name, owner, nullptr, nullptr);
}
