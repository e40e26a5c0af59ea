// A format object is an image too: asked for another format by id, it
// writes that format, as the image it was decoded into would. Judged by
// Python's imaging library.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FormatTools.h"
#include "ImageJudges.h"
#include "image/CxIOFile.h"
#include "image/CxImageICO.h"
#include "image/CxImageTIF.h"
#include "image/CxMemFile.h"

namespace {

// A 24-bit picture of a few colours, odd-sized.
void Paint(CxImage& image)
{
    ASSERT_NE(image.Create(7, 5, 24), nullptr);
    for (LONG y = 0; y < 5; y++)
        for (LONG x = 0; x < 7; x++) image.SetPixelColor(x, y, RGBQUAD{BYTE(30 * x), BYTE(50 * y), 200, 0});
}

// A TIFF page decoded into the one decoder's object, as a program gets it.
void DecodedPage(CxImageTIF& page)
{
    CxImage source;
    Paint(source);
    CxMemFile file;
    file.Open();
    ASSERT_TRUE(source.Encode(&file, CXIMAGE_FORMAT_TIF)) << source.GetLastError();
    ASSERT_TRUE(file.Seek(0, SEEK_SET));
    ASSERT_TRUE(page.Decode(&file)) << page.GetLastError();
}

struct Target {
    const char* name;
    DWORD id;
    const char* pilFormat;
};
const Target kTargets[] = {{"PNG", CXIMAGE_FORMAT_PNG, "PNG"},
                           {"BMP", CXIMAGE_FORMAT_BMP, "BMP"},
                           {"TIFF", CXIMAGE_FORMAT_TIF, "TIFF"}};

// The format PIL finds in the file, then its pixels against the image's.
void ExpectWritten(const std::string& path, const Target& target, const CxImage& image)
{
    std::string format = Tool("/usr/bin/python3",
                              "-c 'import sys; from PIL import Image; print(Image.open(sys.argv[1]).format)' '" +
                                  path + "'");
    EXPECT_EQ(format, std::string(target.pilFormat) + "\n");
    PilPicture back = PilDump(path);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(FirstDifference(ExpectedRgba(image), back.bytes, back.width), "");
}

TEST(FormatObjectEncode, ADecodedTiffPageWritesTheFormatAskedFor)
{
    CxImageTIF page;
    DecodedPage(page);
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        std::string path = JudgePath("decoded", "img");
        FILE* fp = fopen(path.c_str(), "w+b");
        ASSERT_NE(fp, nullptr);
        EXPECT_TRUE(page.Encode(fp, t.id)) << page.GetLastError();
        fclose(fp);
        ExpectWritten(path, t, page);

        CxMemFile memory;
        memory.Open();
        EXPECT_TRUE(page.Encode(&memory, t.id)) << page.GetLastError();
        BYTE* bytes = memory.GetBuffer(false);
        ASSERT_TRUE(WriteWholeFile(path, std::vector<unsigned char>(bytes, bytes + memory.Size())));
        ExpectWritten(path, t, page);
        remove(path.c_str());
    }
}

// The icon object's own Encode takes an append flag too.
TEST(FormatObjectEncode, AnIconObjectWritesTheFormatAskedFor)
{
    CxImageICO icon;
    Paint(icon);
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        CxMemFile memory;
        memory.Open();
        EXPECT_TRUE(icon.Encode(&memory, t.id)) << icon.GetLastError();
        std::string path = JudgePath("icon", "img");
        BYTE* bytes = memory.GetBuffer(false);
        ASSERT_TRUE(WriteWholeFile(path, std::vector<unsigned char>(bytes, bytes + memory.Size())));
        ExpectWritten(path, t, icon);
        remove(path.c_str());
    }
}

}  // namespace
