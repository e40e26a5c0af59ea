// BMP encoder. Images with an alpha plane and no palette are written as
// 32-bit pixels (blue, green, red, alpha); all others as the pixel block
// holds them: header, palette and bottom-up rows padded to 4 bytes.
#include "image/CxImageBMP.h"

#include <cstring>

#include "image/EncodeSink.h"

namespace {

const char kWriteFailed[] = "Error saving BMP file";

}  // namespace

bool CxImageBMP::Encode(CxFile* hFile)
{
    if (EncodeSafeCheck(hFile)) return false;
    EncodeSink sink(hFile, kWriteFailed);
    const char* error = RunEncoder([&] {
        if (!HasPalette() && AlphaIsValid())
            WriteAlphaForm(sink);
        else
            WriteStoredForm(sink);
    });
    if (error) {
        SetLastError(error);
        return false;
    }
    return true;
}

namespace {

void WriteFileHeader(const CxImage& image, EncodeSink& sink, DWORD fileSize, DWORD offBits)
{
    BITMAPFILEHEADER file;
    file.bfType = (image.ntohs)(0x4D42);  // "BM"
    file.bfSize = (image.ntohl)(fileSize);
    file.bfReserved1 = 0;
    file.bfReserved2 = 0;
    file.bfOffBits = (image.ntohl)(offBits);
    sink.Write(&file, sizeof(file));
}

}  // namespace

// BITMAPV5HEADER: the information header's fields, then the bit masks of
// the channels, the colour space and its unused end points, gammas and
// profile. A 32-bit BI_RGB file's fourth byte is "reserved", and readers
// drop it; with an alpha mask every reader takes it as alpha.
#pragma pack(push, 1)
struct BmpV5Header {
    BITMAPINFOHEADER info;
    DWORD redMask, greenMask, blueMask, alphaMask;
    DWORD csType;
    BYTE endpoints[36];
    DWORD gammaRed, gammaGreen, gammaBlue;
    DWORD intent;
    DWORD profileData, profileSize;
    DWORD reserved;
};
#pragma pack(pop)
static_assert(sizeof(BmpV5Header) == 124);

constexpr DWORD LCS_sRGB = 0x73524742;  // "sRGB"
constexpr DWORD LCS_GM_IMAGES = 4;      // perceptual rendering

void CxImageBMP::WriteAlphaForm(EncodeSink& sink)
{
    BmpV5Header header{};
    header.info = head;
    header.info.biSize = sizeof(header);
    header.info.biBitCount = 32;
    header.info.biCompression = BI_BITFIELDS;
    header.info.biSizeImage = GetWidth() * GetHeight() * 4;
    header.info.biClrUsed = 0;
    header.info.biClrImportant = 0;
    WriteFileHeader(*this, sink, header.info.biSizeImage + sizeof(header) + 14, sizeof(header) + 14);
    SwapHeaderByteOrder(&header.info);
    header.redMask = (ntohl)(0x00FF0000);
    header.greenMask = (ntohl)(0x0000FF00);
    header.blueMask = (ntohl)(0x000000FF);
    header.alphaMask = (ntohl)(0xFF000000);
    header.csType = (ntohl)(LCS_sRGB);
    header.intent = (ntohl)(LCS_GM_IMAGES);
    sink.Write(&header, sizeof(header));

    WriteBgraRows(*this, sink, "BMP: out of memory");
}

// The header goes out from a copy of `head`, then the palette and the rows
// straight from the pixel block; the block itself is left as it is.
void CxImageBMP::WriteStoredForm(EncodeSink& sink)
{
    WriteFileHeader(*this, sink, GetSize() + 14, GetPaletteSize() + head.biSize + 14);
    BITMAPINFOHEADER header = head;
    SwapHeaderByteOrder(&header);
    sink.Write(&header, sizeof(header));
    sink.Write(GetPalette(), GetPaletteSize());
    sink.Write(GetBits(), head.biSizeImage);
}
