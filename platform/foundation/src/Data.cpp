/*
 * Builds byte objects from memory or from a whole file, saves them, compares them and prints them
 * as hex. Each object holds its own copy in mBytes, so the source buffer may go once dataWithBytes
 * returns.
 */
#include "foundation/Collections.h"

#include "Files.h"

#include <cstring>

namespace {
constexpr size_t kMaxDataFileBytes = size_t(1) << 30;
}

Ref<NSData> NSData::dataWithBytes(const void* bytes, size_t length) {
    // Copied in one pass; zeros only where there is nothing to copy.
    const auto* from = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> b = from != nullptr ? std::vector<uint8_t>(from, from + length) : std::vector<uint8_t>(length);
    return Ref<NSData>::adopt(new NSData(std::move(b)));
}

Ref<NSData> NSData::dataWithContentsOfFile(const std::string& path) {
    std::string bytes;
    // An unreadable or oversized file gives null, while an empty file gives empty data.
    if (!files::readFile(path, bytes, kMaxDataFileBytes)) return nullptr;
    return dataWithBytes(bytes.data(), bytes.size());
}

bool NSData::writeToFile(const std::string& path, std::string* error) const {
    return files::writeAtomically(path, std::string_view(static_cast<const char*>(bytes()), length()), error);
}

const char* NSData::className() const { return "NSData"; }

bool NSData::isEqual(const NSObject* other) const {
    const auto* d = dynamic_cast<const NSData*>(other);
    return d != nullptr && d->mBytes == mBytes;
}

std::string NSData::description() const {
    static const char hex[] = "0123456789abcdef";
    std::string s = "<";
    for (size_t i = 0; i < mBytes.size(); ++i) {
        // A space goes before each group of four bytes but the first: 01 02 03 04 05 prints as
        // <01020304 05>.
        if (i != 0 && i % 4 == 0) s += ' ';
        s += hex[mBytes[i] >> 4];
        s += hex[mBytes[i] & 15];
    }
    s += '>';
    return s;
}
