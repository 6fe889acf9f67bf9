// TIFF: what we write reads back with the same premultiplied pixels (alpha
// stays associated), the image takes its file's name, and a missing or broken
// file gives no image without a word from libtiff.
#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace appkit_test;

namespace {

// Paints the 5 x 3 picture that the round trip, tag, representation and truncation tests share.
// Its rows differ on purpose: row 0 is opaque orange, row 1 is blue at half alpha, and row 2 has
// faint white in columns 2 to 4 only, so columns 0 and 1 stay fully transparent. The tests send it
// through writeTIFF or TIFFRepresentation, then check the result through the loader, through
// libtiff itself or byte by byte. The expectations name pixels of this picture, so a change to its
// rows must be carried over to them.
Ref<NSImage> translucentPicture() {
    Ref<NSImage> image = NSImage::initWithSize(NSMakeSize(5, 3));
    image->lockFocus();
    NSColor::colorWithRed(1, 0.5, 0, 1)->set();
    NSRectFill(NSMakeRect(0, 0, 5, 1));
    NSColor::colorWithRed(0, 0.4, 1, 0.5)->set();
    NSRectFill(NSMakeRect(0, 1, 5, 1));
    NSColor::colorWithRed(1, 1, 1, 0.2)->set();
    NSRectFill(NSMakeRect(2, 2, 3, 1));
    image->unlockFocus();
    return image;
}

TEST(TiffTest, RoundTripKeepsPixelsSizeAndAlpha) {
    const std::string dir = scratchDir("tiff-roundtrip");
    Ref<NSImage> original = translucentPicture();
    std::string error;
    ASSERT_TRUE(original->writeTIFF(dir + "/red24x24.tiff", &error)) << error;
    Ref<NSImage> loaded = NSImage::initWithContentsOfFile(dir + "/red24x24.tiff");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), original->size());
    // The name is the file's name without folder and extension; it says nothing about the size,
    // which is 5 x 3 here.
    EXPECT_EQ(loaded->name(), "red24x24");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(loaded->pixelAt(x, y), original->pixelAt(x, y)) << x << "," << y;
    // 0.5 x 255 = 127.5, which is stored rounded up as 128.
    EXPECT_EQ(alphaOf(loaded->pixelAt(0, 1)), 128) << "half alpha survives";
    EXPECT_EQ(loaded->pixelAt(0, 2), 0u) << "transparent stays transparent";
}

// Asks libtiff for the tag directly: a writer and loader that agreed on the wrong kind of alpha
// would still pass the round trip.
TEST(TiffTest, WrittenFileDeclaresAssociatedAlpha) {
    const std::string dir = scratchDir("tiff-extrasamples");
    ASSERT_TRUE(translucentPicture()->writeTIFF(dir + "/p.tiff"));
    TIFF* tif = TIFFOpen((dir + "/p.tiff").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds), 1);
    ASSERT_EQ(count, 1);
    // The array belongs to the open TIFF handle, so it has to be read before TIFFClose.
    EXPECT_EQ(kinds[0], EXTRASAMPLE_ASSOCALPHA);
    TIFFClose(tif);
}

// Compares two separate encodings byte for byte, so nothing that changes from one call to the next
// may enter the output.
TEST(TiffTest, TIFFRepresentationIsTheFileWriteTIFFWrites) {
    const std::string dir = scratchDir("tiff-representation");
    Ref<NSImage> image = translucentPicture();
    Ref<NSData> data = image->TIFFRepresentation();
    ASSERT_TRUE(data);
    ASSERT_TRUE(image->writeTIFF(dir + "/p.tiff"));
    Ref<NSData> file = NSData::dataWithContentsOfFile(dir + "/p.tiff");
    ASSERT_TRUE(file);
    EXPECT_TRUE(data->isEqual(file.get()));
}

struct BrokenCase : lumo::test::NamedCase {
    std::string bytes;  // empty name of file: missing
    // Tells a missing file from an empty one, as both cases have empty bytes; when false, nothing
    // is written.
    bool create;
};

class BrokenTiffTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTiffTest, GivesNoImageAndPrintsNothing) {
    const BrokenCase& c = GetParam();
    const std::string dir = scratchDir(std::string("tiff-broken-") + c.name);
    const std::string path = dir + "/broken.tiff";
    if (c.create) writeFile(path, c.bytes);
    // Capturing starts after the file is written and ends with text(), so it covers the load
    // alone.
    StderrCapture capture;
    Ref<NSImage> image = NSImage::initWithContentsOfFile(path);
    const std::string printed = capture.text();
    EXPECT_FALSE(image);
    EXPECT_EQ(printed, "");
}

std::string truncatedTiff() {
    std::string bytes;
    Ref<NSData> d = translucentPicture()->TIFFRepresentation();
    bytes.assign(static_cast<const char*>(d->bytes()), d->length());
    // Half the length keeps the 8-byte header, so the file still begins as a TIFF but its contents
    // break off.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A little-endian header that puts the first directory at offset 8, exactly where the file ends.
// The explicit length is needed because the text holds NULs and would otherwise stop after three
// characters.
std::string headerOnly() { return std::string("II*\0\x08\0\0\0", 8); }

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenTiffTest,
    ::testing::Values(BrokenCase{"Missing", "", false}, BrokenCase{"Empty", "", true},
                      BrokenCase{"Text", "this is not a picture\n", true},
                      BrokenCase{"HeaderWithoutDirectory", headerOnly(), true},
                      BrokenCase{"Truncated", truncatedTiff(), true}),
    lumo::test::CaseName());

TEST(TiffTest, ZeroSizedImageCannotBeWritten) {
    const std::string dir = scratchDir("tiff-empty");
    std::string error;
    EXPECT_FALSE(NSImage::initWithSize(NSZeroSize)->writeTIFF(dir + "/e.tiff", &error));
    EXPECT_NE(error.find("e.tiff"), std::string::npos);
}

}  // namespace

namespace {

// A small file may claim a huge picture: past 2048 x 2048 pixels, or 8192 on a
// side, an image is refused before its pixels are allocated.
TEST(TiffTest, PicturesPastTheSizeBoundAreRefusedBeforeDecoding) {
    struct Case {
        int width, height;
        bool loads;
    };
    // 2048 x 2048 and 8192 x 512 both come to exactly 4194304 pixels and load. 2049 x 2048 breaks
    // only the area bound, 8193 x 1 only the side bound.
    const Case cases[] = {{2048, 2048, true}, {2049, 2048, false}, {8192, 512, true}, {8193, 1, false}};
    const std::string dir = scratchDir("tiff-bound");
    for (const Case& c : cases) {
        const std::string path = dir + "/big.tiff";
        // Writing has no such bound, so even the refused sizes must be written. Each round reuses
        // the path; going on after a failed write would load the previous picture.
        ASSERT_TRUE(NSImage::initWithSize(NSMakeSize(c.width, c.height))->writeTIFF(path));
        Ref<NSImage> image = NSImage::initWithContentsOfFile(path);
        EXPECT_EQ(bool(image), c.loads) << c.width << " x " << c.height;
    }
}

}  // namespace
