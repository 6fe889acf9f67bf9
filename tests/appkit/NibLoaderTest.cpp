// The interface-file loader: a good file creates, connects and hands over its
// objects; every broken one fails whole, says why, sets no outlet and leaves
// no object behind.
#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace appkit_test;

namespace {

// Feeds the loader property-list text, files and bundles, and checks both what it builds and what
// it leaves behind when it fails. Many broken inputs are one edit of the single good text, made by
// variant(), so the expected message can be tied to that edit. The test views count themselves in
// gLiveViews as they are made and destroyed. The count is shared by the tests in the process and
// has to return to zero, so a view leaked by one test also fails later ones.
int gLiveViews = 0;

// Offers both kinds of outlet: label is a plain pointer and adds no reference, held is a Ref and
// does. acted keeps the senders in order, so a test can tell how often the action came and from
// whom.
class NibTestView : public NSView {
public:
    NibTestView() { ++gLiveViews; }
    ~NibTestView() override { --gLiveViews; }
    NSTextField* label = nullptr;
    Ref<NSView> held;  // a retaining outlet
    std::vector<NSObject*> acted;
    void act(NSObject* sender) { acted.push_back(sender); }
};

// The inherited constructor has already counted the object when initWithFrame refuses. The count
// returns to zero only if the loader releases the object it had made.
class RefusingView : public NibTestView {
public:
    NSView* initWithFrame(const NSRect&) override { return nullptr; }
};

class NibOwner : public NSObject {
public:
    NSView* panel = nullptr;
};

// The lambda runs while the program's statics are initialized, so the classes are known by name
// before a test loads anything. Files must use these strings and not the C++ names: RefusingView
// is written NibTestRefusing.
const bool registered = [] {
    ClassRegistry::registerClass<NibTestView>("NibTestView", "NSView")
        .outlet("label", &NibTestView::label)
        .outlet("held", &NibTestView::held)
        .action("act:", &NibTestView::act);
    ClassRegistry::registerClass<RefusingView>("NibTestRefusing", "NibTestView");
    ClassRegistry::registerClass<NibOwner>("NibTestOwner", "NSObject").outlet("panel", &NibOwner::panel);
    return true;
}();

// variant() searches this text for exact fragments, so even a changed space can break cases
// further down. It holds two NibTestViews, panel and inner, which is the live count the first test
// expects.
const std::string kGood = R"({
  format = 1;
  objects = (
    { class = NibTestView; id = panel; frame = (0, 0, 200, 100);
      attributes = { backgroundColor = "#101010"; };
      subviews = (
        { class = NSTextField; id = label; frame = (10, 10, 80, 20); attributes = { stringValue = "Hi"; fontSize = 12; }; },
        { class = NibTestView; id = inner; frame = (100, 10, 50, 50); },
        { class = NSPopUpButton; id = popup; frame = (10, 50, 80, 20); attributes = { items = (A, B); }; }
      ); }
  );
  connections = (
    { outlet = panel; from = "File's Owner"; to = panel; },
    { outlet = label; from = panel; to = label; },
    { action = "act:"; from = popup; to = panel; }
  );
})";

// Replaces the first match only. A fragment that is not found reports a failure and returns the
// text unedited; passing npos on to replace() would throw.
std::string variant(const std::string& from, const std::string& to) {
    std::string text = kGood;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(NibLoaderTest, GoodFileCreatesConnectsAndHandsOverItsObjects) {
    NibOwner owner;
    Ref<NSArray> top;
    std::string error;
    {
        ASSERT_TRUE(loadNibText(kGood, &owner, nullptr, &top, &error)) << error;
        ASSERT_EQ(top->count(), 1u);
        auto* panel = as<NibTestView>(top->objectAtIndex(0));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(owner.panel, panel);
        EXPECT_EQ(panel->identifier(), "panel");
        EXPECT_EQ(panel->frame(), NSMakeRect(0, 0, 200, 100));
        ASSERT_NE(panel->label, nullptr);
        EXPECT_EQ(panel->label->text(), "Hi");
        EXPECT_EQ(panel->label->superview(), panel);
        EXPECT_EQ(panel->viewWithIdentifier("inner")->frame(), NSMakeRect(100, 10, 50, 50));
        auto* popup = as<NSPopUpButton>(panel->viewWithIdentifier("popup"));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->numberOfItems(), 2);
        EXPECT_TRUE(panel->acted.empty()) << "loading sends no action";
        // This acts as the user would and therefore sends the action, unlike the load, which
        // filled the same menu silently.
        popup->userSelectItemAtIndex(1);
        ASSERT_EQ(panel->acted.size(), 1u);
        EXPECT_EQ(panel->acted[0], popup);
        // panel and inner; the label and the pop-up are of other classes and are not counted.
        EXPECT_EQ(gLiveViews, 2);
    }
    // The owner's outlet is a plain pointer, so owner.panel must not be used after this line.
    top.reset();
    EXPECT_EQ(gLiveViews, 0) << "the top-level array held the only references";
}

// With no array to hold the top-level objects, the caller becomes responsible for the reference:
// the count is 1, and the release below brings it to 0 and destroys the tree. The error pointer
// may be null as well.
TEST(NibLoaderTest, WithoutAnArrayTheOwnerTakesOverOneReference) {
    NibOwner owner;
    ASSERT_TRUE(loadNibText(kGood, &owner, nullptr, nullptr, nullptr));
    ASSERT_NE(owner.panel, nullptr);
    EXPECT_EQ(owner.panel->retainCount(), 1);
    owner.panel->release();
    EXPECT_EQ(gLiveViews, 0);
}

TEST(NibLoaderTest, RetainingOutletsHoldTheirObject) {
    NibOwner owner;
    Ref<NSArray> top;
    const std::string text = variant("{ outlet = label; from = panel; to = label; }",
                                     "{ outlet = held; from = panel; to = inner; }");
    std::string error;
    ASSERT_TRUE(loadNibText(text, &owner, nullptr, &top, &error)) << error;
    auto* panel = as<NibTestView>(top->objectAtIndex(0));
    ASSERT_TRUE(panel->held);
    EXPECT_EQ(panel->held->identifier(), "inner");
    // A plain outlet would leave the count at 1. The inner view does not point back at the panel,
    // so the extra reference makes no cycle.
    EXPECT_EQ(panel->held->retainCount(), 2) << "superview and outlet";
}

// text is a std::string because variant() returns a temporary, which a plain pointer would
// outlive. reason is searched for inside the message, so the wording around it may change.
struct BrokenCase : lumo::test::NamedCase {
    std::string text;
    const char* reason;  // part of the error message
};

class BrokenNibTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenNibTest, FailsWholeAndLeavesNothing) {
    const BrokenCase& c = GetParam();
    NibOwner owner;
    Ref<NSArray> top;
    std::string error;
    EXPECT_FALSE(loadNibText(c.text, &owner, nullptr, &top, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // In the good text the owner's outlet is the first connection. A case such as UnknownOutlet
    // breaks only the second, so a loader that connected while still checking would already have
    // set this pointer.
    EXPECT_EQ(owner.panel, nullptr) << "no outlet set";
    EXPECT_FALSE(top) << "nothing handed over";
    // Cases that fail at inner or at a connection come after other views were made, so this covers
    // the release of a partly or fully built tree.
    EXPECT_EQ(gLiveViews, 0) << "every object made was released";
}

// Rows differ in how far the load gets: some fail on the text, some while objects are made, some
// at the connections. FrameInfinite uses 1e999, which is too large for a double and must not be
// taken as a width. DuplicateId renames inner to label, an id the text field already has. A new
// row needs a reason specific enough that another error would not match it.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenNibTest,
    ::testing::Values(
        BrokenCase{"NotAPropertyList", "{ format = 1; objects = ( ", "line"},
        BrokenCase{"Empty", "", "property list"},
        BrokenCase{"TopLevelArray", "(a, b)", "top level must be a dictionary"},
        BrokenCase{"WrongFormat", variant("format = 1;", "format = 2;"), "format must be 1"},
        BrokenCase{"NoFormat", variant("format = 1;", ""), "format must be 1"},
        BrokenCase{"UnknownTopLevelKey", variant("format = 1;", "format = 1; style = dark;"), "unknown top-level key"},
        BrokenCase{"ObjectsNotAnArray", "{ format = 1; objects = x; }", "objects must be an array"},
        BrokenCase{"UnknownClass", variant("class = NibTestView; id = inner", "class = NibTestVeiw; id = inner"),
                   "unknown class 'NibTestVeiw'"},
        BrokenCase{"UnknownOutlet", variant("outlet = label;", "outlet = lable;"), "no outlet 'lable'"},
        BrokenCase{"UnknownAction", variant("action = \"act:\"", "action = \"react:\""), "no action 'react:'"},
        BrokenCase{"FrameOfThreeNumbers", variant("(100, 10, 50, 50)", "(100, 10, 50)"), "frame"},
        BrokenCase{"FrameNegativeWidth", variant("(100, 10, 50, 50)", "(100, 10, -50, 50)"), "frame"},
        BrokenCase{"FrameNotANumber", variant("(100, 10, 50, 50)", "(100, 10, wide, 50)"), "frame"},
        BrokenCase{"FrameInfinite", variant("(100, 10, 50, 50)", "(100, 10, 1e999, 50)"), "frame"},
        BrokenCase{"FrameMissing", variant("id = inner; frame = (100, 10, 50, 50);", "id = inner;"), "frame"},
        BrokenCase{"DuplicateId", variant("id = inner;", "id = label;"), "used twice"},
        BrokenCase{"NoId", variant("id = inner;", ""), "needs an id"},
        BrokenCase{"OwnersIdTaken", variant("id = inner;", "id = \"File's Owner\";"), "names the owner"},
        BrokenCase{"UnknownObjectInConnection", variant("to = label;", "to = nobody;"), "unknown object 'nobody'"},
        BrokenCase{"OutletOfTheWrongKind", variant("to = label;", "to = popup;"), "cannot hold"},
        BrokenCase{"ActionFromANonControl", variant("from = popup;", "from = inner;"), "not a control"},
        BrokenCase{"OutletConnectedTwice",
                   variant("{ outlet = label; from = panel; to = label; }",
                           "{ outlet = label; from = panel; to = label; }, { outlet = label; from = panel; to = label; }"),
                   "connected twice"},
        BrokenCase{"ConnectionWithOutletAndAction", variant("outlet = label;", "outlet = label; action = \"act:\";"),
                   "either an outlet or an action"},
        BrokenCase{"InitYieldsNoObject", variant("class = NibTestView; id = inner", "class = NibTestRefusing; id = inner"),
                   "yielded no object"},
        BrokenCase{"UnknownAttribute", variant("stringValue = \"Hi\";", "strinqValue = \"Hi\";"),
                   "no attribute 'strinqValue'"},
        BrokenCase{"AttributeOfTheWrongKind", variant("items = (A, B);", "items = A;"), "items wants an array"},
        BrokenCase{"BadColour", variant("\"#101010\"", "\"#1010\""), "backgroundColor"},
        BrokenCase{"UnknownObjectKey", variant("id = inner;", "id = inner; colour = red;"), "unknown key"},
        BrokenCase{"SubviewsNotAnArray", variant("id = inner; frame = (100, 10, 50, 50);",
                                                 "id = inner; frame = (100, 10, 50, 50); subviews = x;"),
                   "subviews must be an array"},
        BrokenCase{"PlainObjectWithFrame",
                   variant("{ class = NibTestView; id = inner; frame = (100, 10, 50, 50); }",
                           "{ class = NSObject; id = inner; frame = (100, 10, 50, 50); }"),
                   "not a view"}),
    lumo::test::CaseName());

// The good text connects from File's Owner, so a null owner must be an error and not a skipped
// connection.
TEST(NibLoaderTest, AFileThatNamesItsOwnerNeedsOne) {
    std::string error;
    EXPECT_FALSE(loadNibText(kGood, nullptr, nullptr, nullptr, &error));
    EXPECT_NE(error.find("owner"), std::string::npos) << error;
    EXPECT_EQ(gLiveViews, 0);
}

TEST(NibLoaderTest, AnOwnerOfAnUnregisteredClassHasNoOutlets) {
    // leak() takes the object out of its Ref, so the test holds the reference itself and gives it
    // up with release() at the end.
    NSObject* stranger = make<NSObject>().leak();
    // NSObject is registered but has no outlet "panel".
    std::string error;
    EXPECT_FALSE(loadNibText(kGood, stranger, nullptr, nullptr, &error));
    EXPECT_NE(error.find("no outlet 'panel'"), std::string::npos) << error;
    stranger->release();
    EXPECT_EQ(gLiveViews, 0);
}

TEST(NibLoaderTest, MissingFilesFailCleanly) {
    NibOwner owner;
    std::string error;
    EXPECT_FALSE(loadNibFile(scratchDir("nib-missing") + "/Nope.ui", &owner, nullptr, nullptr, &error));
    EXPECT_NE(error.find("Nope.ui"), std::string::npos);

    const std::string dir = scratchDir("nib-bundle");
    // The resource folder exists but is empty, so the only thing wrong is the absent file, and the
    // message has to name it.
    std::filesystem::create_directories(dir + "/Contents/Resources");
    NSBundle* bundle = NSBundle::bundleWithInfo(dir, nullptr);
    // Emptied before each further call, or the message of the previous failure would satisfy the
    // next check.
    error.clear();
    EXPECT_FALSE(loadNibNamed(bundle, "Nope", &owner, nullptr, &error));
    EXPECT_NE(error.find("Nope.ui"), std::string::npos) << error;
    error.clear();
    // A null bundle must fail with a message too, not crash.
    EXPECT_FALSE(loadNibNamed(nullptr, "Nope", &owner, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(owner.panel, nullptr);
}

TEST(NibLoaderTest, LoadsByNameFromABundleAndFindsItsImages) {
    const std::string dir = scratchDir("nib-named");
    std::filesystem::create_directories(dir + "/Contents/Resources");
    // The loader is asked for \"Small\" and adds the .ui itself. One image view names a picture
    // written below, the other one that does not exist.
    writeFile(dir + "/Contents/Resources/Small.ui", R"({
      format = 1;
      objects = ( { class = NibTestView; id = panel; frame = (0, 0, 20, 20); subviews = (
        { class = NSImageView; id = light; frame = (2, 2, 16, 16); attributes = { image = dot; }; },
        { class = NSImageView; id = none; frame = (2, 2, 16, 16); attributes = { image = missing; }; } ); } );
      connections = ( { outlet = panel; from = "File's Owner"; to = panel; } );
    })");
    // Written before the load, since the attribute image = dot is resolved by name from the
    // bundle's resources.
    ASSERT_TRUE(solidImage(16, 16, 0, 1, 0, 1)->writeTIFF(dir + "/Contents/Resources/dot.tiff"));
    NSBundle* bundle = NSBundle::bundleWithInfo(dir, nullptr);
    NibOwner owner;
    Ref<NSArray> top;
    std::string error;
    ASSERT_TRUE(loadNibNamed(bundle, "Small", &owner, &top, &error)) << error;
    auto* light = as<NSImageView>(owner.panel->viewWithIdentifier("light"));
    ASSERT_TRUE(light && light->image());
    EXPECT_EQ(light->image()->name(), "dot");
    auto* none = as<NSImageView>(owner.panel->viewWithIdentifier("none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->image(), nullptr) << "a missing image resource yields no image, and the load goes on";
}

TEST(NibLoaderTest, AFileMayBeginWithAByteOrderMark) {
    const std::string path = scratchDir("nib-bom") + "/Marked.ui";
    // These three bytes are the UTF-8 byte order mark. The rest is the good text, so a failure
    // here can only come from the mark.
    writeFile(path, "\xEF\xBB\xBF" + kGood);
    NibOwner owner;
    Ref<NSArray> top;
    std::string error;
    ASSERT_TRUE(loadNibFile(path, &owner, nullptr, &top, &error)) << error;
    EXPECT_NE(owner.panel, nullptr);
}

TEST(NibLoaderTest, FileThatIsNotUtf8Fails) {
    const std::string path = scratchDir("nib-binary") + "/Bad.ui";
    // The length 6 is given because the text contains a zero byte, at which a plain C string would
    // end. The byte 0xFF never occurs in UTF-8.
    writeFile(path, std::string("\xff\xfe\x00{\x80\x81", 6));
    NibOwner owner;
    std::string error;
    EXPECT_FALSE(loadNibFile(path, &owner, nullptr, nullptr, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
