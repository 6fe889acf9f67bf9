/*
 * Exercises bundles against real folders on disk: finding them by path, identifier or code
 * address, looking up resources, and loading their executables. A fixture writes a new bundle
 * folder before each of its tests, and the tests then reach it through NSBundle or the CFBundle
 * functions, which must hand out the same objects. Bundles stay known to the process once made, so
 * identifiers have to differ from test to test. The main bundle is shared as well, and the test
 * that replaces it puts it back. File URLs are checked at the end.
 */
#include "foundation/Bundle.h"
#include "foundation/CoreFoundation.h"

#include "TestSupport.h"

#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>

namespace {

// A bundle folder made for one test: Info.plist, the probe library as its
// executable, and a few resources, one of them a link that points outside.
class BundleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter tells the tests of one process apart and the process id tells processes
        // apart. With a repeated identifier, a lookup could find the bundle of an earlier test.
        static int serial = 0;
        mIdentifier = "org.lumo.test.bundle" + std::to_string(++serial) + "." + std::to_string(::getpid());
        mPath = makeTempDir("bundles") + "/Probe.bundle";
        ASSERT_TRUE(makeDirs(mPath + "/Contents/Linux"));
        ASSERT_TRUE(makeDirs(mPath + "/Contents/Resources/sub"));
        ASSERT_TRUE(makeDirs(mPath + "/Contents/Resources/Inner.bundle"));
        // Three keys in the old text form of a property list. The tests count them and compare the
        // version, so an added key changes what they expect.
        ASSERT_TRUE(writeBytes(mPath + "/Contents/Info.plist",
                               "{\n  CFBundleIdentifier = \"" + mIdentifier +
                                   "\";\n  CFBundleExecutable = Probe;\n  CFBundleVersion = \"2.2.0\";\n}\n"));
        ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/Temperaments.txt", "{}"));
        ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/sub/gray16x16.tiff", "II*"));
        ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/noext", "x"));
        // The target is relative to the link's own folder, so it leads to the real
        // Contents/Info.plist. A lookup that refuses it does so because of where it leads, not
        // because nothing is there.
        ASSERT_EQ(::symlink("../Info.plist", (mPath + "/Contents/Resources/escape.txt").c_str()), 0);
        // Reading a FIFO would wait for a writer forever.
        ASSERT_EQ(::mkfifo((mPath + "/Contents/Resources/pipe.txt").c_str(), 0644), 0);
        // The library is copied rather than linked, so the bundle's executable is a file of its
        // own and loads apart from the original, which another test opens directly.
        std::ifstream in(LUMO_PROBE_SO, std::ios::binary);
        std::ofstream out(mPath + "/Contents/Linux/Probe.so", std::ios::binary);
        out << in.rdbuf();
        // Inserting an empty or unreadable stream buffer sets the fail bit, so this catches a
        // missing probe library as well as a failed write.
        ASSERT_TRUE(out.good());
    }

    std::string mIdentifier;
    std::string mPath;
};

// Looks the same folder up under several spellings and through both interfaces. The comparisons
// are between pointers: a second object with equal contents would fail.
TEST_F(BundleFolder, IsCreatedOnceAndFoundByIdentifier) {
    // Must come before the first bundleWithPath call, since that call is what makes the identifier
    // known.
    EXPECT_EQ(NSBundle::bundleWithIdentifier(mIdentifier), nullptr);
    NSBundle* b = NSBundle::bundleWithPath(mPath);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(NSBundle::bundleWithPath(mPath + "/"), b);
    EXPECT_EQ(NSBundle::bundleWithPath(mPath + "/Contents/.."), b);
    EXPECT_EQ(NSBundle::bundleWithIdentifier(mIdentifier), b);
    ASSERT_NE(b->bundleIdentifier(), nullptr);
    EXPECT_EQ(b->bundleIdentifier()->UTF8String(), mIdentifier);
    EXPECT_EQ(as<NSString>(b->objectForInfoDictionaryKey("CFBundleVersion"))->UTF8String(), "2.2.0");
    EXPECT_EQ(b->infoDictionary()->count(), 3u);
    // The expected paths are built from bundlePath() rather than mPath, so they do not depend on
    // how the temporary folder's path was spelled.
    EXPECT_EQ(b->resourcePath(), b->bundlePath() + "/Contents/Resources");
    EXPECT_EQ(b->executablePath(), b->bundlePath() + "/Contents/Linux/Probe.so");

    // By the Create rule the caller owns the new string. adopt() takes over that reference without
    // adding one, so it is released when `id` goes out of scope.
    auto id = Ref<NSString>::adopt(const_cast<NSString*>(
        CFStringCreateWithCString(kCFAllocatorDefault, mIdentifier.c_str(), kCFStringEncodingUTF8)));
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), b);
    EXPECT_EQ(CFBundleGetIdentifier(b)->UTF8String(), mIdentifier);
    EXPECT_EQ(CFBundleGetInfoDictionary(b), b->infoDictionary());
}

// Four ways to fail: a folder without Contents/Info.plist, a path that does not exist, a list that
// breaks off in the middle, and one that parses but holds an array where a dictionary is needed.
TEST_F(BundleFolder, FoldersWithoutAReadableInfoPlistAreNoBundles) {
    EXPECT_EQ(NSBundle::bundleWithPath(mPath + "/Contents/Resources"), nullptr);
    EXPECT_EQ(NSBundle::bundleWithPath(mPath + "/none"), nullptr);
    ASSERT_TRUE(makeDirs(mPath + "/Contents/Resources/Broken.bundle/Contents"));
    ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/Broken.bundle/Contents/Info.plist", "{ a = "));
    EXPECT_EQ(NSBundle::bundleWithPath(mPath + "/Contents/Resources/Broken.bundle"), nullptr);
    ASSERT_TRUE(makeDirs(mPath + "/Contents/Resources/List.bundle/Contents"));
    ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/List.bundle/Contents/Info.plist", "(a, b)"));
    EXPECT_EQ(NSBundle::bundleWithPath(mPath + "/Contents/Resources/List.bundle"), nullptr);
}

// One lookup and its result. The three inputs stay separate because a path that leads outside can
// be tried through each of them.
struct ResourceCase {
    const char* name;
    const char* type;
    const char* subdirectory;
    const char* expected;  // relative to Contents/Resources; nullptr: not found
};

void PrintTo(const ResourceCase& c, std::ostream* os) {
    *os << printable(c.name) << " type " << printable(c.type) << " in " << printable(c.subdirectory);
}

// A leading dot in the type and a trailing slash in the folder make no difference, and a folder
// such as Inner.bundle counts as a resource. Subfolders are not searched unless named. Names with
// a slash are refused even when they would lead to an existing file inside, as sub/gray16x16 does.
// The attempts at Info reach for a file that exists, so a missing check would show as a found
// path.
const ResourceCase kResources[] = {
    {"Temperaments", "txt", "", "Temperaments.txt"},
    {"Temperaments", ".txt", "", "Temperaments.txt"},
    {"Inner", "bundle", "", "Inner.bundle"},
    {"gray16x16", "tiff", "sub", "sub/gray16x16.tiff"},
    {"gray16x16", "tiff", "sub/", "sub/gray16x16.tiff"},
    {"noext", "", "", "noext"},
    {"missing", "txt", "", nullptr},
    {"Temperaments", "tiff", "", nullptr},
    {"gray16x16", "tiff", "", nullptr},
    {"", "txt", "", nullptr},
    {"../Info", "plist", "", nullptr},
    {"..", "", "", nullptr},
    {"sub/gray16x16", "tiff", "", nullptr},
    {"Info", "plist", "..", nullptr},
    {"Info", "plist", "sub/../..", nullptr},
    {"Info", "plist", "/etc", nullptr},
    {"Temperaments", "../txt", "", nullptr},
    {"Temperaments", "t/xt", "", nullptr},
    {"escape", "txt", "", nullptr},  // a link to ../Info.plist
    {"pipe", "txt", "", nullptr},    // a FIFO
};

// BundleFolder already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class BundleResource : public BundleFolder, public ::testing::WithParamInterface<ResourceCase> {};

// Asks for the path and the URL with the same arguments, and both must agree. "Not found" is an
// empty string for the one and an empty reference for the other.
TEST_P(BundleResource, StaysInsideTheResourceFolder) {
    const ResourceCase& c = GetParam();
    NSBundle* b = NSBundle::bundleWithPath(mPath);
    ASSERT_NE(b, nullptr);
    const std::string found = b->pathForResource(c.name, c.type, c.subdirectory);
    Ref<NSURL> url = b->URLForResource(c.name, c.type, c.subdirectory);
    if (c.expected == nullptr) {
        EXPECT_EQ(found, "");
        EXPECT_FALSE(url);
    } else {
        const std::string expected = b->resourcePath() + "/" + c.expected;
        EXPECT_EQ(found, expected);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->path(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, BundleResource, ::testing::ValuesIn(kResources));

// The resource folder itself may be a link, but only to a folder inside the bundle.
TEST_F(BundleFolder, AResourceFolderLinkedOutOfTheBundleFindsNothing) {
    // This folder holds a readable file of the wanted name, so a lookup that followed the link
    // would succeed. Finding nothing is then due to the folder's place.
    const std::string outside = makeTempDir("bundles-outside");
    ASSERT_TRUE(writeBytes(outside + "/Temperaments.txt", "{}"));
    struct Case {
        const char* name;
        std::string target;
        bool found;
    };
    // "../Shared" is resolved from Contents, where the link lies, and so names the Shared folder
    // inside the same bundle.
    const Case cases[] = {{"Out", outside, false}, {"In", "../Shared", true}};
    for (const Case& c : cases) {
        const std::string path = makeTempDir("bundles") + "/" + c.name + ".bundle";
        ASSERT_TRUE(makeDirs(path + "/Shared"));
        ASSERT_TRUE(makeDirs(path + "/Contents"));
        ASSERT_TRUE(writeBytes(path + "/Shared/Temperaments.txt", "{}"));
        ASSERT_TRUE(writeBytes(path + "/Contents/Info.plist", "{ CFBundleIdentifier = \"org.lumo.test.linked." +
                                                                   std::string(c.name) + std::to_string(::getpid()) +
                                                                   "\"; }"));
        // Resources itself is the link here, which is why only Contents was created above: the
        // name must still be free.
        ASSERT_EQ(::symlink(c.target.c_str(), (path + "/Contents/Resources").c_str()), 0);
        NSBundle* b = NSBundle::bundleWithPath(path);
        ASSERT_NE(b, nullptr);
        // An empty path means not found, so emptiness has to be the opposite of `found`.
        EXPECT_EQ(b->pathForResource("Temperaments", "txt").empty(), !c.found) << c.name;
    }
}

// Follows the Copy rule: the caller owns what it gets and has to release it, the path string as
// well as the URL. A resource that does not exist gives null, with nothing to release.
TEST_F(BundleFolder, CopyResourceURLGivesANewReference) {
    NSBundle* b = NSBundle::bundleWithPath(mPath);
    ASSERT_NE(b, nullptr);
    CFURLRef url = CFBundleCopyResourceURL(b, CFSTR("Temperaments"), CFSTR("txt"), nullptr);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->retainCount(), 1);
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    EXPECT_EQ(path->UTF8String(), b->resourcePath() + "/Temperaments.txt");
    CFRelease(path);
    CFRelease(url);
    EXPECT_EQ(CFBundleCopyResourceURL(b, CFSTR("LumoStrobeTunerAU"), CFSTR("icns"), nullptr), nullptr);
}

// Goes from not loaded to loaded, then asks the loaded code itself which bundle it belongs to.
TEST_F(BundleFolder, LoadsItsExecutableAndIsFoundFromInside) {
    NSBundle* b = NSBundle::bundleWithPath(mPath);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isLoaded());
    EXPECT_EQ(b->dlopenHandle(), nullptr);
    std::string error;
    ASSERT_TRUE(b->load(&error)) << error;
    EXPECT_TRUE(b->isLoaded());
    void* handle = b->dlopenHandle();
    ASSERT_NE(handle, nullptr);
    // Loading again succeeds and keeps the first handle. The error argument may be left out.
    EXPECT_TRUE(b->load());
    EXPECT_EQ(b->dlopenHandle(), handle);

    using AddressFn = const void* (*)();
    using OwnBundleFn = NSBundle* (*)();
    // Both functions are fetched through the bundle's own handle, so they run in the copy inside
    // the bundle folder and not in another image of the probe library.
    auto address = reinterpret_cast<AddressFn>(::dlsym(handle, "lumoProbeAddress"));
    auto ownBundle = reinterpret_cast<OwnBundleFn>(::dlsym(handle, "lumoProbeOwnBundle"));
    ASSERT_NE(address, nullptr);
    ASSERT_NE(ownBundle, nullptr);
    EXPECT_EQ(NSBundle::bundleForAddress(address()), b);
    EXPECT_EQ(ownBundle(), b);
}

// Two bundles that can be made but not loaded. The first names an executable that is not there,
// and the error has to mention the file. The second names one through a path, which gives an empty
// executablePath and so nothing to load.
TEST_F(BundleFolder, LoadFailsCleanly) {
    ASSERT_TRUE(makeDirs(mPath + "/Contents/Resources/NoCode.bundle/Contents"));
    ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/NoCode.bundle/Contents/Info.plist",
                           "{ CFBundleExecutable = NoCode; }"));
    NSBundle* b = NSBundle::bundleWithPath(mPath + "/Contents/Resources/NoCode.bundle");
    ASSERT_NE(b, nullptr);
    std::string error;
    EXPECT_FALSE(b->load(&error));
    EXPECT_NE(error.find("NoCode.so"), std::string::npos) << error;
    EXPECT_FALSE(b->isLoaded());

    ASSERT_TRUE(makeDirs(mPath + "/Contents/Resources/Sly.bundle/Contents"));
    ASSERT_TRUE(writeBytes(mPath + "/Contents/Resources/Sly.bundle/Contents/Info.plist",
                           "{ CFBundleExecutable = \"../../../Probe.bundle/Contents/Linux/Probe\"; }"));
    NSBundle* sly = NSBundle::bundleWithPath(mPath + "/Contents/Resources/Sly.bundle");
    ASSERT_NE(sly, nullptr);
    EXPECT_EQ(sly->executablePath(), "");
    EXPECT_FALSE(sly->load(&error));
}

// A plug-in that links a bundle's code into its own shared object: the code
// finds the bundle it was named, every address of that object alike.
TEST_F(BundleFolder, CodeLinkedIntoAnotherObjectFindsTheBundleItIsGiven) {
    NSBundle* b = NSBundle::bundleWithPath(mPath);
    ASSERT_NE(b, nullptr);
    // Opens the probe library where it was built, outside any bundle folder, standing in for a
    // plug-in that carries the code itself.
    void* handle = ::dlopen(LUMO_PROBE_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using AddressFn = const void* (*)();
    using OwnBundleFn = NSBundle* (*)();
    auto address = reinterpret_cast<AddressFn>(::dlsym(handle, "lumoProbeAddress"));
    auto ownBundle = reinterpret_cast<OwnBundleFn>(::dlsym(handle, "lumoProbeOwnBundle"));
    ASSERT_TRUE(address && ownBundle);
    // Has to be asked before the assignment below, which changes the answer for this object.
    EXPECT_EQ(ownBundle(), nullptr);  // not laid out in a bundle
    EXPECT_TRUE(NSBundle::setBundleForCodeAt(address(), b));
    // The assignment was made with one address, while this function asks from its own place in the
    // same object, so the whole object must be covered.
    EXPECT_EQ(ownBundle(), b);
    EXPECT_EQ(NSBundle::bundleForAddress(reinterpret_cast<const void*>(&makeTempDir)), nullptr);  // others keep theirs
    int local = 0;
    // A stack variable lies in no loaded object, so there is no code to assign the bundle to.
    // Assigning null is refused too.
    EXPECT_FALSE(NSBundle::setBundleForCodeAt(&local, b));
    EXPECT_FALSE(NSBundle::setBundleForCodeAt(address(), nullptr));
}

// Three addresses without a bundle: a function of the test program, null, and a stack variable.
// Each gives null.
TEST(Bundle, CodeOutsideABundleHasNone) {
    EXPECT_EQ(NSBundle::bundleForAddress(reinterpret_cast<const void*>(&makeTempDir)), nullptr);
    EXPECT_EQ(NSBundle::bundleForAddress(nullptr), nullptr);
    int local = 0;
    EXPECT_EQ(NSBundle::bundleForAddress(&local), nullptr);
}

// Swaps the process-wide main bundle for a made-up host and back again.
TEST(Bundle, MainBundle) {
    NSBundle* main = NSBundle::mainBundle();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->bundleIdentifier(), nullptr);
    EXPECT_EQ(main->bundleIdentifier()->UTF8String(), "org.lumo.host");
    EXPECT_EQ(NSBundle::bundleWithIdentifier("org.lumo.host"), main);

    auto info = NSDictionary::dictionary();
    info->setObject(make<NSString>("com.apple.garageband").get(), "CFBundleIdentifier");
    info->setObject(make<NSString>("1.0").get(), "CFBundleVersion");
    // The bundle takes its information from the dictionary, not from an Info.plist at the path
    // given, and can be found by its identifier like one read from disk.
    NSBundle* host = NSBundle::bundleWithInfo("/nowhere", info.get());
    NSBundle::setMainBundle(host);
    EXPECT_EQ(NSBundle::mainBundle(), host);
    EXPECT_EQ(as<NSString>(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion"))->UTF8String(),
              "1.0");
    EXPECT_EQ(NSBundle::bundleWithIdentifier("com.apple.garageband"), host);
    // Puts the first main bundle back for the tests that follow. The checks since the swap are
    // EXPECTs, which do not leave the function when they fail, so this line is still reached.
    NSBundle::setMainBundle(main);
    EXPECT_EQ(NSBundle::mainBundle(), main);
}

TEST(URL, FileURLs) {
    // The path holds a space, a percent sign and a two-byte UTF-8 character. path() returns them
    // unchanged, while absoluteString() escapes them byte by byte: %20, %25 and %C3%A9. The
    // slashes stay as they are.
    auto u = NSURL::fileURLWithPath("/tmp/a b/%x\xC3\xA9");
    EXPECT_EQ(u->path(), "/tmp/a b/%x\xC3\xA9");
    EXPECT_EQ(u->absoluteString(), "file:///tmp/a%20b/%25x%C3%A9");
    EXPECT_EQ(u->description(), u->absoluteString());
    auto rel = NSURL::fileURLWithPath("rel/x");
    // front() and the substr() below need a string that is not empty, so the test stops here if it
    // is.
    ASSERT_FALSE(rel->path().empty());
    EXPECT_EQ(rel->path().front(), '/');
    // A relative path is made absolute. The part in front depends on where the test runs, so just
    // the last 6 characters, "/rel/x", are compared.
    EXPECT_EQ(rel->path().substr(rel->path().size() - 6), "/rel/x");
    // A second URL object made from the same path is equal, so the comparison goes by content and
    // not by identity.
    EXPECT_TRUE(u->isEqual(NSURL::fileURLWithPath("/tmp/a b/%x\xC3\xA9").get()));
    EXPECT_FALSE(u->isEqual(rel.get()));
}

}  // namespace
