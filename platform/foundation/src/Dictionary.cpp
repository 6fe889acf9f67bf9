/*
 * Keeps string-keyed objects in insertion order: mEntries owns the pairs, and mIndex maps each
 * key's text to its position. The index keys are views into the NSString objects that the entries
 * own, so an entry must outlive its index key, and later positions must be renumbered when an
 * entry goes.
 */
#include "foundation/Collections.h"

NSObject* NSDictionary::objectForKey(std::string_view key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : mEntries[it->second].second.get();
}

NSObject* NSDictionary::objectForKey(const NSString* key) const {
    return key == nullptr ? nullptr : objectForKey(key->view());
}

void NSDictionary::setObject(NSObject* value, std::string_view key) {
    if (value == nullptr) throw NSException("NSInvalidArgumentException", "setObject:forKey: nil object");
    auto it = mIndex.find(key);
    if (it != mIndex.end()) {
        mEntries[it->second].second = Ref<NSObject>::retain(value);
        return;
    }
    auto keyString = make<NSString>(std::string(key));
    // The view stays good when the Ref is moved and when mEntries grows, because only the
    // reference moves, not the string.
    const std::string_view stored = keyString->view();
    mEntries.emplace_back(std::move(keyString), Ref<NSObject>::retain(value));
    // If the index cannot grow, the new pair is taken out again, or it would be counted but never
    // found.
    try {
        mIndex.emplace(stored, mEntries.size() - 1);
    } catch (...) {
        mEntries.pop_back();
        throw;
    }
}

void NSDictionary::removeObjectForKey(std::string_view key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return;
    const size_t pos = it->second;
    mIndex.erase(it);
    mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(pos));
    // Entries after the gap moved down by one: with a, b, c at 0, 1, 2, removing a puts b at 0 and
    // c at 1.
    for (size_t i = pos; i < mEntries.size(); ++i) mIndex[mEntries[i].first->view()] = i;
}

Ref<NSArray> NSDictionary::allKeys() const {
    auto keys = NSArray::array();
    for (const auto& e : mEntries) keys->addObject(e.first.get());
    return keys;
}

const char* NSDictionary::className() const { return "NSDictionary"; }

bool NSDictionary::isEqual(const NSObject* other) const {
    const auto* d = dynamic_cast<const NSDictionary*>(other);
    if (d == nullptr) return false;
    if (d == this) return true;
    if (d->mEntries.size() != mEntries.size()) return false;
    // Sizes match and keys are unique, so finding each key in the other is enough; order does not
    // count.
    for (const auto& e : mEntries) {
        const NSObject* v = d->objectForKey(e.first->view());
        if (v == nullptr || !e.second->isEqual(v)) return false;
    }
    return true;
}

std::string NSDictionary::description() const {
    std::string s = "{";
    for (const auto& e : mEntries) s += e.first->description() + " = " + e.second->description() + "; ";
    s += "}";
    return s;
}

// Null for a null dictionary, a missing key or a value of another type.
NSString* stringForKey(const NSDictionary* d, std::string_view key) {
    return d ? as<NSString>(d->objectForKey(key)) : nullptr;
}
NSNumber* numberForKey(const NSDictionary* d, std::string_view key) {
    return d ? as<NSNumber>(d->objectForKey(key)) : nullptr;
}
NSDictionary* dictionaryForKey(const NSDictionary* d, std::string_view key) {
    return d ? as<NSDictionary>(d->objectForKey(key)) : nullptr;
}
NSArray* arrayForKey(const NSDictionary* d, std::string_view key) {
    return d ? as<NSArray>(d->objectForKey(key)) : nullptr;
}
NSData* dataForKey(const NSDictionary* d, std::string_view key) {
    return d ? as<NSData>(d->objectForKey(key)) : nullptr;
}
