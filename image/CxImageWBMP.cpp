// WBMP encoder: type 0, fixed header 0, width and height as multi-byte
// integers, then the rows top row first, (width + 7) / 8 bytes each, most
// significant bit leftmost.
#include "image/CxImageWBMP.h"

#include "image/EncodeSink.h"

namespace {

const char kWriteFailed[] = "Error saving WBMP file";

}  // namespace

bool CxImageWBMP::Encode(CxFile* hFile)
{
    if (EncodeSafeCheck(hFile)) return false;
    if (GetBpp() != 1) {
        SetLastError("Can't save this image as WBMP");
        return false;
    }
    EncodeSink sink(hFile, kWriteFailed);
    if (const char* error = RunEncoder([&] { WriteWbmp(sink); })) {
        SetLastError(error);
        return false;
    }
    return true;
}

void CxImageWBMP::WriteWbmp(EncodeSink& sink)
{
    sink.PutC(0);  // type
    sink.PutC(0);  // fixed header
    if (!WriteMultiByteInt(sink.File(), GetWidth()) || !WriteMultiByteInt(sink.File(), GetHeight()))
        throw kWriteFailed;
    // A set bit is white: when entry 0 is the brighter colour (a min-is-white
    // image) the bits are inverted, and the bits past the last pixel stay 0.
    RGBQUAD c0 = GetPaletteColor(0), c1 = GetPaletteColor(1);
    const BYTE flip = CompareColors(&c0, &c1) > 0 ? 0xFF : 0x00;
    const size_t rowBytes = (GetWidth() + 7) / 8;
    const BYTE lastMask = BYTE(0xFF << ((8 - GetWidth() % 8) % 8));
    EncodeBuffer row(rowBytes, "WBMP: out of memory");
    for (LONG y = head.biHeight - 1; y >= 0; y--) {
        const BYTE* bits = info.pImage + (size_t)y * info.dwEffWidth;
        for (size_t i = 0; i < rowBytes; i++)
            row.Get()[i] = BYTE((bits[i] ^ flip) & (i + 1 < rowBytes ? 0xFF : lastMask));
        sink.Write(row.Get(), rowBytes);
    }
}

bool CxImageWBMP::WriteMultiByteInt(CxFile* hFile, DWORD value)
{
    int shift = 0;
    while (shift < 28 && (value >> (shift + 7)) != 0) shift += 7;
    for (; shift > 0; shift -= 7)
        if (!hFile->PutC(BYTE(0x80 | ((value >> shift) & 0x7F)))) return false;
    return hFile->PutC(BYTE(value & 0x7F));
}
