// Encoding reads the caller's image and never changes it: after every
// format's encoder, whether it wrote the file or refused, the pixel block
// (header, palette, rows), the alpha and selection planes, the header and
// the information record read exactly as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodecFixtures.h"
#include "ImageProbe.h"

namespace {

// Everything of the image a caller can read.
struct Snapshot {
    std::vector<BYTE> dib, alpha, selection;
    BITMAPINFOHEADER head;
    CXIMAGEINFO info;
};

Snapshot Take(ImageProbe& image)
{
    Snapshot s;
    const size_t plane = size_t(image.GetWidth()) * image.GetHeight();
    s.dib.assign(image.Dib(), image.Dib() + image.GetSize());
    if (image.Alpha()) s.alpha.assign(image.Alpha(), image.Alpha() + plane);
    if (image.Selection()) s.selection.assign(image.Selection(), image.Selection() + plane);
    s.head = image.Head();
    s.info = image.Info();
    return s;
}

void ExpectSame(const Snapshot& before, ImageProbe& image)
{
    Snapshot after = Take(image);
    EXPECT_TRUE(after.dib == before.dib) << "the pixel block changed";
    EXPECT_TRUE(after.alpha == before.alpha) << "the alpha plane changed";
    EXPECT_TRUE(after.selection == before.selection) << "the selection changed";
    EXPECT_EQ(memcmp(&after.head, &before.head, sizeof(after.head)), 0) << "the header changed";
    // A failed encode leaves its reason; nothing else of the record moves.
    memcpy(after.info.szLastError, before.info.szLastError, sizeof(after.info.szLastError));
    EXPECT_EQ(memcmp(&after.info, &before.info, sizeof(after.info)), 0) << "the information record changed";
}

struct Kind {
    const char* name;
    DWORD bpp;
    bool alpha;
    LONG transIndex;  // -1: none
    bool alphaPalette;
    DWORD important;  // the header's important colours, which a decoder sets
};

// The kinds of image whose encoders take a special path: a transparent
// index (moved to entry 0 by PNG, zeroed in ICO's palette, the transparent
// colour of a 24-bit picture), an alpha plane, a palette with alpha, and
// a selection plane on every kind; a header whose important colours the
// pixel block's copy of it does not hold.
const Kind kKinds[] = {
    {"1 bit, white first", 1, false, -1, false, 0},
    {"4 bit, transparent 5", 4, false, 5, false, 0},
    {"8 bit, transparent 7", 8, false, 7, false, 0},
    {"8 bit with alpha", 8, true, 7, false, 0},
    {"8 bit, alpha palette", 8, false, -1, true, 0},
    {"8 bit, 200 important colours", 8, false, -1, false, 200},
    {"24 bit, transparent colour", 24, false, 0, false, 0},
    {"24 bit with alpha and a transparent colour", 24, true, 0, false, 0},
};

const DWORD kFormats[] = {CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_PNG,
                          CXIMAGE_FORMAT_ICO, CXIMAGE_FORMAT_TGA, CXIMAGE_FORMAT_PCX, CXIMAGE_FORMAT_WBMP,
                          CXIMAGE_FORMAT_WMF, CXIMAGE_FORMAT_JP2, CXIMAGE_FORMAT_JPC, CXIMAGE_FORMAT_PGX,
                          CXIMAGE_FORMAT_PNM, CXIMAGE_FORMAT_RAS, CXIMAGE_FORMAT_MNG, CXIMAGE_FORMAT_SKA,
                          CXIMAGE_FORMAT_RAW, CXIMAGE_FORMAT_TIF};

void Build(ImageProbe& image, const Kind& kind)
{
    Pattern(image, 19, 7, kind.bpp, kind.alpha);
    if (kind.bpp == 1) {
        image.SetPaletteColor(0, 255, 255, 255);
        image.SetPaletteColor(1, 0, 0, 0);
    }
    if (kind.bpp == 24 && kind.transIndex >= 0) {
        // The colour of pixel (2, 3) is transparent; its alpha is not 0.
        image.Info().nBkgndColor = image.GetPixelColor(2, 3, false);
        if (image.AlphaIsValid()) image.AlphaSet(2, 3, 200);
    }
    image.SetTransIndex(kind.transIndex);
    if (kind.alphaPalette) {
        image.Info().bAlphaPaletteEnabled = true;
        for (int i = 0; i < 256; i++) image.GetPalette()[i].rgbReserved = BYTE(i * 5);
    }
    image.Head().biClrImportant = kind.important;
    ASSERT_TRUE(image.SelectionCreate());
    image.SelectionSet(1, 1, 0);
}

struct Case {
    DWORD format;
    Kind kind;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "format " << c.format << ", " << c.kind.name; }

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (DWORD format : kFormats)
        for (const Kind& kind : kKinds) cases.push_back({format, kind});
    return cases;
}

class EncodeKeepsImage : public testing::TestWithParam<Case> {};

TEST_P(EncodeKeepsImage, ThroughMemoryAndSave)
{
    ImageProbe image;
    Build(image, GetParam().kind);
    const Snapshot before = Take(image);

    CxMemFile memory;
    ASSERT_TRUE(memory.Open());
    image.Encode(&memory, GetParam().format);
    ExpectSame(before, image);

    std::string path = TempPath("keeps", "img");
    image.Save(path.c_str(), GetParam().format);
    remove(path.c_str());
    ExpectSame(before, image);
}

// A write that fails part-way leaves the image as whole as one that ends.
TEST_P(EncodeKeepsImage, WhenTheStreamGivesOut)
{
    ImageProbe image;
    Build(image, GetParam().kind);
    const Snapshot before = Take(image);
    for (long room : {0L, 40L, 300L}) {
        ShortFile file(room);
        image.Encode(&file, GetParam().format);
        ExpectSame(before, image);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodeKeepsImage, testing::ValuesIn(AllCases()));

}  // namespace
