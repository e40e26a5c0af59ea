// The TIFF format object, over libtiff. Decode reads page info.nFrame of a
// single- or multi-page stream into the image; Encode writes the image as a
// page: a single-page file, pages appended one by one through one object
// (bAppend), or a whole multi-page file from an array of images. Encoding
// never changes the image.
//
// Appending pages makes libtiff read back the directory it wrote last, so the
// stream must be readable as well as writable: a CxMemFile, or a stdio stream
// opened with "w+b"; any other stream is refused before its first page. The
// pages go to the stream of the first one until the last is completed, when
// the object is destroyed or when a page is written without bAppend; a page
// for another stream meanwhile is refused. The CxFile form's stream must
// outlive that; the FILE* form keeps a CxFile of its own over the FILE*.
// libtiff writes in place, so a stdio stream opened for appending ("ab") is
// refused by every form.
//
// A stream that holds a TIFF file already gets the pages after its own. Pages
// carry PageNumber (index from 0, page count); the count is 0 (unknown) for
// pages appended one by one.
#pragma once

#include <memory>

#include "image/CxImage.h"

struct tiff;
typedef struct tiff TIFF;

class CXIMAGE_API CxImageTIF : public CxImage {
public:
    CxImageTIF();
    // A copy takes the image, never the open handle: one object closes it.
    CxImageTIF(const CxImageTIF& src);
    CxImageTIF& operator=(const CxImageTIF& src);
    ~CxImageTIF() override;

    bool Decode(CxFile* hFile);
    bool Decode(FILE* hFile);
    // Encode(file, CXIMAGE_FORMAT_PNG) and the other ids write that format,
    // as on any image; Encode(file, true) appends a TIFF page.
    using CxImage::Encode;
    bool Encode(CxFile* hFile, bool bAppend = false);
    bool Encode(FILE* hFile, bool bAppend = false);
    bool Encode(CxFile* hFile, CxImage** pImages, int pagecount);
    bool Encode(FILE* hFile, CxImage** pImages, int pagecount);

    // Row helpers of the decoder.
    // Copies count bytes per row for rows rows, stepping the destination by
    // count + destSkip and the source by count + srcSkip.
    static void CopyTileRows(BYTE* dest, const BYTE* src, DWORD rows, DWORD count, DWORD destSkip, DWORD srcSkip);
    // count samples of bits bits, most significant bit first, to one byte each:
    // a sample of up to 8 bits keeps its value, a wider one gives its top 8
    // bits (whole-byte samples of 16 bits and more: their most significant
    // byte in host order).
    static void UnpackSamplesTo8Bit(BYTE* dest, const BYTE* src, DWORD count, WORD bits);
    // count palette indices of bits bits (16 bits: host order) to blue, green,
    // red triples from a palette of 2^bits entries; an index past it gives black.
    static void ExpandPaletteSamples(BYTE* dest, const BYTE* src, DWORD count, WORD bits, const RGBQUAD* palette);

protected:
    bool EncodeBody(TIFF* m_tif, bool multipage = false, int page = 0, int pagecount = 0);

    TIFF* m_tif;
    bool m_multipage;
    int m_pages;

private:
    struct Reader;
    void DecodePage(CxFile* hFile);
    void FindAlpha(TIFF* tif, Reader& r);
    void ReadRgbaPage(TIFF* tif, Reader& r);
    void ReadRgbaWords(TIFF* tif, const Reader& r, bool libtiffAlpha);
    void ReadPremultipliedSamples(TIFF* tif, Reader& r);
    void SetPagePalette(TIFF* tif, Reader& r);
    void WriteRows(TIFF* tif, Reader& r);
    void ReadBand(TIFF* tif, const Reader& r, WORD plane, DWORD ys, DWORD rows, BYTE* band, size_t stride, BYTE* tile);
    void PutRow(Reader& r, const BYTE* const* planes, DWORD imageRow, BYTE* row8);
    void GatherSamples(Reader& r, const BYTE* const* planes, DWORD imageRow, BYTE* row8);
    void DivideAtFullDepth(const Reader& r, const BYTE* const* planes, BYTE* row8);
    void PutAlphaRow(const Reader& r, const BYTE* row8, DWORD imageRow);
    void PutWideIndexAlphaRow(const Reader& r, const BYTE* const* planes, DWORD imageRow);
    void PutLabRow(const Reader& r, const BYTE* row8, DWORD imageRow);
    void PutRgbRow(const Reader& r, const BYTE* row8, DWORD imageRow);
    void PutInkRow(const Reader& r, const BYTE* row8, DWORD imageRow);
    void ApplyOrientation(WORD orientation);
    int Photometric();
    DWORD SetPageTags(TIFF* tif, WORD samples, WORD bitsPerSample, int photometric);
    void SetPageNumber(TIFF* tif, bool multipage, int page, int pagecount);
    void SetColorMap(TIFF* tif);
    bool SetCompression(TIFF* tif, int bitCount, DWORD rowsPerStrip);
    bool WriteScanlines(TIFF* tif, int bitCount, bool greyAlpha);
    CXIMAGE_LOCAL bool EncodePage(CxFile* hFile, FILE* fp, bool bAppend, int pagesLeft);
    CXIMAGE_LOCAL bool WritesTo(CxFile* hFile, FILE* fp) const;
    void CloseHandle();
};

// libtiff over a CxFile: the handle reads and writes through the stream and
// leaves it open when closed. Null when libtiff refuses the stream.
CXIMAGE_API TIFF* CxTIFFClientOpen(const char* name, const char* mode, CxFile* stream);
CXIMAGE_API TIFF* CxTIFFOpen(CxFile* stream, const char* mode);
// The same over a stream the handle owns: TIFFClose deletes it.
TIFF* CxTIFFOpenOwning(std::unique_ptr<CxFile> stream, const char* mode);
bool CxTIFFOwnsStream(TIFF* tif);
