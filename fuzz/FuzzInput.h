// Reads choices out of the fuzzer's bytes, front to back; past the end every
// read answers zero, so any input decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool empty() const { return mPos >= mSize; }
    uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }
    uint64_t wide() { return (uint64_t(word()) << 32) | word(); }
    // 0 ... count-1
    uint32_t choose(uint32_t count) { return count ? byte() % count : 0; }
    double real() {
        const uint64_t bits = wide();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    float real32() {
        const uint32_t bits = word();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Up to `limit` bytes, the length given by the first byte.
    std::string bytes(size_t limit) {
        size_t n = byte();
        if (n > limit) n = limit;
        std::string out;
        while (n-- && !empty()) out += static_cast<char>(byte());
        return out;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};
