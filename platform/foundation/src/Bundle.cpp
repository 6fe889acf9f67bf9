#include "foundation/Bundle.h"

#include "foundation/PropertyList.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

std::string realPath(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

std::string parentOf(const std::string& p) {
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// The loader maps a shared object's segments as its headers place them; a
// file cut short below them ends the process with SIGBUS at the first touch
// of a missing page. "" when the file holds what its headers promise (or is
// no ELF file: the loader then says why itself).
template <class Header, class Segment>
std::string shortfallOf(FILE* f, off_t size) {
    Header h{};
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(&h, sizeof h, 1, f) != 1) return {};
    uint64_t needed = uint64_t(h.e_shoff) + uint64_t(h.e_shnum) * h.e_shentsize;
    for (unsigned i = 0; i < h.e_phnum; ++i) {
        Segment ph{};
        if (std::fseek(f, long(h.e_phoff + uint64_t(i) * h.e_phentsize), SEEK_SET) != 0 ||
            std::fread(&ph, sizeof ph, 1, f) != 1) {
            needed = std::max<uint64_t>(needed, h.e_phoff + uint64_t(h.e_phnum) * h.e_phentsize);
            break;
        }
        if (ph.p_type == PT_LOAD) needed = std::max<uint64_t>(needed, uint64_t(ph.p_offset) + ph.p_filesz);
    }
    if (needed <= uint64_t(size)) return {};
    return "cut short: " + std::to_string(size) + " bytes of the " + std::to_string(needed) + " its headers place";
}

std::string truncation(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr) return {};
    unsigned char ident[EI_NIDENT] = {};
    std::string why;
    if (std::fread(ident, 1, EI_NIDENT, f) == EI_NIDENT && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
        if (ident[EI_CLASS] == ELFCLASS64) why = shortfallOf<Elf64_Ehdr, Elf64_Phdr>(f, st.st_size);
        else if (ident[EI_CLASS] == ELFCLASS32) why = shortfallOf<Elf32_Ehdr, Elf32_Phdr>(f, st.st_size);
    }
    std::fclose(f);
    return why;
}

std::string baseName(const std::string& p) {
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// X.ext for an executable at X.ext/Contents/Linux/<file>; "" for code laid out otherwise.
std::string bundleFolderOf(const std::string& executable) {
    const std::string linuxDir = parentOf(executable);
    const std::string contents = parentOf(linuxDir);
    if (baseName(linuxDir) != "Linux" || baseName(contents) != "Contents") return {};
    return parentOf(contents);
}

// A resource is a plain file or a folder (a bundle inside a bundle). A FIFO
// or a device would block or never end when read; stat itself never blocks.
bool isResource(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

// Whether `inner` lies inside `outer` (both real paths).
bool isWithin(const std::string& inner, const std::string& outer) {
    if (inner.empty() || outer.empty()) return false;
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (outer.back() == '/' || inner[outer.size()] == '/');
}

// A single name that stays in its folder.
bool isPlainName(std::string_view s) {
    return s.find('/') == std::string_view::npos && s.find("..") == std::string_view::npos &&
           s.find('\0') == std::string_view::npos;
}

bool isRelativeFolder(std::string_view s) {
    if (s.empty()) return true;
    if (s.front() == '/' || s.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string_view::npos) end = s.size();
        if (s.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Process-wide table of bundles. Bundles are never destroyed: code and callers
// hold plain pointers to them for the life of the process.
struct BundleRegistry {
    std::mutex lock;
    std::unordered_map<std::string, NSBundle*> byPath;
    std::vector<NSBundle*> inOrder;  // identifier lookups answer the first created
    std::unordered_map<std::string, NSBundle*> byCodeObject;  // shared objects carrying a bundle's code
    NSBundle* main = nullptr;

    static BundleRegistry& shared() {
        static auto* r = new BundleRegistry();
        return *r;
    }

    static NSBundle* create(std::string path, Ref<NSDictionary> info) {
        return new NSBundle(std::move(path), std::move(info));
    }
};

NSBundle* NSBundle::bundleWithPath(const std::string& path) {
    const std::string real = realPath(path);
    if (real.empty()) return nullptr;
    BundleRegistry& r = BundleRegistry::shared();
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.byPath.find(real);
        if (it != r.byPath.end()) return it->second;
    }
    // Parsed outside the lock; a racing creator of the same folder loses below.
    Ref<NSObject> plist = PropertyList::parseFile(real + "/Contents/Info.plist");
    auto* info = as<NSDictionary>(plist.get());
    if (info == nullptr) return nullptr;
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byPath.find(real);
    if (it != r.byPath.end()) return it->second;
    NSBundle* b = BundleRegistry::create(real, Ref<NSDictionary>::retain(info));
    r.byPath.emplace(real, b);
    r.inOrder.push_back(b);
    return b;
}

NSBundle* NSBundle::bundleWithIdentifier(std::string_view identifier) {
    // The default main bundle is findable by its identifier too.
    mainBundle();
    BundleRegistry& r = BundleRegistry::shared();
    std::lock_guard<std::mutex> g(r.lock);
    for (NSBundle* b : r.inOrder) {
        const NSString* id = b->bundleIdentifier();
        if (id != nullptr && id->view() == identifier) return b;
    }
    return nullptr;
}

namespace {
std::string codeObjectOf(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return realPath(info.dli_fname);
}
}  // namespace

bool NSBundle::setBundleForCodeAt(const void* address, NSBundle* bundle) {
    const std::string object = codeObjectOf(address);
    if (object.empty() || bundle == nullptr) return false;
    BundleRegistry& r = BundleRegistry::shared();
    std::lock_guard<std::mutex> g(r.lock);
    r.byCodeObject[object] = bundle;
    return true;
}

NSBundle* NSBundle::bundleForAddress(const void* address) {
    const std::string object = codeObjectOf(address);
    if (!object.empty()) {
        BundleRegistry& r = BundleRegistry::shared();
        std::lock_guard<std::mutex> g(r.lock);
        if (auto it = r.byCodeObject.find(object); it != r.byCodeObject.end()) return it->second;
    }
    const std::string folder = object.empty() ? std::string() : bundleFolderOf(object);
    return folder.empty() ? nullptr : bundleWithPath(folder);
}

NSBundle* NSBundle::mainBundle() {
    BundleRegistry& r = BundleRegistry::shared();
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (r.main != nullptr) return r.main;
    }
    const std::string exe = realPath("/proc/self/exe");
    NSBundle* found = nullptr;
    // An executable laid out as a bundle is its own main bundle.
    if (const std::string folder = exe.empty() ? std::string() : bundleFolderOf(exe); !folder.empty())
        found = bundleWithPath(folder);
    if (found == nullptr) {
        auto info = NSDictionary::dictionary();
        info->setObject(const_cast<NSString*>(NSSTR("org.lumo.host")), "CFBundleIdentifier");
        const std::string name = exe.empty() ? std::string(program_invocation_short_name) : baseName(exe);
        info->setObject(make<NSString>(name).get(), "CFBundleExecutable");
        info->setObject(make<NSString>(name).get(), "CFBundleName");
        std::lock_guard<std::mutex> g(r.lock);
        if (r.main != nullptr) return r.main;
        found = BundleRegistry::create(exe.empty() ? std::string(".") : parentOf(exe), info);
        r.inOrder.push_back(found);
        r.main = found;
        return found;
    }
    std::lock_guard<std::mutex> g(r.lock);
    if (r.main == nullptr) r.main = found;
    return r.main;
}

void NSBundle::setMainBundle(NSBundle* bundle) {
    BundleRegistry& r = BundleRegistry::shared();
    std::lock_guard<std::mutex> g(r.lock);
    if (bundle != nullptr) bundle->retain();  // bundles are never freed; the main one is held too
    r.main = bundle;
}

NSBundle* NSBundle::bundleWithInfo(const std::string& path, NSDictionary* info) {
    BundleRegistry& r = BundleRegistry::shared();
    Ref<NSDictionary> held = info != nullptr ? Ref<NSDictionary>::retain(info) : NSDictionary::dictionary();
    NSBundle* b = BundleRegistry::create(path, std::move(held));
    std::lock_guard<std::mutex> g(r.lock);
    r.inOrder.push_back(b);
    return b;
}

std::string NSBundle::resourcePath() const { return mPath + "/Contents/Resources"; }

std::string NSBundle::executablePath() const {
    const NSString* name = stringForKey(mInfo.get(), "CFBundleExecutable");
    if (name == nullptr || name->view().empty() || !isPlainName(name->view())) return {};
    std::string file = name->UTF8String();
    if (file.size() < 3 || file.compare(file.size() - 3, 3, ".so") != 0) file += ".so";
    return mPath + "/Contents/Linux/" + file;
}

NSString* NSBundle::bundleIdentifier() const { return stringForKey(mInfo.get(), "CFBundleIdentifier"); }

NSObject* NSBundle::objectForInfoDictionaryKey(std::string_view key) const {
    return mInfo ? mInfo->objectForKey(key) : nullptr;
}

bool NSBundle::load(std::string* error) {
    // Recursive: a loaded library's constructors may load other bundles.
    static auto* loadLock = new std::recursive_mutex();
    std::lock_guard<std::recursive_mutex> g(*loadLock);
    // relaxed: the lock orders loads among themselves.
    if (mHandle.load(std::memory_order_relaxed) != nullptr) return true;
    const std::string exe = executablePath();
    if (exe.empty()) {
        if (error) *error = "the bundle " + mPath + " names no executable";
        return false;
    }
    if (const std::string cut = truncation(exe); !cut.empty()) {
        if (error) *error = exe + ": " + cut;
        return false;
    }
    void* h = ::dlopen(exe.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        if (error) {
            const char* e = ::dlerror();
            *error = e ? e : ("cannot load " + exe);
        }
        return false;
    }
    // release: a thread that sees the handle also sees the library loaded.
    mHandle.store(h, std::memory_order_release);
    return true;
}

bool NSBundle::isLoaded() const { return dlopenHandle() != nullptr; }

// acquire: pairs with the release in load().
void* NSBundle::dlopenHandle() const { return mHandle.load(std::memory_order_acquire); }

std::string NSBundle::pathForResource(std::string_view name, std::string_view type,
                                      std::string_view subdirectory) const {
    if (name.empty() || !isPlainName(name) || !isPlainName(type) || !isRelativeFolder(subdirectory)) return {};
    std::string file = resourcePath() + "/";
    if (!subdirectory.empty()) {
        file.append(subdirectory);
        if (file.back() != '/') file += '/';
    }
    file.append(name);
    if (!type.empty()) {
        if (type.front() != '.') file += '.';
        file.append(type);
    }
    if (!isResource(file)) return {};
    // A link inside the folder that points out of it finds nothing, and
    // neither does a resource folder that is itself a link out of the bundle.
    const std::string root = realPath(resourcePath());
    if (!isWithin(root, realPath(mPath)) || !isWithin(realPath(file), root)) return {};
    return file;
}

Ref<NSURL> NSBundle::URLForResource(std::string_view name, std::string_view type,
                                    std::string_view subdirectory) const {
    const std::string p = pathForResource(name, type, subdirectory);
    if (p.empty()) return nullptr;
    return NSURL::fileURLWithPath(p);
}

const char* NSBundle::className() const { return "NSBundle"; }
