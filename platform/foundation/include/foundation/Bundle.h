#pragma once
// File URLs and bundles. A bundle is a folder laid out as
//   X.ext/Contents/Info.plist             (OpenStep property list)
//   X.ext/Contents/Linux/<CFBundleExecutable>.so
//   X.ext/Contents/Resources/<name>.<type>
// Bundle objects are created once per folder and live for the process; a bundle
// becomes findable by identifier once it has been created (by path, or by
// bundleForAddress when code inside it asks).
// [any thread]: the registry and loads lock briefly; never the render thread.
#include "foundation/Collections.h"

class NSURL : public NSObject {
public:
    static Ref<NSURL> fileURLWithPath(const std::string& path);  // made absolute
    const std::string& path() const { return mPath; }
    std::string absoluteString() const;  // file:///... with %-escapes

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override { return absoluteString(); }

private:
    explicit NSURL(std::string p) : mPath(std::move(p)) {}
    std::string mPath;
};

class NSBundle : public NSObject {
public:
    // [any thread]; the registry is locked briefly. nullptr when the folder
    // has no readable Contents/Info.plist.
    static NSBundle* bundleWithPath(const std::string& path);
    // Among the bundles this process has created; nullptr when none.
    static NSBundle* bundleWithIdentifier(std::string_view identifier);
    // The bundle whose executable contains this address (dladdr): how code finds
    // its own bundle (bundleForClass: passes the address of one of the class's
    // functions or of its type_info). nullptr when the code is not in a bundle.
    static NSBundle* bundleForAddress(const void* address);
    // A bundle's code linked into another shared object (a plug-in that carries
    // it statically) names the bundle it belongs to: from then on
    // bundleForAddress answers `bundle` for every address in the shared object
    // that holds `address`. false when the address is in no shared object.
    static bool setBundleForCodeAt(const void* address, NSBundle* bundle);
    // The host's bundle. By default a bundle for the running executable with
    // identifier "org.lumo.host"; a host or a test may install another.
    static NSBundle* mainBundle();
    static void setMainBundle(NSBundle* bundle);
    // A bundle that exists only in memory (for a host or a test that wants a main
    // bundle with a given identity); owned by the process.
    static NSBundle* bundleWithInfo(const std::string& path, NSDictionary* info);

    const std::string& bundlePath() const { return mPath; }
    std::string resourcePath() const;                  // Contents/Resources
    std::string executablePath() const;                // "" when Info.plist names none
    NSString* bundleIdentifier() const;                // CFBundleIdentifier or nullptr
    NSDictionary* infoDictionary() const { return mInfo.get(); }
    NSObject* objectForInfoDictionaryKey(std::string_view key) const;

    // dlopen of the executable (RTLD_NOW | RTLD_LOCAL), once; its static
    // constructors register its classes. Never unloaded. false, with dlerror's
    // text in *error, when it cannot be loaded. dlopenHandle() is null until
    // then. [any thread]; loads are serialised.
    bool load(std::string* error = nullptr);
    bool isLoaded() const;
    void* dlopenHandle() const;

    // "" when the file does not exist. `subdirectory` may be empty. Names and
    // types that would leave the resource folder ("..", "/") find nothing.
    std::string pathForResource(std::string_view name, std::string_view type,
                                std::string_view subdirectory = {}) const;
    Ref<NSURL> URLForResource(std::string_view name, std::string_view type,
                              std::string_view subdirectory = {}) const;

    const char* className() const override;

private:
    NSBundle(std::string path, Ref<NSDictionary> info) : mPath(std::move(path)), mInfo(std::move(info)) {}
    std::string mPath;
    Ref<NSDictionary> mInfo;
    // Set once by load(); read by any thread.
    std::atomic<void*> mHandle{nullptr};
    friend struct BundleRegistry;
};
