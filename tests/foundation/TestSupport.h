#pragma once
// Helpers shared by the foundation tests.
#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <dirent.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline uint32_t floatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

inline uint64_t doubleBits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// A fresh folder under the test temporary folder, removed when the test
// program ends (bundles loaded from it stay mapped until then).
inline std::string makeTempDir(const std::string& stem) {
    static std::vector<std::string> made;
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ignored;
            for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
        });
        return true;
    }();
    (void)cleanup;
    std::string tmpl = ::testing::TempDir() + stem + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    made.push_back(tmpl);
    return tmpl;
}

inline bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

inline bool makeDirs(const std::string& path) {
    std::string cur;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        cur = path.substr(0, end);
        if (!cur.empty()) ::mkdir(cur.c_str(), 0755);
        start = end + 1;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder, without "." and "..".
inline std::vector<std::string> entriesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// Text for a test's name: printable ASCII as it is, every other byte as \xNN.
inline std::string printable(std::string_view text) {
    if (text.empty()) return "(empty)";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Text as UTF-16 bytes, in either order, with or without a byte-order mark.
std::string toUtf16(const std::string& utf8, bool bigEndian, bool bom);
