// JPEG files judged by djpeg (markers, sampling, density, coding) and by
// Python's imaging library (pixels within a small mean error), and the
// source manager driven by libjpeg's own decompressor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CodecFixtures.h"
#include "ImageProbe.h"
#include "image/CxFileJpg.h"
#include "image/CxImageJPG.h"

namespace {

// A smooth picture, different in every direction, so that a flipped,
// mirrored or colour-swapped file shows as a large error.
void Smooth(CxImage& image, DWORD width, DWORD height)
{
    // ASSERT_NE inside a helper returns only from Smooth, so a failed Create lets the calling test
    // go on with an empty image, and its own later checks then fail.
    ASSERT_NE(image.Create(width, height, 24), nullptr);
    // RGBQUAD lists blue, green, red, so blue rises with y, green falls and red rises with x; at
    // (10, 5) that is blue 60, green 170, red 80. Every size used here, up to 40 by 40, keeps each
    // channel inside 0 to 255, so BYTE never wraps.
    for (DWORD y = 0; y < height; y++)
        for (DWORD x = 0; x < width; x++)
            image.SetPixelColor(x, y, RGBQUAD{BYTE(40 + y * 4), BYTE(200 - x * 3), BYTE(30 + x * 5), 0});
}

// A grey-ramp picture of the given depth; pixel levels follow x + y.
void GreyRamp(CxImage& image, DWORD width, DWORD height, DWORD bpp)
{
    ASSERT_NE(image.Create(width, height, bpp), nullptr);
    // Each entry i up to GetNumColors is set to (i, i, i), so at 1 and 4 bits the palette holds
    // only near-black colours, and the decoded file is compared against those colours rather than
    // a full grey scale.
    DWORD levels = image.GetNumColors();
    for (DWORD i = 0; i < levels; i++) image.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i), BYTE(i));
    // Levels step once every four pixels along the diagonal and wrap at the palette size: (10, 5)
    // gives 15 / 4 = 3, which stays 3 at 4 and 8 bits and becomes 1 at 1 bit.
    for (DWORD y = 0; y < height; y++)
        for (DWORD x = 0; x < width; x++) image.SetPixelIndex(x, y, BYTE((x + y) / 4 % levels));
}

double MeanError(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // A size mismatch or an empty read gives 1e9, so the EXPECT_LT against mostError fails instead
    // of passing with nothing to compare.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

std::string Djpeg(const std::string& path)
{
    // The redirections apply in order: stderr first goes to the captured stream, then stdout goes
    // to /dev/null, so the decoded pixels are dropped and only djpeg's verbose report is returned.
    ToolRun run = RunTool("djpeg -verbose '" + path + "' 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

struct RoundTrip {
    const char* name;
    DWORD bpp;
    DWORD width;
    // The component count djpeg must report; it also picks the imaging library's mode, L for 1 and
    // RGB for 3.
    int components;
    double mostError;  // mean per channel, 0 to 255
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class JpegRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(JpegRoundTrip, DecodesCloseToThePicture)
{
    const RoundTrip& c = GetParam();
    CxImage image;
    // Colour depths get the smooth picture and palette depths the grey ramp; the height is always
    // 23, the value the djpeg line below expects.
    if (c.bpp == 24)
        Smooth(image, c.width, 23);
    else
        GreyRamp(image, c.width, 23, c.bpp);
    std::string path = TempPath(c.name, "jpg");
    EncodeBoth(image, CXIMAGE_FORMAT_JPG, path);

    std::string report = Djpeg(path);
    EXPECT_TRUE(Has(report, "width=" + std::to_string(c.width) + ", height=23, components="
                                + std::to_string(c.components)))
        << report;
    ReadBack back = ReadWithPil(path);
    remove(path.c_str());
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.mode, c.components == 1 ? "L" : "RGB");
    // A JPEG carries no alpha, so the expected bytes are built with 255 passed in for it.
    EXPECT_LT(MeanError(back.rgba, ExpectedRgbaWith(image, 255)), c.mostError);
}

// Grey at 1 and 4 bits must come within 1.0 and at 8 bits within 2.0, tighter than the 3.0 allowed
// for colour, whose chroma is subsampled in the default case.
INSTANTIATE_TEST_SUITE_P(Depths, JpegRoundTrip,
                         testing::Values(RoundTrip{"rgb", 24, 37, 3, 3.0},
                                         RoundTrip{"grey8", 8, 37, 1, 2.0},
                                         // Packed grey rows are widened, never read past.
                                         RoundTrip{"grey4", 4, 37, 1, 1.0},
                                         RoundTrip{"grey1", 1, 37, 1, 1.0}));

struct OptionCase {
    const char* name;
    DWORD options;
    float quality;
    std::vector<const char*> seen;     // in djpeg's report
    std::vector<const char*> notSeen;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class JpegOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(JpegOptions, ShowInTheMarkers)
{
    const OptionCase& c = GetParam();
    ImageProbe image;
    Smooth(image, 37, 23);
    image.SetCodecOption(c.options, CXIMAGE_FORMAT_JPG);
    image.Info().fQuality = c.quality;
    std::string path = TempPath(c.name, "jpg");
    EncodeBoth(image, CXIMAGE_FORMAT_JPG, path);
    std::string report = Djpeg(path);
    remove(path.c_str());
    for (const char* text : c.seen) EXPECT_TRUE(Has(report, text)) << text << "\n" << report;
    for (const char* text : c.notSeen) EXPECT_FALSE(Has(report, text)) << text << "\n" << report;
}

// Plain at quality 90 expects 4:2:0 (luma 2hx2v, chroma 1hx1v), baseline SOF0 and a density of 96
// by 96 with unit 1, dots per inch; when both subsampling bits are set, the 4:4:4 layout is what
// the file shows.
INSTANTIATE_TEST_SUITE_P(
    Bits, JpegOptions,
    testing::Values(
        OptionCase{"plain", 0, 90, {"Start Of Frame 0xc0", "Component 1: 2hx2v", "Component 2: 1hx1v",
                                    "density 96x96  1"}, {}},
        OptionCase{"sub422", CxImageJPG::ENCODE_SUBSAMPLE_422, 90, {"Component 1: 2hx1v"}, {}},
        OptionCase{"sub444", CxImageJPG::ENCODE_SUBSAMPLE_444, 90, {"Component 1: 1hx1v"}, {}},
        OptionCase{"both", CxImageJPG::ENCODE_SUBSAMPLE_422 | CxImageJPG::ENCODE_SUBSAMPLE_444, 90,
                   {"Component 1: 1hx1v"}, {}},
        OptionCase{"progressive", CxImageJPG::ENCODE_PROGRESSIVE, 90, {"Start Of Frame 0xc2"}, {}},
        OptionCase{"grey", CxImageJPG::ENCODE_GRAYSCALE, 90, {"components=1"}, {}},
        // libjpeg-turbo writes arithmetic coding (SOF9) and djpeg reads it.
        OptionCase{"arithmetic", CxImageJPG::ENCODE_ARITHMETIC, 90, {"Start Of Frame 0xc9"}, {}},
        // At quality 1 the tables need 16-bit entries unless baseline is forced.
        OptionCase{"extended", 0, 1, {"precision 1"}, {}},
        OptionCase{"baseline", CxImageJPG::ENCODE_BASELINE, 1, {"precision 0"}, {"precision 1"}}));

// The JFIF density fields hold 16 bits, so 70000 keeps 70000 - 65536 = 4464 while 300 passes
// unchanged.
TEST(JpegHeader, DensityKeepsItsLowSixteenBits)
{
    CxImage image;
    Smooth(image, 9, 9);
    image.SetXDPI(300);
    image.SetYDPI(70000);
    std::string path = TempPath("density", "jpg");
    EncodeBoth(image, CXIMAGE_FORMAT_JPG, path);
    std::string report = Djpeg(path);
    remove(path.c_str());
    EXPECT_TRUE(Has(report, "density 300x4464  1")) << report;
}

// 74.5 must round up to 75; ImageMagick's identify estimates the quality from the file's
// quantization tables.
TEST(JpegHeader, QualityIsRounded)
{
    ImageProbe image;
    Smooth(image, 16, 16);
    image.Info().fQuality = 74.5f;
    std::string path = TempPath("quality", "jpg");
    EncodeBoth(image, CXIMAGE_FORMAT_JPG, path);
    ToolRun run = RunTool("identify -verbose '" + path + "' 2>&1");
    remove(path.c_str());
    EXPECT_TRUE(Has(run.output, "Quality: 75")) << run.output;
}

// Optimised tables and smoothing change the coded data, never the size of
// the picture.
TEST(JpegOptions, OptimizeAndSmoothingChangeTheData)
{
    // The subclass only exposes the protected m_nSmoothing, so each encode can set the smoothing
    // factor directly.
    struct Probe : CxImageJPG {
        void Smoothing(int factor) { m_nSmoothing = factor; }
    };
    CxImage image;
    Smooth(image, 40, 40);
    // Each call builds a fresh probe from image, encodes into memory and returns the file's bytes,
    // so the results of different options can be compared byte for byte.
    auto encode = [&](DWORD options, int smoothing) {
        Probe jpg;
        jpg.Ghost(&image);
        jpg.SetCodecOption(options, CXIMAGE_FORMAT_JPG);
        jpg.Smoothing(smoothing);
        CxMemFile file;
        file.Open();
        EXPECT_TRUE(jpg.Encode(&file)) << jpg.GetLastError();
        return std::vector<BYTE>(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
    };
    // The plain file has factor 50 without the smoothing bit; the checks below show that neither
    // the factor alone nor the bit with factor 0 changes the data, only the bit with a nonzero
    // factor.
    std::vector<BYTE> plain = encode(0, 50);
    EXPECT_LT(encode(CxImageJPG::ENCODE_OPTIMIZE, 0).size(), plain.size());
    EXPECT_NE(encode(CxImageJPG::ENCODE_SMOOTHING, 50), plain);
    EXPECT_EQ(encode(CxImageJPG::ENCODE_SMOOTHING, 0), plain);
}

TEST(JpegInput, AlphaIsLeftOut)
{
    CxImage image;
    Smooth(image, 9, 5);
    CxMemFile plain;
    plain.Open();
    ASSERT_TRUE(image.Encode(&plain, CXIMAGE_FORMAT_JPG));
    // Adding an alpha plane must leave the JPEG bytes identical in size and content.
    AddAlpha(image);
    CxMemFile withAlpha;
    withAlpha.Open();
    ASSERT_TRUE(image.Encode(&withAlpha, CXIMAGE_FORMAT_JPG));
    ASSERT_EQ(plain.Size(), withAlpha.Size());
    EXPECT_EQ(memcmp(plain.GetBuffer(false), withAlpha.GetBuffer(false), plain.Size()), 0);
}

TEST(JpegInput, ColourPaletteIsRefused)
{
    for (DWORD bpp : {1u, 4u, 8u}) {
        CxImage image;
        Pattern(image, 5, 3, bpp);
        ExpectRefused(image, CXIMAGE_FORMAT_JPG, "JPEG can save only RGB or GreyScale images");
    }
}

// Both the full-buffer write and the final flush are checked.
TEST(JpegShortWrite, FailsWithLibjpegsMessage)
{
    CxImage image;
    ASSERT_NE(image.Create(120, 120, 24), nullptr);
    // noise is a linear congruential generator that wraps modulo 2^32 in unsigned arithmetic; the
    // channels take its upper three bytes. Such noise barely compresses, so the file is large.
    unsigned noise = 1;  // noise needs several buffers
    for (LONG y = 0; y < 120; y++)
        for (LONG x = 0; x < 120; x++) {
            noise = noise * 1103515245u + 12345u;
            image.SetPixelColor(x, y, RGBQUAD{BYTE(noise >> 8), BYTE(noise >> 16), BYTE(noise >> 24), 0});
        }
    CxMemFile whole;
    whole.Open();
    ASSERT_TRUE(image.Encode(&whole, CXIMAGE_FORMAT_JPG));
    // Makes the file longer than three 4096-byte blocks, so every room below falls short of the
    // whole file.
    ASSERT_GT(whole.Size(), 3 * 4096);
    // The rooms make the very first write fail, cut just before and exactly at 4096 bytes, just
    // before 8192, and one byte short of the end, where only the final flush is left to fail.
    for (long room : {0L, 4095L, 4096L, 8191L, whole.Size() - 1}) {
        ShortFile file(room);
        EXPECT_FALSE(image.Encode(&file, CXIMAGE_FORMAT_JPG)) << room;
        EXPECT_STREQ(image.GetLastError(), "Error saving JPEG file: Output file write error --- out of disk space?")
            << room;
    }
}

// --- the source manager, driven by libjpeg's decompressor ---

struct Decoded {
    // ok is set only after jpeg_finish_decompress returns; message receives libjpeg's text when
    // decoding aborts.
    bool ok = false;
    JDIMENSION width = 0, height = 0;
    long warnings = 0;
    char message[JMSG_LENGTH_MAX] = "";
};

Decoded DecodeThroughSource(CxFile* file)
{
    Decoded result;
    jpeg_decompress_struct cinfo;
    CxJpgErrorManager jerr;
    // The error manager writes the text of a fatal error into result.message, which the
    // empty-stream check reads.
    jerr.buffer = result.message;
    // jpeg_std_error fills in libjpeg's default handlers, so the two overrides below have to come
    // after it.
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = CxJpgErrorExit;
    // libjpeg's default emit_message still counts every warning in num_warnings, whatever
    // output_message does.
    jerr.pub.output_message = [](j_common_ptr) {};  // warnings are counted, not printed
    CxFileJpg source(file);
    // A fatal error comes back here with a nonzero value; the struct is destroyed and result is
    // returned with ok false.
    if (setjmp(jerr.setjmp_buffer)) {
        jpeg_destroy_decompress(&cinfo);
        return result;
    }
    jpeg_create_decompress(&cinfo);
    // jpeg_create_decompress clears the struct except for err, so the source manager has to be
    // attached after it.
    cinfo.src = &source.src;
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // One scanline holds output_width samples for each component; rows are read one at a time
    // until output_scanline reaches the height.
    std::vector<JSAMPLE> row(cinfo.output_width * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    result.ok = true;
    result.width = cinfo.output_width;
    result.height = cinfo.output_height;
    result.warnings = jerr.pub.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return result;
}

TEST(JpegSource, ReadsWholeCutAndEmptyStreams)
{
    CxImage image;
    Pattern(image, 150, 100, 24);
    CxMemFile whole;
    whole.Open();
    ASSERT_TRUE(image.Encode(&whole, CXIMAGE_FORMAT_JPG));

    // Rewinds after the encode so the source reads from the first byte.
    whole.Seek(0, SEEK_SET);
    Decoded full = DecodeThroughSource(&whole);
    ASSERT_TRUE(full.ok) << full.message;
    EXPECT_EQ(full.width, 150u);
    EXPECT_EQ(full.height, 100u);
    EXPECT_EQ(full.warnings, 0);

    // Cut in the scan: the missing end is made up and warned about.
    CxMemFile cut(whole.GetBuffer(false), size_t(whole.Size() * 2 / 3));
    // Two thirds of the 150 by 100 file keeps the headers and cuts inside the scan.
    Decoded partial = DecodeThroughSource(&cut);
    EXPECT_TRUE(partial.ok) << partial.message;
    EXPECT_GT(partial.warnings, 0);

    CxMemFile empty;
    empty.Open();
    // A stream with no bytes at all is a fatal error, reported with libjpeg's empty-input message.
    Decoded none = DecodeThroughSource(&empty);
    EXPECT_FALSE(none.ok);
    EXPECT_STREQ(none.message, "Empty input file");
}

}  // namespace
