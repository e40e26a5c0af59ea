// TIFF files we write, judged by Python's imaging library (pixels), tiffinfo
// (pages) and tiffdump (tags).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FormatTools.h"
#include "ImageJudges.h"
#include "ImageProbe.h"
#include "image/CxIOFile.h"
#include "image/CxImageTIF.h"
#include "image/CxMemFile.h"

namespace {

// Chooses the colour table MakeImage gives the picture. BlackFirst, WhiteFirst and NavyYellow end
// with a two-entry table. Colour and the grey kinds fill every entry of the table, and Ramp17
// spaces the greys 17 apart, so a 4-bit table runs 0, 17, ..., 255.
enum class Palette { BlackFirst, WhiteFirst, NavyYellow, Colour, GreyIdentity, Ramp17 };

// A picture of odd size with random pixels and the palette asked.
std::unique_ptr<ImageProbe> MakeImage(DWORD bpp, Palette palette, bool alpha, DWORD width = 23, DWORD height = 9,
                                      unsigned seed = 1)
{
    auto image = std::make_unique<ImageProbe>();
    image->Create(width, height, bpp);
    std::mt19937 random(seed);
    for (DWORD i = 0; i < image->GetNumColors(); i++) {
        // Ramp17 gives entry i the grey 17 * i, so 15 gives 255. GreyIdentity gives grey i, so a
        // 4-bit table stays dark, at 0..15.
        BYTE grey = palette == Palette::Ramp17 ? BYTE(17 * i) : BYTE(i);
        // Colour entries come from BYTE arithmetic that wraps. Entry 2 gets 79, 198, 22, and entry
        // 7 gets 7 * 37 + 5 = 264, which wraps to 8.
        if (palette == Palette::Colour) image->SetPaletteColor(BYTE(i), BYTE(i * 37 + 5), BYTE(200 - i), BYTE(i * 11));
        else image->SetPaletteColor(BYTE(i), grey, grey, grey);
    }
    // RGBQUAD lists blue, green, red, reserved. So {128, 0, 0} below is navy and {0, 255, 255} is
    // yellow. These lines run after the loop above and replace its table with two entries.
    if (palette == Palette::BlackFirst) image->SetPalette(std::vector<RGBQUAD>{{0, 0, 0, 0}, {255, 255, 255, 0}}.data(), 2);
    if (palette == Palette::WhiteFirst) image->SetPalette(std::vector<RGBQUAD>{{255, 255, 255, 0}, {0, 0, 0, 0}}.data(), 2);
    if (palette == Palette::NavyYellow) image->SetPalette(std::vector<RGBQUAD>{{128, 0, 0, 0}, {0, 255, 255, 0}}.data(), 2);
    // Random bytes fill all biSizeImage bytes of the pixel buffer. In 1- and 4-bit pictures each
    // byte holds several pixels, so any byte is a valid run of palette indices.
    for (DWORD i = 0; i < image->Head().biSizeImage; i++) image->Info().pImage[i] = BYTE(random());
    if (alpha) {
        // The alpha values are drawn from the same generator after the pixels, so the seed fixes
        // both.
        image->AlphaCreate();
        for (LONG y = 0; y < LONG(height); y++)
            for (LONG x = 0; x < LONG(width); x++) image->AlphaSet(x, y, BYTE(random()));
    }
    return image;
}

// One row of expectations: the PIL mode, and the text tiffdump shows for each tag. An empty string
// requires the tag to be absent.
struct DepthCase {
    const char* name;
    DWORD bpp;
    Palette palette;
    bool alpha;
    const char* pilMode;
    const char* photometric;
    const char* compression;
    const char* samples;
    const char* predictor;     // "" when absent
    const char* extraSamples;  // "" when absent
};

// Black-and-white bilevel pictures expect photometric 0 (white is zero) with Group 4. Two other
// colours expect palette (3). 4-bit expects LZW with no predictor, 8-bit expects LZW with
// horizontal predictor 2, and 24-bit expects PackBits. Alpha adds one sample with ExtraSamples 2
// (unassociated alpha). An identity grey palette at 8 bits is expected as grey (L, photometric 1),
// not as a palette.
const DepthCase kDepths[] = {
    {"bilevel black first", 1, Palette::BlackFirst, false, "1", "0", "4", "1", "", ""},
    {"bilevel white first", 1, Palette::WhiteFirst, false, "1", "0", "4", "1", "", ""},
    {"bilevel navy and yellow", 1, Palette::NavyYellow, false, "P", "3", "4", "1", "", ""},
    {"4-bit colour", 4, Palette::Colour, false, "P", "3", "5", "1", "", ""},
    {"4-bit grey ramp", 4, Palette::Ramp17, false, "P", "3", "5", "1", "", ""},
    {"4-bit dark identity", 4, Palette::GreyIdentity, false, "P", "3", "5", "1", "", ""},
    {"8-bit grey", 8, Palette::GreyIdentity, false, "L", "1", "5", "1", "2", ""},
    {"8-bit colour", 8, Palette::Colour, false, "P", "3", "5", "1", "2", ""},
    {"8-bit grey alpha", 8, Palette::GreyIdentity, true, "LA", "1", "5", "2", "2", "2"},
    {"8-bit colour alpha", 8, Palette::Colour, true, "PA", "3", "5", "2", "2", "2"},
    {"24-bit", 24, Palette::Colour, false, "RGB", "2", "32773", "3", "", ""},
    {"24-bit alpha", 24, Palette::Colour, true, "RGBA", "2", "32773", "4", "", "2"},
};

// Each depth is saved through Save, read back by PIL against the expected RGBA, and has its tags
// checked. The fixed tags are orientation 1, contiguous planes, 96 per inch, no PageNumber on a
// single page, and RowsPerStrip present.
TEST(TiffEncode, EveryDepthReadsBackExactlyWithItsTags)
{
    for (const DepthCase& c : kDepths) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(c.bpp, c.palette, c.alpha);
        std::vector<unsigned char> expected = ExpectedRgba(*image);
        std::string path = JudgePath("depth", "tif");
        ASSERT_TRUE(image->Save(path.c_str(), CXIMAGE_FORMAT_TIF)) << image->GetLastError();

        PilPicture back = PilDump(path);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.mode, c.pilMode);
        EXPECT_EQ(FirstDifference(expected, back.bytes, back.width), "");
        EXPECT_EQ(TiffPageCount(path), 1);

        std::string dump = TiffDump(path);
        // Only this expectation prints the whole dump, so one failing file shows its tags once.
        EXPECT_EQ(TiffTag(dump, 0, "Photometric (262)"), c.photometric) << dump;
        EXPECT_EQ(TiffTag(dump, 0, "Compression (259)"), c.compression);
        EXPECT_EQ(TiffTag(dump, 0, "SamplesPerPixel (277)"), c.samples);
        EXPECT_EQ(TiffTag(dump, 0, "Predictor (317)"), c.predictor);
        EXPECT_EQ(TiffTag(dump, 0, "ExtraSamples (338)"), c.extraSamples);
        EXPECT_EQ(TiffTag(dump, 0, "Orientation (274)"), "1");
        EXPECT_EQ(TiffTag(dump, 0, "PlanarConfig (284)"), "1");
        EXPECT_EQ(TiffTag(dump, 0, "ResolutionUnit (296)"), "2");
        EXPECT_EQ(TiffTag(dump, 0, "XResolution (282)"), "96");
        EXPECT_EQ(TiffTag(dump, 0, "YResolution (283)"), "96");
        EXPECT_EQ(TiffTag(dump, 0, "SubFileType (254)"), "0");
        // A single saved page carries no PageNumber. The multipage tests below expect the pair
        // "index count" instead.
        EXPECT_EQ(TiffTag(dump, 0, "PageNumber (297)"), "");
        EXPECT_NE(TiffTag(dump, 0, "RowsPerStrip (278)"), "");
        remove(path.c_str());
    }
}

// RowsPerStrip is libtiff's default for the page: strips of about 8 KB of
// uncompressed rows, one row when a row is larger; JPEG strips are a whole
// number of 8-row blocks.
TEST(TiffEncode, StripsHoldAboutEightKilobytes)
{
    struct Case {
        const char* name;
        DWORD width, height, bpp;
        bool alpha;
        // Passing 0 to SetCodecOption keeps the depth's default compression.
        DWORD compression;  // 0: the default for the depth
        // Uncompressed bytes in one row, worked out by hand. For example, 500 pixels * 4 bytes =
        // 2000, 333 pixels at 4 bits round up to 167 bytes, and 1000 bits make 125 bytes.
        unsigned rowBytes;
    };
    const Case cases[] = {
        {"24-bit 2000 x 3000", 2000, 3000, 24, false, 0, 6000},
        {"24-bit 1000 x 200", 1000, 200, 24, false, 0, 3000},
        {"24-bit alpha", 500, 50, 24, true, 0, 2000},
        {"8-bit grey", 300, 100, 8, false, 0, 300},
        {"8-bit grey alpha", 1000, 30, 8, true, 0, 2000},
        {"4-bit", 333, 200, 4, false, 0, 167},
        {"bilevel", 1000, 500, 1, false, 0, 125},
        {"narrow rows", 5, 4000, 8, false, 0, 5},
        {"24-bit JPEG", 1000, 100, 24, false, 7, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(c.bpp, c.bpp == 1 ? Palette::BlackFirst : Palette::GreyIdentity, c.alpha, c.width,
                               c.height);
        image->SetCodecOption(c.compression, CXIMAGE_FORMAT_TIF);
        std::string path = JudgePath("strips", "tif");
        ASSERT_TRUE(image->Save(path.c_str(), CXIMAGE_FORMAT_TIF)) << image->GetLastError();
        StripLayout layout = TiffStrips(path);
        // Rows per strip is 8192 divided by the row size, rounded down. For example, 300 bytes
        // gives 27, 5 gives 1638, 3000 gives 2 and 6000 gives 1. A row over 8192 bytes gets a
        // strip of its own.
        unsigned rows = c.rowBytes > 8192 ? 1 : 8192 / c.rowBytes;
        // JPEG rounds up to whole 8-row blocks. The 3000-byte rows give 2, which becomes 8.
        if (c.compression == 7) rows = (rows + 7) / 8 * 8;
        EXPECT_EQ(layout.rowsPerStrip, rows);
        // The strip count is the height divided by rows per strip, rounded up. For example, 4000 /
        // 1638 gives 3 strips, and JPEG's 100 / 8 gives 13.
        EXPECT_EQ(layout.strips, (c.height + rows - 1) / rows);
        remove(path.c_str());
    }
}

// A 1-bit picture of two colours other than black and white keeps them
// under every compression libtiff writes for one bit, as ImageMagick and PIL
// read the file; black and white pictures stay white-is-zero.
TEST(TiffEncode, BilevelColoursSurviveEveryCompression)
{
    // The default (Group 4), none, Group 3, Group 4, LZW, Deflate, PackBits.
    const DWORD compressions[] = {0, 1, 3, 4, 5, 8, 32773};
    // Each palette is paired with the photometric it expects: palette (3) for navy and yellow, and
    // white-is-zero (0) for black and white in either order.
    const struct {
        Palette palette;
        const char* photometric;
    } palettes[] = {{Palette::NavyYellow, "3"}, {Palette::BlackFirst, "0"}, {Palette::WhiteFirst, "0"}};
    for (DWORD compression : compressions) {
        for (const auto& p : palettes) {
            SCOPED_TRACE("compression " + std::to_string(compression) + ", photometric " + p.photometric);
            // The seed changes with the compression so each file gets different pixels. Rows of 37
            // bits do not end on a byte boundary.
            auto image = MakeImage(1, p.palette, false, 37, 6, compression + 7);
            image->SetCodecOption(compression, CXIMAGE_FORMAT_TIF);
            std::string path = JudgePath("bilevel", "tif");
            ASSERT_TRUE(image->Save(path.c_str(), CXIMAGE_FORMAT_TIF)) << image->GetLastError();
            std::string dump = TiffDump(path);
            EXPECT_EQ(TiffTag(dump, 0, "Photometric (262)"), p.photometric) << dump;
            EXPECT_EQ(TiffTag(dump, 0, "BitsPerSample (258)"), "1");
            std::vector<unsigned char> expected = ExpectedRgba(*image);
            // Both ImageMagick and PIL must read exactly the expected pixels.
            EXPECT_EQ(FirstDifference(expected, MagickRgba(path), int(image->GetWidth())), "") << "ImageMagick";
            PilPicture back = PilDump(path);
            ASSERT_TRUE(back.ok) << back.error;
            EXPECT_EQ(FirstDifference(expected, back.bytes, back.width), "") << "PIL";
            remove(path.c_str());
        }
    }
}

// Resolution and the image's TIFF compression option reach the file.
TEST(TiffEncode, ResolutionAndCompressionOption)
{
    // `ok` false means Save must fail with the generic TIFF message. `predictor` is the Predictor
    // tag expected when the save succeeds.
    struct Option {
        DWORD compression;
        DWORD bpp;
        bool ok;
        const char* predictor;
    };
    // Deflate, LZW, none, PackBits, JPEG; an unknown scheme; fax for colour.
    const Option options[] = {{8, 24, true, ""}, {5, 24, true, "2"}, {1, 8, true, ""},      {32773, 1, true, ""},
                              {7, 24, true, ""}, {12345, 24, false, ""}, {4, 24, false, ""}};
    for (const Option& o : options) {
        SCOPED_TRACE("compression " + std::to_string(o.compression));
        auto image = MakeImage(o.bpp, o.bpp == 1 ? Palette::BlackFirst : Palette::GreyIdentity, false);
        // X and Y are given different values, so a swap of the two would show in the tags.
        image->SetXDPI(300);
        image->SetYDPI(150);
        image->SetCodecOption(o.compression, CXIMAGE_FORMAT_TIF);
        std::string path = JudgePath("option", "tif");
        bool saved = image->Save(path.c_str(), CXIMAGE_FORMAT_TIF);
        ASSERT_EQ(saved, o.ok) << image->GetLastError();
        if (!saved) {
            EXPECT_STREQ(image->GetLastError(), "Error saving TIFF file");
            continue;
        }
        std::string dump = TiffDump(path);
        EXPECT_EQ(TiffTag(dump, 0, "Compression (259)"), std::to_string(o.compression)) << dump;
        EXPECT_EQ(TiffTag(dump, 0, "Predictor (317)"), o.predictor);
        EXPECT_EQ(TiffTag(dump, 0, "XResolution (282)"), "300");
        EXPECT_EQ(TiffTag(dump, 0, "YResolution (283)"), "150");
        PilPicture back = PilDump(path);
        ASSERT_TRUE(back.ok) << back.error;
        // JPEG loses detail, so its pixels are not compared. It is only checked for its tags and
        // for PIL reading it.
        if (o.compression != 7) {
            EXPECT_EQ(FirstDifference(ExpectedRgba(*image), back.bytes, back.width), "");
        }
        remove(path.c_str());
    }
}

// Pages of different depths and sizes, judged page by page.
std::vector<std::unique_ptr<ImageProbe>> ThreePages()
{
    std::vector<std::unique_ptr<ImageProbe>> pages;
    // Three pages differ in depth, odd size and seed: 24-bit 17 x 5, 8-bit 9 x 11, and bilevel
    // white-first 31 x 3.
    pages.push_back(MakeImage(24, Palette::Colour, false, 17, 5, 1));
    pages.push_back(MakeImage(8, Palette::Colour, false, 9, 11, 2));
    pages.push_back(MakeImage(1, Palette::WhiteFirst, false, 31, 3, 3));
    return pages;
}

// The file holds the three pictures, one a page, as tiffinfo and PIL read it.
void ExpectThreePictures(const std::string& path, const std::vector<std::unique_ptr<ImageProbe>>& pages)
{
    // The page count comes from tiffinfo. Each frame is then read through PIL by its index, and
    // PIL must also count 3 frames.
    EXPECT_EQ(TiffPageCount(path), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        PilPicture back = PilDump(path, "--frame " + std::to_string(i));
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.frames, 3);
        EXPECT_EQ(FirstDifference(ExpectedRgba(*pages[i]), back.bytes, back.width), "");
    }
}

// PageNumber holds the page's index from 0 and the page count, 0 when the
// writer could not know it; tiffinfo shows the pair.
void ExpectThreePages(const std::string& path, const std::vector<std::unique_ptr<ImageProbe>>& pages, int count)
{
    // The checks run directory by directory. SubFileType 2 flags a page. PageName is "Page n" with
    // the terminating NUL that tiffdump prints as \0.
    ExpectThreePictures(path, pages);
    std::string dump = TiffDump(path);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(TiffTag(dump, i, "SubFileType (254)"), "2") << dump;
        EXPECT_EQ(TiffTag(dump, i, "PageNumber (297)"), std::to_string(i) + " " + std::to_string(count));
        EXPECT_EQ(TiffTag(dump, i, "PageName (285)"), "Page " + std::to_string(i + 1) + "\\0");
    }
    // The path is single-quoted because Tool takes a command line.
    std::string info = Tool("tiffinfo", "'" + path + "'");
    for (int i = 0; i < 3; i++)
        EXPECT_NE(info.find("Page Number: " + std::to_string(i) + "-" + std::to_string(count)), std::string::npos)
            << info;
}

// Three pages are appended through one CxIOFile over a "w+b" stream. In one variant every page is
// appended and destruction completes the file; in the other the last page is written without
// append. Both expect count 0 in PageNumber.
TEST(TiffEncode, PagesAppendedOneByOneToAReadWriteFile)
{
    auto pages = ThreePages();
    for (bool closeWithLastPage : {false, true}) {
        SCOPED_TRACE(closeWithLastPage ? "last page without append" : "completed by destruction");
        std::string path = JudgePath("append", "tif");
        FILE* fp = fopen(path.c_str(), "w+b");
        ASSERT_NE(fp, nullptr);
        {
            CxIOFile file(fp);
            // The writer is declared after the file, so it is destroyed first and completes the
            // TIFF while the CxIOFile still exists.
            CxImageTIF writer;
            for (int i = 0; i < 3; i++) {
                // Ghost points the writer at the page to encode next, so it must come before each
                // Encode.
                writer.Ghost(pages[i].get());
                bool append = !(closeWithLastPage && i == 2);
                ASSERT_TRUE(writer.Encode(&file, append)) << writer.GetLastError();
            }
        }
        // The stream is closed only after the block, once nothing writes through it any more.
        fclose(fp);
        ExpectThreePages(path, pages, 0);
        remove(path.c_str());
    }
}

// Fills a stretch of the stack below the caller, where a page writer's
// frames lay a call ago.
__attribute__((noinline)) void ScribbleStack()
{
    // The volatile array keeps the 32 KB of writes from being dropped. noinline gives the function
    // a frame of its own below the caller.
    volatile unsigned char junk[32768];
    for (size_t i = 0; i < sizeof junk; i++) junk[i] = 0xA5;
}

// Appends a page through the FILE* form from `depth` frames further down.
__attribute__((noinline)) bool AppendAtDepth(CxImageTIF& writer, FILE* fp, bool append, int depth)
{
    // Each level adds a frame of at least 256 bytes. Testing frame[0] after the recursive call
    // keeps that call from being a tail call, so every level holds its frame while Encode runs.
    volatile char frame[256];
    frame[0] = 0;
    if (depth > 0) return AppendAtDepth(writer, fp, append, depth - 1) && frame[0] == 0;
    return writer.Encode(fp, append);
}

// Pages appended one by one to a stdio stream, each from another depth of
// the caller's stack with the stack scribbled over between them: every page
// is in the file.
TEST(TiffEncode, PagesAppendedOneByOneThroughAStdioStream)
{
    auto pages = ThreePages();
    // The depths go deeper and then shallower, so the third page runs in stack that the second
    // page used and that ScribbleStack has since overwritten.
    const int depths[] = {0, 5, 2};
    for (bool closeWithLastPage : {false, true}) {
        SCOPED_TRACE(closeWithLastPage ? "last page without append" : "completed by destruction");
        std::string path = JudgePath("stdio", "tif");
        FILE* fp = fopen(path.c_str(), "w+b");
        ASSERT_NE(fp, nullptr);
        {
            CxImageTIF writer;
            for (int i = 0; i < 3; i++) {
                ScribbleStack();
                writer.Ghost(pages[i].get());
                bool append = !(closeWithLastPage && i == 2);
                ASSERT_TRUE(AppendAtDepth(writer, fp, append, depths[i])) << writer.GetLastError();
            }
        }
        fclose(fp);
        ExpectThreePages(path, pages, 0);
        remove(path.c_str());
    }
}

// libtiff reads back the directory it wrote before linking the next one, so
// a stream that cannot be read is refused before anything is written, by
// every form that appends; a single page needs no reading back. It also
// writes the header and the links in place, which a stream opened for
// appending cannot do: refused by every form.
TEST(TiffEncode, StreamsThatCannotHoldPagesAreRefused)
{
    auto pages = ThreePages();
    // The same three pages serve as the array for the array forms.
    CxImage* array[] = {pages[0].get(), pages[1].get(), pages[2].get()};
    const char* unreadable = "CxImageTIF: appending pages needs a stream that can be read back";
    const char* appending = "CxImageTIF: a stream opened for appending cannot be written in place";
    // Each Write is one form of Encode under test: stdio or CxIOFile, appending, array, single
    // page, dispatch by format, or an array of one.
    typedef std::function<bool(CxImageTIF&, FILE*)> Write;
    const Write stdioAppend = [](CxImageTIF& t, FILE* fp) { return t.Encode(fp, true); };
    const Write objectAppend = [](CxImageTIF& t, FILE* fp) {
        CxIOFile file(fp);
        return t.Encode(&file, true);
    };
    const Write stdioArray = [&](CxImageTIF& t, FILE* fp) { return t.Encode(fp, array, 3); };
    const Write objectArray = [&](CxImageTIF& t, FILE* fp) {
        CxIOFile file(fp);
        return t.Encode(&file, array, 3);
    };
    const Write stdioPage = [](CxImageTIF& t, FILE* fp) { return t.Encode(fp, false); };
    const Write dispatch = [](CxImageTIF& t, FILE* fp) { return t.Encode(fp, CXIMAGE_FORMAT_TIF); };
    const Write arrayOfOne = [&](CxImageTIF& t, FILE* fp) { return t.Encode(fp, array, 1); };
    struct Case {
        const char* mode;
        const char* name;
        Write write;
        const char* refusal;  // null: written, one page
    };
    // A write-only "wb" stream refuses the appending forms and the arrays of 3, but writes single
    // pages and the array of one. "ab" and "a+b" streams refuse every form listed, "a+b" too
    // although it can be read.
    const Case cases[] = {
        {"wb", "stdio append", stdioAppend, unreadable},
        {"wb", "file object append", objectAppend, unreadable},
        {"wb", "stdio array", stdioArray, unreadable},
        {"wb", "file object array", objectArray, unreadable},
        {"wb", "stdio single page", stdioPage, nullptr},
        {"wb", "dispatch", dispatch, nullptr},
        {"wb", "stdio array of one", arrayOfOne, nullptr},
        {"ab", "stdio single page", stdioPage, appending},
        {"ab", "dispatch", dispatch, appending},
        {"a+b", "stdio append", stdioAppend, appending},
        {"a+b", "file object array", objectArray, appending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.name);
        std::string path = JudgePath("refused", "tif");
        FILE* fp = fopen(path.c_str(), c.mode);
        ASSERT_NE(fp, nullptr);
        {
            CxImageTIF writer;
            writer.Ghost(pages[0].get());
            // The call must succeed exactly when no refusal is expected.
            EXPECT_EQ(c.write(writer, fp), c.refusal == nullptr) << writer.GetLastError();
            if (c.refusal) {
                EXPECT_STREQ(writer.GetLastError(), c.refusal);
            }
            // A refusal leaves no error flag on the stream.
            EXPECT_EQ(ferror(fp), 0);
        }
        fclose(fp);
        if (c.refusal) {
            // A refused stream's file stays empty, so refusing comes before any write.
            EXPECT_EQ(ReadFileBytes(path).size(), 0u);
        } else {
            EXPECT_EQ(TiffPageCount(path), 1);
        }
        remove(path.c_str());
    }
}

// A file that holds a page already gets the new pages after it, numbered
// on from it.
TEST(TiffEncode, PagesAddedToAnExistingFile)
{
    auto pages = ThreePages();
    CxImage* rest[] = {pages[1].get(), pages[2].get()};
    struct Case {
        const char* name;
        std::function<bool(CxImageTIF&, FILE*)> add;
        // The expected count in the new pages' PageNumber: "0" when they are appended one by one,
        // and "3" when the array form knows the one existing page plus two.
        const char* count;
    };
    const Case cases[] = {
        {"one by one",
         [&](CxImageTIF& t, FILE* fp) {
             t.Ghost(pages[1].get());
             if (!t.Encode(fp, true)) return false;
             t.Ghost(pages[2].get());
             return t.Encode(fp, false);
         },
         "0"},
        {"array", [&](CxImageTIF& t, FILE* fp) { return t.Encode(fp, rest, 2); }, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = JudgePath("existing", "tif");
        // Save writes page 0 alone. "r+b" then lets the writer read the existing directory and
        // write in place.
        ASSERT_TRUE(pages[0]->Save(path.c_str(), CXIMAGE_FORMAT_TIF)) << pages[0]->GetLastError();
        FILE* fp = fopen(path.c_str(), "r+b");
        ASSERT_NE(fp, nullptr);
        {
            CxImageTIF writer;
            EXPECT_TRUE(c.add(writer, fp)) << writer.GetLastError();
        }
        fclose(fp);
        ExpectThreePictures(path, pages);
        std::string dump = TiffDump(path);
        // Only pages 1 and 2 are checked, since Save writes page 0 without PageNumber. Their index
        // goes on from the existing page.
        for (int i = 1; i < 3; i++)
            EXPECT_EQ(TiffTag(dump, i, "PageNumber (297)"), std::to_string(i) + " " + c.count) << dump;
        remove(path.c_str());
    }
}

// Pages go to the stream of the first page until the file is completed: a
// page for another stream is refused, and the first file is completed.
TEST(TiffEncode, APageForAnotherStreamIsRefused)
{
    auto pages = ThreePages();
    // A memory-file writer and a stdio writer run side by side, each with a first and a second
    // stream.
    CxMemFile first, second;
    first.Open();
    second.Open();
    std::string firstPath = JudgePath("first", "tif"), secondPath = JudgePath("second", "tif");
    FILE* firstFp = fopen(firstPath.c_str(), "w+b");
    FILE* secondFp = fopen(secondPath.c_str(), "w+b");
    ASSERT_TRUE(firstFp && secondFp);
    {
        CxImageTIF memory, stdio;
        memory.Ghost(pages[0].get());
        stdio.Ghost(pages[0].get());
        // The first append ties each writer to its first stream.
        ASSERT_TRUE(memory.Encode(&first, true)) << memory.GetLastError();
        ASSERT_TRUE(stdio.Encode(firstFp, true)) << stdio.GetLastError();
        memory.Ghost(pages[1].get());
        stdio.Ghost(pages[1].get());
        // While that file is open, a page for the second stream must be refused.
        EXPECT_FALSE(memory.Encode(&second, true));
        EXPECT_FALSE(stdio.Encode(secondFp, true));
        for (CxImageTIF* t : {&memory, &stdio})
            EXPECT_STREQ(t->GetLastError(), "CxImageTIF: pages are being appended to another stream");
    }
    // The refused memory stream received no bytes.
    EXPECT_EQ(second.Size(), 0);
    BYTE* bytes = first.GetBuffer(false);
    std::string memoryPath = JudgePath("first-memory", "tif");
    // The memory file's bytes are copied to disk because the judging tools read paths.
    ASSERT_TRUE(WriteWholeFile(memoryPath, std::vector<unsigned char>(bytes, bytes + first.Size())));
    fclose(firstFp);
    fclose(secondFp);
    for (const std::string& path : {memoryPath, firstPath}) {
        EXPECT_EQ(TiffPageCount(path), 1) << path;
        remove(path.c_str());
    }
    EXPECT_EQ(ReadFileBytes(secondPath).size(), 0u);
    remove(secondPath.c_str());
}

// What the caller can see of an image: its pixel block (header, palette,
// rows), its alpha plane and its information record.
std::string Snapshot(ImageProbe& image)
{
    // The DIB, the alpha plane (one byte a pixel) and the raw bytes of the information record are
    // concatenated, so a change to any of them alters the string.
    std::string bytes(reinterpret_cast<const char*>(image.Dib()), image.GetSize());
    if (image.Alpha()) bytes.append(reinterpret_cast<const char*>(image.Alpha()), image.GetWidth() * image.GetHeight());
    bytes.append(reinterpret_cast<const char*>(&image.Info()), sizeof(CXIMAGEINFO));
    return bytes;
}

// Every way of writing TIFF leaves the caller's image as it was.
TEST(TiffEncode, EncodingLeavesTheImageAsItWas)
{
    struct Writer {
        const char* name;
        std::function<bool(ImageProbe&, CxMemFile&)> write;
    };
    // The write forms are: dispatch through the image, the format object for one page, two appends
    // of the same image, and an array holding the image twice.
    const Writer writers[] = {
        {"dispatch", [](ImageProbe& i, CxMemFile& f) { return i.Encode(&f, CXIMAGE_FORMAT_TIF); }},
        {"format object",
         [](ImageProbe& i, CxMemFile& f) {
             CxImageTIF t;
             t.Ghost(&i);
             return t.Encode(&f, false);
         }},
        {"appended pages",
         [](ImageProbe& i, CxMemFile& f) {
             CxImageTIF t;
             t.Ghost(&i);
             // The second append runs only if the first succeeded.
             return t.Encode(&f, true) && t.Encode(&f, true);
         }},
        {"array",
         [](ImageProbe& i, CxMemFile& f) {
             CxImage* array[] = {&i, &i};
             CxImageTIF t;
             return t.Encode(&f, array, 2);
         }},
    };
    const struct {
        const char* name;
        DWORD bpp;
        Palette palette;
        bool alpha;
    } images[] = {
        {"bilevel black first", 1, Palette::BlackFirst, false}, {"bilevel white first", 1, Palette::WhiteFirst, false},
        {"bilevel colours", 1, Palette::NavyYellow, false},     {"4-bit", 4, Palette::Colour, false},
        {"8-bit grey alpha", 8, Palette::GreyIdentity, true},   {"24-bit alpha", 24, Palette::Colour, true},
    };
    for (const auto& w : writers) {
        for (const auto& c : images) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            auto image = MakeImage(c.bpp, c.palette, c.alpha);
            std::string before = Snapshot(*image);
            CxMemFile file;
            file.Open();
            ASSERT_TRUE(w.write(*image, file)) << image->GetLastError();
            // EXPECT_TRUE on == keeps a failure from printing the binary snapshots.
            EXPECT_TRUE(Snapshot(*image) == before);
        }
    }
}

// The array form writes all three pages in one call, so PageNumber carries the count 3.
TEST(TiffEncode, ManyImagesIntoOneMemoryFile)
{
    auto pages = ThreePages();
    CxImage* array[] = {pages[0].get(), pages[1].get(), pages[2].get()};
    CxMemFile memory;
    memory.Open();
    CxImageTIF writer;
    ASSERT_TRUE(writer.Encode(&memory, array, 3)) << writer.GetLastError();
    BYTE* bytes = memory.GetBuffer(false);
    std::string path = JudgePath("many", "tif");
    ASSERT_TRUE(WriteWholeFile(path, std::vector<unsigned char>(bytes, bytes + memory.Size())));
    ExpectThreePages(path, pages, 3);
    remove(path.c_str());
}

TEST(TiffEncode, RefusalsNameTheirCause)
{
    auto page = MakeImage(8, Palette::GreyIdentity, false);
    CxImage empty;
    // The second entry is null. `empty` was never created, so it holds no picture.
    CxImage* withNull[] = {page.get(), nullptr};
    CxImage* withEmpty[] = {page.get(), &empty};
    struct Refusal {
        const char* text;
        std::function<bool(CxImageTIF&, CxMemFile*)> call;
    };
    const Refusal refusals[] = {
        {"invalid file pointer", [&](CxImageTIF& t, CxMemFile*) { return t.Encode(static_cast<CxFile*>(nullptr), withNull, 2); }},
        {"multipage TIFF, no images!", [&](CxImageTIF& t, CxMemFile* f) { return t.Encode(f, nullptr, 2); }},
        {"multipage TIFF, no images!", [&](CxImageTIF& t, CxMemFile* f) { return t.Encode(f, withNull, 0); }},
        {"Bad image pointer", [&](CxImageTIF& t, CxMemFile* f) { return t.Encode(f, withNull, 2); }},
        {"Empty image", [&](CxImageTIF& t, CxMemFile* f) { return t.Encode(f, withEmpty, 2); }},
        {"null file handler", [&](CxImageTIF& t, CxMemFile*) { return t.Encode(static_cast<CxFile*>(nullptr)); }},
        {"null image!!!", [&](CxImageTIF& t, CxMemFile* f) { return t.Encode(f); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        CxMemFile file;
        file.Open();
        CxImageTIF tif;
        EXPECT_FALSE(r.call(tif, &file));
        EXPECT_STREQ(tif.GetLastError(), r.text);
        EXPECT_EQ(file.Size(), 0);  // nothing written
    }
}

}  // namespace
