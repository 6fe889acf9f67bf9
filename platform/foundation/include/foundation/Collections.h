#pragma once
// Numbers, data, arrays and dictionaries. Arrays and dictionaries are mutable;
// they retain what they hold. Dictionary keys are strings, and the dictionary
// keeps insertion order (allKeys answers in that order).
// [any thread] for the reference counts; one thread at a time per object.
#include "foundation/String.h"
#include <functional>
#include <unordered_map>
#include <vector>

class NSNumber : public NSObject {
public:
    enum class Kind { Bool, Integer, Real };
    static Ref<NSNumber> numberWithBool(bool v);
    static Ref<NSNumber> numberWithInt(int64_t v);
    static Ref<NSNumber> numberWithDouble(double v);
    static Ref<NSNumber> numberWithFloat(float v);  // kept as the double of that float

    Kind kind() const { return mKind; }
    bool boolValue() const;
    int32_t intValue() const;      // truncated toward zero, saturated
    int64_t longLongValue() const;  // truncated toward zero, saturated
    float floatValue() const;
    double doubleValue() const;

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override;

private:
    NSNumber(Kind k, int64_t i, double d) : mKind(k), mInt(i), mReal(d) {}
    Kind mKind;
    int64_t mInt;
    double mReal;
};

class NSData : public NSObject {
public:
    // initWithBytes:length: — a copy of the byte range.
    static Ref<NSData> dataWithBytes(const void* bytes, size_t length);
    static Ref<NSData> dataWithContentsOfFile(const std::string& path);  // nullptr when unreadable
    const void* bytes() const { return mBytes.empty() ? nullptr : mBytes.data(); }
    size_t length() const { return mBytes.size(); }
    // writeToFile:atomically:YES — written beside the target, then renamed over
    // it, so the file is whole or left as it was. false, with "<path>: cannot
    // …: <reason>" in *error, on failure.
    bool writeToFile(const std::string& path, std::string* error = nullptr) const;

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override;  // <0011aabb>

private:
    explicit NSData(std::vector<uint8_t> b) : mBytes(std::move(b)) {}
    std::vector<uint8_t> mBytes;
};

class NSArray : public NSObject {
public:
    NSArray() = default;
    static Ref<NSArray> array() { return make<NSArray>(); }

    size_t count() const { return mItems.size(); }
    NSObject* objectAtIndex(size_t i) const;  // throws NSException out of range
    void addObject(NSObject* o);              // retains; nullptr is refused (NSException)
    void removeAllObjects();
    // sortedArrayUsingSelector:caseInsensitiveCompare: and friends: a stable sort.
    Ref<NSArray> sortedArrayUsingComparator(
        const std::function<NSComparisonResult(NSObject*, NSObject*)>& cmp) const;
    Ref<NSArray> sortedArrayUsingCaseInsensitiveCompare() const;  // elements must be strings

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override;

private:
    std::vector<Ref<NSObject>> mItems;
};

class NSDictionary : public NSObject {
public:
    NSDictionary() = default;
    static Ref<NSDictionary> dictionary() { return make<NSDictionary>(); }

    size_t count() const { return mEntries.size(); }
    NSObject* objectForKey(std::string_view key) const;  // nullptr when absent
    NSObject* objectForKey(const NSString* key) const;
    void setObject(NSObject* value, std::string_view key);  // retains; replaces in place
    void removeObjectForKey(std::string_view key);
    Ref<NSArray> allKeys() const;  // NSStrings, in insertion order
    // Entries in insertion order.
    const std::vector<std::pair<Ref<NSString>, Ref<NSObject>>>& entries() const { return mEntries; }

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override;

private:
    std::vector<std::pair<Ref<NSString>, Ref<NSObject>>> mEntries;
    // Key text (viewing the entry's own key string) to its position in mEntries,
    // so that building a large dictionary stays linear.
    std::unordered_map<std::string_view, size_t> mIndex;
};

// Typed lookups that answer nullptr when the entry is absent or of another kind.
NSString* stringForKey(const NSDictionary* d, std::string_view key);
NSNumber* numberForKey(const NSDictionary* d, std::string_view key);
NSDictionary* dictionaryForKey(const NSDictionary* d, std::string_view key);
NSArray* arrayForKey(const NSDictionary* d, std::string_view key);
NSData* dataForKey(const NSDictionary* d, std::string_view key);
