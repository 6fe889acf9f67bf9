/*
 * Keeps one process-wide table of class descriptions, found by name or by an object's C++ type,
 * and uses it to create objects and to send actions by selector string. add() fills the table;
 * lookups go through registry(), which first registers the built-in classes once. A description
 * looks for outlets, actions and attributes in its own tables, then up its superclass chain, each
 * link of which is resolved by name through the same table. One recursive mutex guards the maps
 * and is released again before a factory or an action is called.
 */
#include "appkit/ClassRegistry.h"

#include "BuiltinClasses.h"
#include "appkit/View.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, ClassDescription*, std::less<>> byName;
    std::unordered_map<std::string, ClassDescription*> byType;  // type_info::name(): equal across modules
    // Replaced and removed classes stay allocated: pointers handed out earlier
    // (to the loader, to a control's dispatch) must not dangle.
    std::vector<std::unique_ptr<ClassDescription>> all;
};

// Gives the table without the built-ins step. add() has to use this one: a registration running
// inside call_once would otherwise enter the same once_flag again through registry() and hang.
Registry& raw() {
    static Registry* r = new Registry();  // never destroyed: static destructors of bundles may still look
    return *r;
}

Registry& registry() {
    Registry& r = raw();
    static std::once_flag builtins;
    // A second thread that arrives during the first call waits here until the built-ins are in, so
    // its lookup does not miss them.
    std::call_once(builtins, [] { appkit_internal::registerBuiltinClasses(); });
    return r;
}

}  // namespace

ClassDescription::ClassDescription(std::string name, std::string superclassName, bool isView, Factory factory,
                                   const std::type_info& type, const void* codeAddress)
    : mName(std::move(name)),
      mSuperclassName(std::move(superclassName)),
      mIsView(isView),
      mFactory(std::move(factory)),
      mType(&type),
      mCodeAddress(codeAddress) {}

// Resolved by name on each call, so a superclass may be registered after its subclass, or replaced
// later. A class that names itself counts as a root.
const ClassDescription* ClassDescription::superclass() const {
    if (mSuperclassName.empty() || mSuperclassName == mName) return nullptr;
    return ClassRegistry::classNamed(mSuperclassName);
}

NSBundle* ClassDescription::bundle() const { return NSBundle::bundleForAddress(mCodeAddress); }

Ref<NSObject> ClassDescription::instantiate(const NSRect& frame) const { return mFactory ? mFactory(frame) : nullptr; }

// Chains are short; a bound keeps a superclass cycle from looping.
constexpr int kMaxDepth = 64;

// The nearest class with the key wins, so a subclass entry hides its superclass's. The result
// points into that class's own table and outlives unregistering, since descriptions stay
// allocated.
template <class Table>
const typename Table::mapped_type* ClassDescription::findInChain(Table ClassDescription::*table,
                                                                 std::string_view key) const {
    const ClassDescription* c = this;
    for (int i = 0; c && i < kMaxDepth; ++i, c = c->superclass())
        if (auto it = (c->*table).find(key); it != (c->*table).end()) return &it->second;
    return nullptr;
}

const ClassDescription::Outlet* ClassDescription::outlet(std::string_view name) const {
    return findInChain(&ClassDescription::mOutlets, name);
}

const ClassDescription::Action* ClassDescription::action(std::string_view selector) const {
    return findInChain(&ClassDescription::mActions, selector);
}

const ClassDescription::Attribute* ClassDescription::attribute(std::string_view name) const {
    return findInChain(&ClassDescription::mAttributes, name);
}

// The walk starts at this class, so a class counts as a subclass of itself.
bool ClassDescription::isSubclassOf(std::string_view other) const {
    const ClassDescription* c = this;
    for (int i = 0; c && i < kMaxDepth; ++i, c = c->superclass())
        if (c->mName == other) return true;
    return false;
}

void ClassDescription::addOutlet(std::string name, Outlet outlet) { mOutlets[std::move(name)] = std::move(outlet); }
void ClassDescription::addAction(std::string selector, Action action) { mActions[std::move(selector)] = std::move(action); }
void ClassDescription::addAttribute(std::string name, Attribute attribute) {
    mAttributes[std::move(name)] = std::move(attribute);
}

namespace ClassRegistry {

namespace detail {
// The last registration wins for both the name and the type. The raw pointer is taken first
// because d is empty after the move.
ClassDescription* add(std::unique_ptr<ClassDescription> d) {
    Registry& r = raw();
    std::lock_guard lock(r.mutex);
    ClassDescription* p = d.get();
    r.byName[p->name()] = p;
    r.byType[p->type().name()] = p;
    r.all.push_back(std::move(d));
    return p;
}
}  // namespace detail

bool unregisterClass(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return false;
    auto t = r.byType.find(it->second->type().name());
    // Another class with the same type name may have taken this slot since; then the entry belongs
    // to that class and stays.
    if (t != r.byType.end() && t->second == it->second) r.byType.erase(t);
    r.byName.erase(it);
    return true;
}

const ClassDescription* classNamed(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

// Looks up the exact dynamic type first. An object of an unregistered type falls back on the name
// it reports itself, asked for after the lock is released.
const ClassDescription* classOf(const NSObject* object) {
    if (!object) return nullptr;
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        auto it = r.byType.find(typeid(*object).name());
        if (it != r.byType.end()) return it->second;
    }
    return classNamed(object->className());
}

std::string classNameOf(const NSObject* object) {
    if (!object) return "(null)";
    const ClassDescription* c = classOf(object);
    return c ? c->name() : object->className();
}

Ref<NSObject> createObject(std::string_view name) {
    const ClassDescription* c = classNamed(name);
    return c ? c->instantiate(NSZeroRect) : nullptr;
}

Ref<NSView> createView(std::string_view name, const NSRect& frame) {
    const ClassDescription* c = classNamed(name);
    // Checked before the factory runs, so a class that is not a view is not created just to be
    // dropped.
    if (!c || !c->isView()) return nullptr;
    Ref<NSObject> o = c->instantiate(frame);
    return Ref<NSView>::retain(as<NSView>(o.get()));
}

bool respondsToSelector(const NSObject* object, std::string_view selector) {
    const ClassDescription* c = classOf(object);
    return c && c->action(selector) != nullptr;
}

// False when the target is null, its class is unknown or no class in the chain has the selector;
// otherwise the action's own answer.
bool sendAction(std::string_view selector, NSObject* target, NSObject* sender) {
    const ClassDescription* c = classOf(target);
    const ClassDescription::Action* a = c ? c->action(selector) : nullptr;
    return a && (*a)(target, sender);
}

}  // namespace ClassRegistry
