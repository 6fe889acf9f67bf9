// The process-wide list of registered components, read from bundles'
// Info.plist registration data.
#include "Records.h"
#include "audiounit/AudioUnitProperties.h"
#include <dlfcn.h>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Guards the list. The load state of a component has its own loadMutex, so a slow load does not
// block searches.
std::mutex gRegistryMutex;
std::vector<std::unique_ptr<OpaqueAudioComponent>>& registry() {
    // Allocated once and not freed, so components outlive static destruction at exit. Holding them
    // by unique_ptr keeps each address fixed while the vector grows, which matters because those
    // addresses are the handles callers keep.
    static auto* list = new std::vector<std::unique_ptr<OpaqueAudioComponent>>();
    return *list;
}

// A four-character code written as text ("aufx") or as a number.
bool readCode(const NSDictionary* d, std::string_view key, OSType& out) {
    if (NSString* s = stringForKey(d, key)) {
        // A string of any other length fails at once and is not tried as a number.
        if (s->view().size() != 4) return false;
        out = FourCC(s->view());
        return true;
    }
    if (NSNumber* n = numberForKey(d, key)) {
        int64_t v = n->longLongValue();
        // Checked in 64 bits before narrowing; otherwise 4294967296 would wrap to 0, which
        // matches() treats as a wildcard in a search.
        if (v < 0 || v > 0xFFFFFFFFLL) return false;
        out = OSType(v);
        return true;
    }
    return false;
}

// OpenStep text keeps scalars as strings: accept decimal or 0x-hex text, or a number.
bool readUInt32(const NSDictionary* d, std::string_view key, UInt32& out) {
    // out is written only on success, so a refused value leaves the caller's default alone.
    if (NSNumber* n = numberForKey(d, key)) {
        int64_t v = n->longLongValue();
        if (v < 0 || v > 0xFFFFFFFFLL) return false;
        out = UInt32(v);
        return true;
    }
    NSString* s = stringForKey(d, key);
    if (!s) return false;
    std::string_view t = s->view();
    int base = 10;
    // from_chars does not accept the 0x prefix, so it is removed: "0x00010203" is read as 10203 in
    // base 16, giving 66051. A bare "0x" stays decimal and fails at the x.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    // Digits only: from_chars takes no sign for an unsigned type, and refuses what does not fit.
    UInt32 v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
    // The whole text has to be consumed: "12a" stops at the a and is refused, and empty text fails
    // with an error code.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

// The caller must hold gRegistryMutex. Comparing pointers is enough because there is one bundle
// object per folder.
bool sameBundleAlreadyRegistered(const NSBundle* bundle) {
    for (auto& c : registry())
        if (c->bundle == bundle) return true;
    return false;
}

// Adds the valid entries of one bundle; malformed entries are skipped.
UInt32 registerBundle(NSBundle* bundle) {
    NSArray* entries = arrayForKey(bundle->infoDictionary(), "AudioComponents");
    if (!entries) return 0;
    std::lock_guard lock(gRegistryMutex);
    // Tested once, before the loop: the entries added below carry this same bundle, so a test per
    // entry would stop after the first. Keeping the test and the additions under one lock prevents
    // two threads from both registering it.
    if (sameBundleAlreadyRegistered(bundle)) return 0;
    UInt32 added = 0;
    for (size_t i = 0; i < entries->count(); ++i) {
        auto* d = as<NSDictionary>(entries->objectAtIndex(i));
        if (!d) continue;
        // Created before validation because readCode writes straight into its description; a
        // skipped entry is freed by the unique_ptr.
        auto c = std::make_unique<OpaqueAudioComponent>();
        NSString* name = stringForKey(d, "name");
        NSString* factory = stringForKey(d, "factoryFunction");
        if (!readCode(d, "type", c->description.componentType) ||
            !readCode(d, "subtype", c->description.componentSubType) ||
            !readCode(d, "manufacturer", c->description.componentManufacturer) || !name || !factory ||
            factory->UTF8String().empty() || !readUInt32(d, "version", c->version))
            continue;
        c->name = name->UTF8String();
        c->factoryName = factory->UTF8String();
        // Optional: without it entryName stays empty and resolveComponent looks up no legacy
        // entry.
        if (NSString* entry = stringForKey(d, "entryFunction")) c->entryName = entry->UTF8String();
        c->bundle = bundle;
        registry().push_back(std::move(c));
        ++added;
    }
    return added;
}

// A zero field in the wanted description is a wildcard, as is a null description. Type "aufx" with
// zero subtype and manufacturer matches every component of that type.
bool matches(const AudioComponentDescription& have, const AudioComponentDescription* want) {
    if (!want) return true;
    return (!want->componentType || want->componentType == have.componentType) &&
           (!want->componentSubType || want->componentSubType == have.componentSubType) &&
           (!want->componentManufacturer || want->componentManufacturer == have.componentManufacturer);
}

}  // namespace

namespace lumo::au {

OSStatus resolveComponent(AudioComponent c) {
    // Held through the load, so a second caller waits for the result instead of seeing a
    // half-resolved component. c must not be null; the callers check.
    std::lock_guard lock(c->loadMutex);
    if (c->resolved) return c->resolveStatus;
    // Set before the attempt so that failure is remembered too: later calls return the same status
    // without loading again.
    c->resolved = true;
    if (!c->bundle->load()) return c->resolveStatus = kAudio_FileNotFoundError;
    void* handle = c->bundle->dlopenHandle();
    c->factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(handle, c->factoryName.c_str()));
    if (!c->entryName.empty())
        c->entry = reinterpret_cast<ComponentRoutineProcPtr>(dlsym(handle, c->entryName.c_str()));
    // One of the two functions is enough for success, so callers must still test the one they
    // need.
    if (!c->factory && !c->entry) c->resolveStatus = kAudio_FileNotFoundError;
    return c->resolveStatus;
}

}  // namespace lumo::au

extern "C" {

OSStatus AudioComponentRegisterBundles(const char* path, UInt32* count) {
    // Cleared first, so every error return below leaves a count of 0.
    if (count) *count = 0;
    if (!path) return kAudio_ParamError;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The path may be a bundle itself or a folder of bundles; having Contents/Info.plist decides
    // which. The error_code overload reports trouble without throwing through the C interface.
    if (fs::exists(fs::path(path) / "Contents" / "Info.plist", ec)) {
        NSBundle* bundle = NSBundle::bundleWithPath(path);
        if (!bundle) return kAudio_FileNotFoundError;
        UInt32 n = registerBundle(bundle);
        if (count) *count = n;
        return noErr;
    }
    if (!fs::is_directory(path, ec)) return kAudio_FileNotFoundError;
    std::vector<fs::path> folders;
    for (auto& entry : fs::directory_iterator(path, ec))
        if (entry.is_directory() && fs::exists(entry.path() / "Contents" / "Info.plist", ec))
            folders.push_back(entry.path());
    if (folders.empty()) return kAudio_FileNotFoundError;
    // Registration order is also the order in which AudioComponentFindNext returns components.
    std::sort(folders.begin(), folders.end());  // a stable order, whatever the file system's
    UInt32 total = 0;
    // A bundle that cannot be read is passed over, and one already registered adds 0, so success
    // may come with a total of 0.
    for (auto& f : folders)
        if (NSBundle* bundle = NSBundle::bundleWithPath(f.string())) total += registerBundle(bundle);
    if (count) *count = total;
    return noErr;
}

// Pass null to start and the previous result to continue; the search resumes just past that
// component.
AudioComponent AudioComponentFindNext(AudioComponent after, const AudioComponentDescription* desc) {
    std::lock_guard lock(gRegistryMutex);
    auto& list = registry();
    size_t i = 0;
    if (after) {
        while (i < list.size() && list[i].get() != after) ++i;
        // A handle that is not in the list ends the search instead of restarting it.
        if (i == list.size()) return nullptr;
        ++i;
    }
    for (; i < list.size(); ++i)
        if (matches(list[i]->description, desc)) return list[i].get();
    return nullptr;
}

UInt32 AudioComponentCount(const AudioComponentDescription* desc) {
    std::lock_guard lock(gRegistryMutex);
    return UInt32(std::count_if(registry().begin(), registry().end(),
                                [&](auto& c) { return matches(c->description, desc); }));
}

OSStatus AudioComponentGetDescription(AudioComponent c, AudioComponentDescription* out) {
    // No lock is needed for the description: it is filled in before the component enters the list
    // and not changed afterwards.
    if (!c || !out) return kAudio_ParamError;
    *out = c->description;
    return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent c, UInt32* out) {
    if (!c || !out) return kAudio_ParamError;
    *out = c->version;
    return noErr;
}

OSStatus AudioComponentCopyName(AudioComponent c, CFStringRef* out) {
    if (!c || !out) return kAudio_ParamError;
    *out = CFStringCreateWithCString(nullptr, c->name.c_str(), kCFStringEncodingUTF8);
    // The caller owns the new string and must release it.
    return *out ? noErr : kAudio_MemFullError;
}

}  // extern "C"
