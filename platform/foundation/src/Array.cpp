/*
 * Holds an ordered list of counted references and gives bounds-checked reads, sorted copies, deep
 * equality and text. Null is refused on the way in, so the comparing and printing loops call
 * through items unchecked. Sorting leaves the source array untouched.
 */
#include "foundation/Collections.h"

#include <algorithm>

// The pointer is borrowed: retain it to keep it beyond the array's own reference.
NSObject* NSArray::objectAtIndex(size_t i) const {
    if (i >= mItems.size())
        throw NSException("NSRangeException", "objectAtIndex: index " + std::to_string(i) + " beyond count " +
                                                  std::to_string(mItems.size()));
    return mItems[i].get();
}

void NSArray::addObject(NSObject* o) {
    if (o == nullptr) throw NSException("NSInvalidArgumentException", "addObject: nil object");
    mItems.push_back(Ref<NSObject>::retain(o));
}

void NSArray::removeAllObjects() { mItems.clear(); }

Ref<NSArray> NSArray::sortedArrayUsingComparator(
    const std::function<NSComparisonResult(NSObject*, NSObject*)>& cmp) const {
    auto sorted = make<NSArray>();
    // Copying the Refs retains each item, so both arrays share the same objects.
    sorted->mItems = mItems;
    std::stable_sort(sorted->mItems.begin(), sorted->mItems.end(),
                     [&](const Ref<NSObject>& a, const Ref<NSObject>& b) {
                         // Ties answer false both ways, so equal items keep their order: b, A, a
                         // sorts caselessly to A, a, b.
                         return cmp(a.get(), b.get()) == NSOrderedAscending;
                     });
    return sorted;
}

Ref<NSArray> NSArray::sortedArrayUsingCaseInsensitiveCompare() const {
    // Checking every item first makes the unchecked casts below valid.
    for (const auto& item : mItems)
        if (as<NSString>(item.get()) == nullptr)
            throw NSException("NSInvalidArgumentException",
                              std::string("caseInsensitiveCompare: sent to ") + item->className());
    return sortedArrayUsingComparator([](NSObject* a, NSObject* b) {
        return static_cast<NSString*>(a)->caseInsensitiveCompare(static_cast<NSString*>(b));
    });
}

const char* NSArray::className() const { return "NSArray"; }

bool NSArray::isEqual(const NSObject* other) const {
    // A null other also fails this cast and compares unequal.
    const auto* a = dynamic_cast<const NSArray*>(other);
    if (a == nullptr) return false;
    if (a == this) return true;
    if (a->mItems.size() != mItems.size()) return false;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (!mItems[i]->isEqual(a->mItems[i].get())) return false;
    return true;
}

std::string NSArray::description() const {
    // Empty gives "()"; item text is not quoted.
    std::string s = "(";
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (i != 0) s += ", ";
        s += mItems[i]->description();
    }
    s += ")";
    return s;
}
