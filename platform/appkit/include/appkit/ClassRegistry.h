#pragma once
// The class registry: classes by name, so that the interface file and the host
// can create objects from a name, connect outlets and send actions by name.
// One registry for each copy of lumo_appkit: the process's, and the LV2 UI's
// own inside its shared object. Registration and lookup may happen on any
// thread (a lock guards the tables); creating views and sending actions are
// the main thread's.
//
// A class registers itself from a static constructor in its own source file;
// for a bundle that happens when NSBundle::load() opens its shared object. A
// static member does it, so that private outlets and methods can be named:
//
//   bool LumoStrobeTunerCocoaUIView::registerClass() {
//       ClassRegistry::registerClass<LumoStrobeTunerCocoaUIView>("LumoStrobeTunerCocoaUIView", "NSView")
//           .outlet("uiNoteText", &LumoStrobeTunerCocoaUIView::uiNoteText)
//           .action("iaTuningChanged:", &LumoStrobeTunerCocoaUIView::chooseTuning);
//       return true;
//   }
//   const bool LumoStrobeTunerCocoaUIView::sRegistered = registerClass();
//
// Views are created as new T, then initWithFrame(frame) (nullptr from it means
// "no object", and the registry releases the allocation); other objects as new T.
// Outlets are looked up through the superclass chain; so are actions and the
// interface file's attributes.
#include "appkit/Geometry.h"
#include "foundation/Foundation.h"
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>

class NSView;

// What an attribute setter of the interface file gets besides the value.
struct NibContext {
    NSBundle* bundle = nullptr;  // where resources named by the file are found (may be nullptr)
};

class ClassDescription {
public:
    using Factory = std::function<Ref<NSObject>(const NSRect& frame)>;  // nullptr: no object
    struct Outlet {
        std::function<bool(const NSObject* owner, const NSObject* value)> accepts;
        std::function<void(NSObject* owner, NSObject* value)> set;  // only after accepts
    };
    // false: the sender or the target is not of the kind the method takes.
    using Action = std::function<bool(NSObject* target, NSObject* sender)>;
    // false, with a one-line reason, for a value the attribute cannot take.
    using Attribute =
        std::function<bool(NSObject* object, const NSObject* value, const NibContext& context, std::string* error)>;

    ClassDescription(std::string name, std::string superclassName, bool isView, Factory factory,
                     const std::type_info& type, const void* codeAddress);

    const std::string& name() const { return mName; }
    const std::string& superclassName() const { return mSuperclassName; }
    const ClassDescription* superclass() const;  // looked up by name when asked
    bool isView() const { return mIsView; }
    // The bundle whose code registered the class (nullptr: not in a bundle).
    NSBundle* bundle() const;

    // For views, frame is the initWithFrame: argument; plain objects ignore it.
    Ref<NSObject> instantiate(const NSRect& frame = NSZeroRect) const;

    const Outlet* outlet(std::string_view name) const;
    const Action* action(std::string_view selector) const;
    const Attribute* attribute(std::string_view name) const;
    bool instancesRespondToSelector(std::string_view selector) const { return action(selector) != nullptr; }
    // True when this class is `other` or derives from it (by name).
    bool isSubclassOf(std::string_view other) const;

    void addOutlet(std::string name, Outlet outlet);
    void addAction(std::string selector, Action action);
    void addAttribute(std::string name, Attribute attribute);

    const std::type_info& type() const { return *mType; }

private:
    // The entry for `key` in the table of this class or the nearest superclass
    // that has one.
    template <class Table>
    const typename Table::mapped_type* findInChain(Table ClassDescription::*table, std::string_view key) const;

    std::string mName, mSuperclassName;
    bool mIsView;
    Factory mFactory;
    const std::type_info* mType;
    const void* mCodeAddress;
    std::map<std::string, Outlet, std::less<>> mOutlets;
    std::map<std::string, Action, std::less<>> mActions;
    std::map<std::string, Attribute, std::less<>> mAttributes;
};

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassDescription* d) : mDesc(d) {}

    // A non-retaining outlet (the platform's rule: the interface file's objects
    // are owned by their superviews, not by outlets).
    template <class V>
    ClassBuilder& outlet(std::string name, V* T::*member) {
        mDesc->addOutlet(std::move(name),
                         {[](const NSObject* owner, const NSObject* value) {
                              return as<T>(owner) != nullptr && (value == nullptr || as<V>(value) != nullptr);
                          },
                          [member](NSObject* owner, NSObject* value) { as<T>(owner)->*member = as<V>(value); }});
        return *this;
    }
    // A retaining outlet.
    template <class V>
    ClassBuilder& outlet(std::string name, Ref<V> T::*member) {
        mDesc->addOutlet(std::move(name),
                         {[](const NSObject* owner, const NSObject* value) {
                              return as<T>(owner) != nullptr && (value == nullptr || as<V>(value) != nullptr);
                          },
                          [member](NSObject* owner, NSObject* value) {
                              as<T>(owner)->*member = Ref<V>::retain(as<V>(value));
                          }});
        return *this;
    }
    // An action method taking its sender: void iaTuningChanged(NSObject* sender)
    // (or a more specific sender type, checked when the action is sent).
    template <class S>
    ClassBuilder& action(std::string selector, void (T::*method)(S* sender)) {
        static_assert(std::is_base_of_v<NSObject, S>);
        mDesc->addAction(std::move(selector), [method](NSObject* target, NSObject* sender) {
            T* t = as<T>(target);
            S* s = as<S>(sender);
            if (!t || (sender && !s)) return false;
            (t->*method)(s);
            return true;
        });
        return *this;
    }
    ClassBuilder& attribute(std::string name, ClassDescription::Attribute setter) {
        mDesc->addAttribute(std::move(name), std::move(setter));
        return *this;
    }
    ClassDescription* description() const { return mDesc; }

private:
    ClassDescription* mDesc;
};

namespace ClassRegistry {

namespace detail {
// An address inside the module that instantiates it: tells the class's bundle.
template <class T>
const void* anchor() {
    static const char here = 0;
    return &here;
}
ClassDescription* add(std::unique_ptr<ClassDescription> d);
}  // namespace detail

// Registers T under `name` with the given superclass ("NSView", "NSObject",
// "NSControl" …). A name registered again is replaced (last wins). [main thread]
// or a static constructor.
template <class T>
ClassBuilder<T> registerClass(std::string name, std::string superclassName) {
    static_assert(std::is_base_of_v<NSObject, T>);
    ClassDescription::Factory factory;
    constexpr bool isView = std::is_base_of_v<NSView, T>;
    if constexpr (isView) {
        factory = [](const NSRect& frame) -> Ref<NSObject> { return T::template create<T>(frame); };
    } else {
        factory = [](const NSRect&) -> Ref<NSObject> { return Ref<NSObject>::adopt(new T()); };
    }
    auto d = std::make_unique<ClassDescription>(std::move(name), std::move(superclassName), isView,
                                                std::move(factory), typeid(T), detail::anchor<T>());
    return ClassBuilder<T>(detail::add(std::move(d)));
}

bool unregisterClass(std::string_view name);
// nullptr when no class has that name.
const ClassDescription* classNamed(std::string_view name);
// The registered class of an object: by its dynamic type, else by className().
const ClassDescription* classOf(const NSObject* object);
// The name of that class, else className(); "(null)" for no object.
std::string classNameOf(const NSObject* object);
// NSClassFromString + alloc/init. nullptr for an unknown name or a failed init.
Ref<NSObject> createObject(std::string_view name);
Ref<NSView> createView(std::string_view name, const NSRect& frame);

bool respondsToSelector(const NSObject* object, std::string_view selector);
// Calls the target's action method with the sender; false when it has none or
// the kinds do not fit.
bool sendAction(std::string_view selector, NSObject* target, NSObject* sender);

}  // namespace ClassRegistry
