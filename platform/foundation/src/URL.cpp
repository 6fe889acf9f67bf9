/*
 * Builds file URLs from paths and writes them out as percent-encoded text. A relative path is
 * joined to the working directory once, at creation, so a later change of directory does not
 * affect it.
 */
#include "foundation/Bundle.h"

#include <climits>
#include <unistd.h>

Ref<NSURL> NSURL::fileURLWithPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return Ref<NSURL>::adopt(new NSURL(path));
    std::string cwd;
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr) cwd = buf;
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    if (path.empty() || path == ".") {
        // The root keeps its slash; any other directory loses its trailing one.
        if (cwd.size() > 1) cwd.pop_back();
        return Ref<NSURL>::adopt(new NSURL(cwd));
    }
    // Only one leading "./" is removed; ".." and inner dots stay as written.
    return Ref<NSURL>::adopt(new NSURL(cwd + (path.rfind("./", 0) == 0 ? path.substr(2) : path)));
}

std::string NSURL::absoluteString() const {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "file://";
    for (char c : mPath) {
        // Unsigned, so that bytes from 0x80 up give a valid index into hex: C3 A9 becomes %C3%A9.
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            s += c;
        } else {
            s += '%';
            s += hex[u >> 4];
            s += hex[u & 15];
        }
    }
    return s;
}

const char* NSURL::className() const { return "NSURL"; }

bool NSURL::isEqual(const NSObject* other) const {
    const auto* u = dynamic_cast<const NSURL*>(other);
    return u != nullptr && u->mPath == mPath;
}
