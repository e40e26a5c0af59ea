// PNG files judged by outside tools: pngcheck for the chunks, Python's
// imaging library for the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImageProbe.h"
#include "OutsideTools.h"

namespace {

// pngcheck -v output of a file that pngcheck accepts.
std::string Pngcheck(const std::string& path)
{
    // MissingTool gives a message when pngcheck cannot be found; ADD_FAILURE marks the test failed
    // without stopping it, and an empty report is returned.
    std::string missing = MissingTool("pngcheck");
    if (!missing.empty()) {
        ADD_FAILURE() << missing;
        return "";
    }
    // The verbose run must both exit with 0 and print pngcheck's no-errors line; the whole output
    // is kept for the substring checks.
    ToolRun run = RunTool("pngcheck -v '" + path + "' 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("No errors detected"), std::string::npos) << run.output;
    return run.output;
}

// The plain substring test behind every report check.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct Judged {
    std::string report;  // pngcheck's
    ReadBack back;       // the imaging library's
};

// Saves the image, has both tools judge the file, and removes it.
Judged SaveAndRead(CxImage& image, const std::string& name)
{
    // The file is removed before returning, so report and back hold everything the later checks
    // need; a failed Save is recorded, but both tools still run on the path.
    Judged judged;
    std::string path = TempPngPath(name);
    EXPECT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();
    judged.report = Pngcheck(path);
    judged.back = ReadWithPil(path);
    remove(path.c_str());
    return judged;
}

// Saves the image and checks that the imaging library reads back exactly
// its pixels; returns pngcheck's report.
std::string SaveAndJudge(CxImage& image, const std::string& name, const char* mode)
{
    // Taken before saving, so the pixels are compared with what the caller built.
    std::vector<unsigned char> expected = ExpectedRgba(image);
    Judged judged = SaveAndRead(image, name);
    const ReadBack& back = judged.back;
    EXPECT_TRUE(back.ok) << back.error;
    // Fields are compared only when the read succeeded; exact equality of the pixels holds because
    // PNG is lossless.
    if (back.ok) {
        EXPECT_EQ(back.mode, mode);
        EXPECT_EQ(back.width, LONG(image.GetWidth()));
        EXPECT_EQ(back.height, LONG(image.GetHeight()));
        EXPECT_TRUE(back.rgba == expected) << name << ": pixels differ";
    }
    return judged.report;
}

void Gradient(CxImage& image, DWORD w, DWORD h)
{
    // RGBQUAD lists blue, green, red: blue = 40x, green = 60y, red = 255 - 20x - y, each cut to a
    // byte. Pixel (1, 1) is blue 40, green 60, red 234, the colour the transparent-colour tests
    // pick.
    ASSERT_NE(image.Create(w, h, 24), nullptr);
    for (DWORD y = 0; y < h; y++)
        for (DWORD x = 0; x < w; x++)
            image.SetPixelColor(x, y, RGBQUAD{BYTE(x * 40), BYTE(y * 60), BYTE(255 - x * 20 - y), 0});
}

// A picture with the grey palette, every pixel index 0.
void Grey(CxImage& image, DWORD w, DWORD h, DWORD bpp)
{
    // SetGrayPalette makes each entry a level of the depth's ramp; the pixel bits stay as Create
    // left them.
    ASSERT_NE(image.Create(w, h, bpp), nullptr);
    image.SetGrayPalette();
}

// A palette picture whose entry i is (i*3, 255-i, i*7) and whose pixel
// (x, y) uses entry (x + 3y) mod colours.
void Indexed(CxImage& image, DWORD w, DWORD h, DWORD bpp)
{
    ASSERT_NE(image.Create(w, h, bpp), nullptr);
    DWORD colours = image.GetNumColors();
    for (DWORD i = 0; i < colours; i++)
        image.SetPaletteColor(BYTE(i), BYTE(i * 3), BYTE(255 - i), BYTE(i * 7));
    for (DWORD y = 0; y < h; y++)
        for (DWORD x = 0; x < w; x++) image.SetPixelIndex(x, y, BYTE((x + 3 * y) % colours));
}

// 3780 pixels per metre is what 96 dots per inch gives: 96 / 0.0254 = 3779.5, rounded; the bKGD of
// 0x00ff in each channel is white.
TEST(PngTools, RgbPictureIsPlainTwentyFourBit)
{
    ImageProbe image;
    Gradient(image, 2, 2);
    std::string report = SaveAndJudge(image, "rgb", "RGB");
    EXPECT_TRUE(Has(report, "2 x 2 image, 24-bit RGB, non-interlaced")) << report;
    EXPECT_TRUE(Has(report, "chunk bKGD")) << report;
    EXPECT_TRUE(Has(report, "red = 0x00ff, green = 0x00ff, blue = 0x00ff")) << report;
    EXPECT_TRUE(Has(report, "3780x3780 pixels/meter")) << report;
    EXPECT_FALSE(Has(report, "PLTE")) << report;
    EXPECT_FALSE(Has(report, "tRNS")) << report;
}

TEST(PngTools, ResolutionFollowsTheImage)
{
    ImageProbe image;
    Gradient(image, 3, 1);
    // 300 dpi gives 300 / 0.0254 = 11811.02, so 11811, and 150 gives 5905.5, which the check
    // expects rounded up to 5906.
    image.SetXDPI(300);
    image.SetYDPI(150);
    std::string report = SaveAndJudge(image, "dpi", "RGB");
    EXPECT_TRUE(Has(report, "11811x5906 pixels/meter")) << report;
}

// important, when nonzero, goes into biClrImportant and sets the PLTE length; header and plte are
// lines pngcheck must print.
struct PaletteCase {
    DWORD bpp;
    DWORD important;
    const char* header;
    const char* plte;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.bpp << " bpp, " << c.important << " important"; }

class PngPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(PngPalette, WritesPlteOfTheUsedEntries)
{
    const PaletteCase& c = GetParam();
    ImageProbe image;
    Indexed(image, 9, 5, c.bpp);
    if (c.important) {
        // Pixels are redrawn with (x + y) mod important, so only entries below that count are used
        // and the shorter PLTE still covers every pixel.
        image.Head().biClrImportant = c.important;
        for (DWORD y = 0; y < 5; y++)
            for (DWORD x = 0; x < 9; x++) image.SetPixelIndex(x, y, BYTE((x + y) % c.important));
    }
    std::string report = SaveAndJudge(image, "palette", "P");
    EXPECT_TRUE(Has(report, c.header)) << report;
    EXPECT_TRUE(Has(report, c.plte)) << report;
    EXPECT_TRUE(Has(report, "index = 0")) << report;
    EXPECT_FALSE(Has(report, "tRNS")) << report;
}

// Without important colours the PLTE holds all 2, 16 or 256 entries of the depth; 4 important
// colours at 8 bits give 4 entries.
INSTANTIATE_TEST_SUITE_P(
    Depths, PngPalette,
    testing::Values(PaletteCase{1, 0, "1-bit palette, non-interlaced", "2 palette entries"},
                    PaletteCase{4, 0, "4-bit palette, non-interlaced", "16 palette entries"},
                    PaletteCase{8, 0, "8-bit palette, non-interlaced", "256 palette entries"},
                    PaletteCase{8, 4, "8-bit palette, non-interlaced", "4 palette entries"},
                    // More important colours than the palette holds: capped.
                    PaletteCase{4, 300, "4-bit palette, non-interlaced", "16 palette entries"}));

// At 1 bit the grey palette is black and white; the one index-1 pixel at (3, 1) puts both entries
// in use, and the file must keep a two-entry palette rather than a grey type.
TEST(PngTools, BlackAndWhitePaletteIsNotGrey)
{
    ImageProbe image;
    Grey(image, 10, 2, 1);
    image.SetPixelIndex(3, 1, 1);
    std::string report = SaveAndJudge(image, "bilevel", "P");
    EXPECT_TRUE(Has(report, "1-bit palette")) << report;
    EXPECT_TRUE(Has(report, "2 palette entries")) << report;
}

TEST(PngTools, IdentityGreyPaletteIsWrittenAsGrey)
{
    ImageProbe image;
    Grey(image, 7, 3, 8);
    // Pixel i takes index 12i, from 0 to 240 over the 21 pixels; with the 8-bit ramp each index is
    // its own grey level, which lets the file drop PLTE.
    for (DWORD i = 0; i < 21; i++) image.SetPixelIndex(i % 7, i / 7, BYTE(i * 12));
    std::string report = SaveAndJudge(image, "grey", "L");
    EXPECT_TRUE(Has(report, "8-bit grayscale, non-interlaced")) << report;
    EXPECT_TRUE(Has(report, "gray = 0x0000")) << report;
    EXPECT_FALSE(Has(report, "PLTE")) << report;
}

// A grey sample of n bits is the level sample x 255 / (2^n - 1), so only the
// ramp of the picture's own depth can go out as grey. Entry i = (i, i, i) at
// 1 or 4 bits is a palette of near-black colours and is written as one.
struct GreyCase {
    DWORD bpp;
    const char* palette;  // "ramp", "identity" or "ramp but one"
    bool alpha;
    const char* header;   // pngcheck's
    const char* mode;     // the imaging library's
};

void PrintTo(const GreyCase& c, std::ostream* os)
{
    *os << c.bpp << " bpp " << c.palette << (c.alpha ? " with alpha" : "");
}

// The picture starts from SetGrayPalette's ramp; identity replaces entry i with (i, i, i), and
// ramp but one lowers the top entry to 254, which breaks the ramp because its top level is 255 at
// every depth, for example 15 x 255 / 15 at 4 bits.
void GreyCasePicture(CxImage& image, const GreyCase& c)
{
    ASSERT_NE(image.Create(9, 4, c.bpp), nullptr);
    image.SetGrayPalette();
    DWORD colours = image.GetNumColors();
    std::string palette = c.palette;
    if (palette == "identity")
        for (DWORD i = 0; i < colours; i++) image.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i), BYTE(i));
    if (palette == "ramp but one") image.SetPaletteColor(BYTE(colours - 1), 254, 254, 254);
    for (DWORD y = 0; y < 4; y++)
        for (DWORD x = 0; x < 9; x++) image.SetPixelIndex(x, y, BYTE((x + 3 * y) % colours));
    if (!c.alpha) return;
    ASSERT_TRUE(image.AlphaCreate());
    // Alpha x * 30 + y runs from 0 to 243 over the 9 by 4 picture, so it is not uniform.
    for (LONG y = 0; y < 4; y++)
        for (LONG x = 0; x < 9; x++) image.AlphaSet(x, y, BYTE(x * 30 + y));
}

class PngGrey : public testing::TestWithParam<GreyCase> {};

TEST_P(PngGrey, OnlyTheRampOfTheDepthIsGrey)
{
    const GreyCase& c = GetParam();
    ImageProbe image;
    GreyCasePicture(image, c);
    std::string report = SaveAndJudge(image, "greyramp", c.mode);
    EXPECT_TRUE(Has(report, c.header)) << report;
    // PLTE must be present exactly when the expected mode is P.
    EXPECT_EQ(Has(report, "PLTE"), std::string(c.mode) == "P") << report;
}

// With alpha, the 4-bit ramp goes out as 8-bit grey plus 8-bit alpha, reported as 16-bit, while
// the near-black identity palette is not a ramp and becomes RGBA.
INSTANTIATE_TEST_SUITE_P(
    Palettes, PngGrey,
    testing::Values(GreyCase{4, "ramp", false, "4-bit grayscale, non-interlaced", "L"},
                    GreyCase{8, "ramp", false, "8-bit grayscale, non-interlaced", "L"},
                    GreyCase{1, "identity", false, "1-bit palette, non-interlaced", "P"},
                    GreyCase{4, "identity", false, "4-bit palette, non-interlaced", "P"},
                    GreyCase{8, "ramp but one", false, "8-bit palette, non-interlaced", "P"},
                    GreyCase{4, "ramp but one", false, "4-bit palette, non-interlaced", "P"},
                    // Black and white keeps its palette.
                    GreyCase{1, "ramp", false, "1-bit palette, non-interlaced", "P"},
                    GreyCase{4, "ramp", true, "16-bit grayscale+alpha, non-interlaced", "LA"},
                    GreyCase{4, "identity", true, "32-bit RGB+alpha, non-interlaced", "RGBA"}));

TEST(PngTools, GreyTransparentIndexIsOneGreyValue)
{
    ImageProbe image;
    Grey(image, 4, 1, 8);
    // Index 9 is used once, at (2, 0); with the 8-bit ramp its grey level is 9, which tRNS must
    // carry as 0x0009. In the 4 by 1 read-back, pixel 2's alpha byte sits at 2 * 4 + 3 and pixel 1
    // stays opaque.
    image.SetPixelIndex(2, 0, 9);
    image.SetTransIndex(9);
    Judged judged = SaveAndRead(image, "greytrns");
    EXPECT_TRUE(Has(judged.report, "chunk tRNS")) << judged.report;
    EXPECT_TRUE(Has(judged.report, "gray = 0x0009")) << judged.report;
    const ReadBack& back = judged.back;
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.rgba[2 * 4 + 3], 0);
    EXPECT_EQ(back.rgba[1 * 4 + 3], 255);
}

TEST(PngTools, TransparentIndexMovesToEntryZeroInTheFileOnly)
{
    ImageProbe image;
    Indexed(image, 6, 4, 8);
    image.SetTransIndex(5);
    std::vector<BYTE> before(image.Dib(), image.Dib() + image.GetSize());
    std::vector<unsigned char> expected = ExpectedRgba(image);
    RGBQUAD transparent = image.GetPaletteColor(5);
    // The expected pixels turn transparent by colour; since entries have distinct colours at 8
    // bits, only the pixels of entry 5 match.
    for (size_t i = 0; i < expected.size(); i += 4) {
        if (expected[i] == transparent.rgbRed && expected[i + 1] == transparent.rgbGreen
            && expected[i + 2] == transparent.rgbBlue)
            expected[i + 3] = 0;
    }

    Judged judged = SaveAndRead(image, "trns");
    // The file keeps all 256 entries and a single tRNS entry, with the transparent colour now at
    // index 0.
    EXPECT_TRUE(Has(judged.report, "256 palette entries")) << judged.report;
    EXPECT_TRUE(Has(judged.report, "chunk tRNS")) << judged.report;
    EXPECT_TRUE(Has(judged.report, "1 transparency entry")) << judged.report;
    EXPECT_TRUE(Has(judged.report, "index = 0")) << judged.report;
    const ReadBack& back = judged.back;
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.mode, "P");
    EXPECT_TRUE(back.rgba == expected);
    // The caller's palette and pixels are as before.
    EXPECT_EQ(memcmp(image.Dib(), before.data(), before.size()), 0);
}

TEST(PngTools, AlphaPaletteFillsTrns)
{
    ImageProbe image;
    Indexed(image, 4, 4, 4);
    // Entry i gets alpha 16i, from 0 to 240; with bAlphaPaletteEnabled set, tRNS must carry all 16
    // values.
    for (int i = 0; i < 16; i++) image.GetPalette()[i].rgbReserved = BYTE(i * 16);
    image.Info().bAlphaPaletteEnabled = true;
    Judged judged = SaveAndRead(image, "alphapalette");
    EXPECT_TRUE(Has(judged.report, "16 transparency entries")) << judged.report;
    const ReadBack& back = judged.back;
    ASSERT_TRUE(back.ok) << back.error;
    // Top row is y = 3: pixel (1, 3) uses entry (1 + 9) mod 16 = 10.
    EXPECT_EQ(back.rgba[1 * 4 + 3], 160);
}

TEST(PngTools, RgbWithAlphaPlaneIsRgba)
{
    ImageProbe image;
    Gradient(image, 5, 3);
    // Alpha x * 50 + y runs from 0 to 202, so the file needs a full alpha channel rather than
    // tRNS.
    ASSERT_TRUE(image.AlphaCreate());
    for (LONG y = 0; y < 3; y++)
        for (LONG x = 0; x < 5; x++) image.AlphaSet(x, y, BYTE(x * 50 + y));
    std::string report = SaveAndJudge(image, "rgba", "RGBA");
    EXPECT_TRUE(Has(report, "32-bit RGB+alpha, non-interlaced")) << report;
    EXPECT_FALSE(Has(report, "tRNS")) << report;
}

TEST(PngTools, GreyWithAlphaPlaneIsGreyAlpha)
{
    ImageProbe image;
    Grey(image, 3, 2, 8);
    // Index 77 with the ramp palette is grey 77, and its alpha is 33; the other pixels keep the
    // alpha AlphaCreate gave them.
    image.SetPixelIndex(1, 1, 77);
    ASSERT_TRUE(image.AlphaCreate());
    image.AlphaSet(1, 1, 33);
    std::string report = SaveAndJudge(image, "greyalpha", "LA");
    EXPECT_TRUE(Has(report, "16-bit grayscale+alpha")) << report;
}

// PNG has no palette type with an alpha channel: such a picture goes out as
// RGBA with the palette's colours.
TEST(PngTools, PaletteWithAlphaPlaneIsRgba)
{
    // At each palette depth one pixel is fully and one half transparent; every depth must become
    // RGBA without PLTE.
    for (DWORD bpp : {1u, 4u, 8u}) {
        ImageProbe image;
        Indexed(image, 7, 3, bpp);
        ASSERT_TRUE(image.AlphaCreate());
        image.AlphaSet(2, 1, 0);
        image.AlphaSet(6, 2, 128);
        std::string report = SaveAndJudge(image, "palettealpha", "RGBA");
        EXPECT_TRUE(Has(report, "32-bit RGB+alpha")) << "bpp " << bpp << "\n" << report;
        EXPECT_FALSE(Has(report, "PLTE")) << report;
    }
}

// The file's pixels of the transparent entry are transparent; the caller's
// alpha plane is not touched.
TEST(PngTools, PaletteWithAlphaPlaneAndTransparentIndexClearsThatEntrysAlpha)
{
    ImageProbe image;
    Indexed(image, 6, 2, 8);
    ASSERT_TRUE(image.AlphaCreate());
    // AlphaCreate leaves every value at 255, as the loop after saving confirms; entry 4 becomes
    // the transparent index.
    image.SetTransIndex(4);
    Judged judged = SaveAndRead(image, "palettekey");
    for (LONG y = 0; y < 2; y++)
        for (LONG x = 0; x < 6; x++) EXPECT_EQ(image.AlphaGet(x, y), 255) << x << "," << y;
    const ReadBack& back = judged.back;
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.mode, "RGBA");
    // Pixel (4, 0) and (1, 1) use entry 4; the top row is y = 1.
    std::vector<unsigned char> expected = ExpectedRgba(image);
    // Offset (6 + 4) * 4 + 3 is the alpha byte of pixel (4, 0) in the second file row, and 1 * 4 +
    // 3 that of (1, 1) in the first.
    expected[(6 + 4) * 4 + 3] = 0;
    expected[1 * 4 + 3] = 0;
    EXPECT_TRUE(back.rgba == expected);
}

TEST(PngTools, TransparentColourOfRgbPicture)
{
    ImageProbe image;
    Gradient(image, 3, 2);
    // RGBQUAD order is blue, green, red, so this is red 234, green 60, blue 40, which pngcheck
    // prints as 0x00ea, 0x003c, 0x0028; nBkgndIndex 0 rather than -1 turns the colour on.
    image.Info().nBkgndColor = RGBQUAD{40, 60, 234, 0};  // the colour of pixel (1, 1)
    image.Info().nBkgndIndex = 0;
    Judged judged = SaveAndRead(image, "rgbtrns");
    EXPECT_TRUE(Has(judged.report, "chunk tRNS")) << judged.report;
    EXPECT_TRUE(Has(judged.report, "red = 0x00ea, green = 0x003c, blue = 0x0028")) << judged.report;
    const ReadBack& back = judged.back;
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.rgba[1 * 4 + 3], 0);   // top row is y = 1
    // Pixel (0, 1) is blue 0, green 60, red 254, so it does not match and stays opaque.
    EXPECT_EQ(back.rgba[0 * 4 + 3], 255);
}

TEST(PngTools, TransparentColourClearsAlphaOfRgbaPicture)
{
    ImageProbe image;
    Gradient(image, 3, 2);
    ASSERT_TRUE(image.AlphaCreate());
    image.Info().nBkgndColor = RGBQUAD{40, 60, 234, 0};
    image.Info().nBkgndIndex = 0;
    Judged judged = SaveAndRead(image, "rgbakey");
    EXPECT_EQ(image.AlphaGet(1, 1), 255);  // the caller's plane stays
    EXPECT_EQ(image.AlphaGet(0, 1), 255);
    const ReadBack& back = judged.back;
    ASSERT_TRUE(back.ok) << back.error;
    // In the file, pixel (1, 1) gets alpha 0 from the colour match while (2, 1), blue 80, green
    // 60, red 214, keeps the plane's 255.
    EXPECT_EQ(back.rgba[1 * 4 + 3], 0);
    EXPECT_EQ(back.rgba[2 * 4 + 3], 255);
}

TEST(PngTools, CodecOptionOneInterlaces)
{
    // Option 1 asks for interlacing and option 2 does not; in both cases the pixels must read back
    // exactly.
    struct Case { DWORD option; const char* text; };
    for (Case c : {Case{1, "24-bit RGB, interlaced"}, Case{2, "24-bit RGB, non-interlaced"}}) {
        ImageProbe image;
        Gradient(image, 11, 9);
        image.SetCodecOption(c.option, CXIMAGE_FORMAT_PNG);
        std::string report = SaveAndJudge(image, "interlace", "RGB");
        EXPECT_TRUE(Has(report, c.text)) << report;
    }
}

}  // namespace
