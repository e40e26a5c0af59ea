// GIF89a writer: screen header, extensions, image blocks, the animation and
// the 24-bit mosaic. The coders live in CxImageGIFLzw.cpp and
// CxImageGIFRuns.cpp.
#include "image/CxImageGIF.h"

#include <cstring>

#include "image/CxFile.h"

namespace {

// The mosaic's tiles: 17 x 15 pixels use palette entries 1 to 255.
constexpr DWORD TILE_WIDTH = 17;
constexpr DWORD TILE_HEIGHT = 15;

// GIF stores sizes and positions in 16 bits.
constexpr LONG GIF_MAX_COORD = 65535;

// Whether every index of the frame names the same colour in the global
// table, so that its own table can be left out.
bool SharesGlobalTable(const CxImage& frame, const CxImage& global)
{
    // Only red, green and blue are compared; a frame with more colours than the global table can
    // never share it.
    if (frame.GetNumColors() > global.GetNumColors()) return false;
    for (DWORD i = 0; i < frame.GetNumColors(); i++) {
        RGBQUAD a = frame.GetPaletteColor(BYTE(i)), b = global.GetPaletteColor(BYTE(i));
        if (a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue) return false;
    }
    return true;
}

// The logical screen: large enough for the frame at its offset.
void GrowScreen(const CxImage& frame, LONG xOffset, LONG yOffset, LONG& width, LONG& height)
{
    // The screen only grows: a frame 100 pixels wide at x offset 20 makes the width at least 120.
    if (xOffset + LONG(frame.GetWidth()) > width) width = xOffset + LONG(frame.GetWidth());
    if (yOffset + LONG(frame.GetHeight()) > height) height = yOffset + LONG(frame.GetHeight());
}

const char* const WRITE_ERROR = "Write Error in GIF file";

}  // namespace

CxImageGIF::CxImageGIF() : CxImage(CXIMAGE_FORMAT_GIF)
{
    // In the shown code writeFailed is only ever set to true, so once a write fails every later
    // Finish on this object fails.
    controlBlock = {};
    curX = curY = 0;
    pixelsLeft = 0;
    bitAccum = 0;
    bitCount = 0;
    codeBits = 0;
    maxCode = nextCode = 0;
    clearPending = 0;
    initBits = 0;
    outFile = nullptr;
    clearCode = endCode = 0;
    packetLength = 0;
    comment[0] = '\0';
    loopCount = 0;
    info.dispmeth = 0;
    writeFailed = false;
}

bool CxImageGIF::Encode(CxFile* fp)
{
    if (EncodeSafeCheck(fp)) return false;
    // Depth above 8 goes to the tiled mosaic; several frames go to the animation path, which gives
    // every frame this image's disposal and a local table only where its colours differ.
    if (head.biBitCount > 8) return EncodeTrueColor(fp);
    if (info.nNumFrames > 1 && ppFrames) return Encode(fp, ppFrames, info.nNumFrames, false, false);

    if (const char* refusal = CheckGeometry()) {
        SetLastError(refusal);
        return false;
    }
    LONG screenWidth = 0, screenHeight = 0;
    GrowScreen(*this, info.xOffset, info.yOffset, screenWidth, screenHeight);
    WriteScreenHeader(fp, screenWidth, screenHeight);
    WriteGraphicControl(fp);
    WriteCommentBlock(fp);
    WriteImageBlock(fp, false);
    PutByte(';', fp);
    return Finish(fp);
}

bool CxImageGIF::Encode(CxFile* fp, CxImage** pImages, int pagecount, bool bLocalColorMap,
                        bool bLocalDispMeth)
{
    // One ghost serves to check and then write each frame, so no pixels are copied.
    CxImageGIF frame;
    const char* refusal = nullptr;
    if (!fp) {
        refusal = "invalid file pointer";
    } else if (!pImages || pagecount < 1 || !pImages[0]) {
        refusal = "multipage GIF, no images!";
    } else {
        // The loop stops at the first refusal, and every frame is checked before any byte goes
        // out, so a refused set writes nothing.
        for (int i = 0; i < pagecount && !refusal; i++) {
            CxImage* image = pImages[i];
            if (!image) {
                refusal = "Bad image pointer";
            } else if (!image->IsValid()) {
                refusal = "Empty image";
            } else if (image->GetNumColors() == 0) {
                refusal = "CxImageGIF::Encode cannot create animated GIFs with a true color "
                          "frame. Use DecreaseBpp before";
            } else {
                frame.Ghost(image);
                refusal = frame.CheckGeometry();
            }
        }
    }
    if (refusal) {
        SetLastError(refusal);
        return false;
    }

    // The screen holds every frame; the first frame's colours are the
    // global table, and a frame whose indices mean other colours brings
    // its own.
    LONG screenWidth = 0, screenHeight = 0;
    for (int i = 0; i < pagecount; i++) {
        frame.Ghost(pImages[i]);
        GrowScreen(frame, frame.info.xOffset, frame.info.yOffset, screenWidth, screenHeight);
    }
    frame.Ghost(pImages[0]);
    frame.WriteScreenHeader(fp, screenWidth, screenHeight);
    // A count of 1 means play once and writes no loop block; otherwise the block holds loopCount -
    // 1, at least 0: 3 writes 2, and 0 or below writes 0.
    if (loopCount != 1) {
        frame.SetLoopCount(loopCount - 1 > 0 ? loopCount - 1 : 0);
        frame.WriteLoopBlock(fp);
    }
    for (int i = 0; i < pagecount; i++) {
        if (i > 0) frame.Ghost(pImages[i]);
        // With bLocalDispMeth false the control block carries this object's disposal, and the
        // frame's own is put back afterwards.
        BYTE ownDisposal = frame.info.dispmeth;
        if (!bLocalDispMeth) frame.info.dispmeth = info.dispmeth;
        frame.WriteGraphicControl(fp);
        frame.info.dispmeth = ownDisposal;
        // The comment is this object's own, written once after the first frame's control block.
        if (i == 0) WriteCommentBlock(fp);
        // The first frame's colours are the global table, so it never carries a local one.
        bool localTable = i > 0 && (bLocalColorMap || !SharesGlobalTable(*pImages[i], *pImages[0]));
        frame.WriteImageBlock(fp, localTable);
    }
    PutByte(';', fp);
    // The ghost wrote the frames and kept its own failure flag; merging it lets Finish see those
    // writes.
    writeFailed = writeFailed || frame.writeFailed;
    return Finish(fp);
}

// Every tile gets its own 256-entry table holding exactly its pixels'
// colours, so the mosaic loses no colour.
bool CxImageGIF::EncodeTrueColor(CxFile* fp)
{
    if (const char* refusal = CheckGeometry()) {
        SetLastError(refusal);
        return false;
    }
    // With no palette the header carries no global table; each tile brings its own.
    WriteScreenHeader(fp, head.biWidth, head.biHeight);
    WriteCommentBlock(fp);

    CxImageGIF tile;
    const DWORD width = GetWidth();
    const DWORD height = GetHeight();
    for (DWORD y = 0; y < height; y += TILE_HEIGHT) {
        for (DWORD x = 0; x < width; x += TILE_WIDTH) {
            DWORD w = width - x < TILE_WIDTH ? width - x : TILE_WIDTH;
            DWORD h = height - y < TILE_HEIGHT ? height - y : TILE_HEIGHT;
            // The tile is rebuilt only when its size changes, as at the right and bottom edges (an
            // image 40 wide has tiles at x 0, 17 and 34, the last 6 wide); otherwise the previous
            // tile's palette is overwritten entry by entry.
            if ((w != tile.GetWidth() || h != tile.GetHeight()) && !tile.Create(w, h, 8, 0)) {
                SetLastError(tile.GetLastError());
                return false;
            }
            // Entry 0 is never a pixel index and, when this image has a transparent colour,
            // becomes the tile's transparent index holding it.
            if (HasTransIndex()) {
                tile.SetTransIndex(0);
                tile.SetPaletteColor(0, GetTransColor());
            }
            for (DWORD j = 0; j < h; j++) {
                for (DWORD k = 0; k < w; k++) {
                    // Each pixel gets its own entry: the last one, j 14 and k 16, gets 1 + 238 +
                    // 16 = 255, so a full tile fits.
                    BYTE index = static_cast<BYTE>(1 + TILE_WIDTH * j + k);
                    // Tiles run from the top of the picture, rows from the bottom: with height 40,
                    // the tile at y 0 with h 15 reads image rows 25 + j, the top 15 rows.
                    RGBQUAD c = GetPixelColor(LONG(x + k), LONG(height - y - h + j), true);
                    tile.SetPaletteColor(index, c);
                    // The pixel's colour has just been stored in the table, so the table holds an
                    // entry of exactly that colour.
                    tile.SetPixelIndex(LONG(k), LONG(j), tile.GetNearestIndex(c));
                }
            }
            tile.SetFrameOffset(LONG(x), LONG(y));
            tile.WriteGraphicControl(fp);
            tile.WriteImageBlock(fp, true);
        }
    }
    PutByte(';', fp);
    writeFailed = writeFailed || tile.writeFailed;
    return Finish(fp);
}

// Sizes and offsets that 16 bits cannot hold are refused, not truncated.
const char* CxImageGIF::CheckGeometry() const
{
    // Size is checked for every depth; offsets only for paletted images, as the mosaic places its
    // tiles itself.
    if (head.biWidth > GIF_MAX_COORD || head.biHeight > GIF_MAX_COORD)
        return "GIF images are at most 65535 pixels wide and high";
    if (head.biBitCount > 8) return nullptr;
    if (info.xOffset < 0 || info.xOffset > GIF_MAX_COORD || info.yOffset < 0
        || info.yOffset > GIF_MAX_COORD)
        return "GIF frame offsets must lie between 0 and 65535";
    // The logical screen must reach the frame's far edges.
    if (info.xOffset + head.biWidth > GIF_MAX_COORD || info.yOffset + head.biHeight > GIF_MAX_COORD)
        return "GIF frames must lie within a screen of 65535 x 65535 pixels";
    return nullptr;
}

// The stream must have taken every byte, and flushed them.
bool CxImageGIF::Finish(CxFile* fp)
{
    // Flush comes before the error check so that buffered bytes that fail to write still count.
    if (!fp->Flush() || fp->Error()) writeFailed = true;
    if (writeFailed) {
        SetLastError(WRITE_ERROR);
        return false;
    }
    return true;
}

void CxImageGIF::WriteScreenHeader(CxFile* fp, LONG screenWidth, LONG screenHeight)
{
    PutBytes("GIF89a", 6, fp);
    WriteLe16(static_cast<WORD>(screenWidth), fp);
    WriteLe16(static_cast<WORD>(screenHeight), fp);
    if (head.biClrUsed != 0) {
        // Bit 7 marks a global table and the low three bits size it as 2 to the power bits + 1,
        // the image's depth: 8 bits gives 0xE7, 4 bits 0xE3, 1 bit 0x80.
        int bits = head.biBitCount - 1;
        PutByte(static_cast<BYTE>(0x80 | ((bits << 5) & 0xFF) | bits), fp);  // flags
    } else {
        PutByte(0x11, fp);  // no global colour table
    }
    PutByte(0, fp);  // background colour index
    PutByte(0, fp);  // pixel aspect ratio
    if (head.biClrUsed != 0) WriteColorTable(fp);
}

void CxImageGIF::WriteLoopBlock(CxFile* fp)
{
    PutByte(0x21, fp);  // extension
    PutByte(0xFF, fp);  // application
    PutByte(0x0B, fp);  // identifier and code length
    PutBytes("NETSCAPE2.0", 11, fp);
    PutByte(0x03, fp);  // sub-block length
    PutByte(0x01, fp);  // loop sub-block id
    WriteLe16(static_cast<WORD>(loopCount), fp);
    PutByte(0x00, fp);
}

void CxImageGIF::WriteGraphicControl(CxFile* fp)
{
    // Bit 0 announces transparency and bits 2 to 4 hold the disposal; without transparency the
    // index byte is still written from nBkgndIndex, and readers ignore it.
    controlBlock.flags = static_cast<BYTE>((HasTransIndex() ? 1 : 0) | ((info.dispmeth & 7) << 2));
    controlBlock.delay = static_cast<WORD>(info.dwFrameDelay);
    controlBlock.transpcolindex = static_cast<BYTE>(info.nBkgndIndex);

    PutByte(0x21, fp);  // extension
    PutByte(0xF9, fp);  // graphic control
    PutByte(0x04, fp);  // block size
    PutByte(controlBlock.flags, fp);
    WriteLe16(controlBlock.delay, fp);
    PutByte(controlBlock.transpcolindex, fp);
    PutByte(0x00, fp);
}

void CxImageGIF::WriteCommentBlock(CxFile* fp)
{
    size_t length = strnlen(comment, sizeof(comment) - 1);
    // An empty comment writes no block; otherwise the whole text goes in one sub-block whose
    // length byte precedes it.
    if (length == 0) return;
    PutByte(0x21, fp);  // extension
    PutByte(0xFE, fp);  // comment
    PutByte(static_cast<BYTE>(length), fp);
    PutBytes(comment, length, fp);
    PutByte(0x00, fp);
}

void CxImageGIF::WriteImageBlock(CxFile* fp, bool bLocalColorMap)
{
    curX = 0;
    // Pixels go out from the top row of the picture, which is the last row of the bottom-up block.
    curY = head.biHeight - 1;
    // Counted in 64 bits: 65535 x 65535 is about 4.29 billion, beyond a 32-bit int.
    pixelsLeft = static_cast<long long>(head.biWidth) * head.biHeight;

    PutByte(0x2C, fp);  // image separator
    WriteLe16(static_cast<WORD>(info.xOffset), fp);
    WriteLe16(static_cast<WORD>(info.yOffset), fp);
    WriteLe16(static_cast<WORD>(head.biWidth), fp);
    WriteLe16(static_cast<WORD>(head.biHeight), fp);
    if (bLocalColorMap) {
        PutByte(static_cast<BYTE>(0x80 | (head.biBitCount - 1)), fp);
        WriteColorTable(fp);
    } else {
        PutByte(0, fp);
    }

    // GIF's minimum code size is at least 2, so 1-bit images use 2; the coders start one bit
    // wider, leaving room for the clear and end codes.
    int minCodeSize = head.biBitCount == 1 ? 2 : head.biBitCount;
    PutByte(static_cast<BYTE>(minCodeSize), fp);
    switch (GetCodecOption(CXIMAGE_FORMAT_GIF)) {
    case 1: EncodePixelsStored(minCodeSize + 1, fp); break;
    case 2: EncodePixelsRuns(minCodeSize + 1, fp); break;
    default: EncodePixelsLzw(minCodeSize + 1, fp); break;
    }
    PutByte(0x00, fp);  // block terminator
}

void CxImageGIF::WriteColorTable(CxFile* fp)
{
    RGBQUAD* palette = GetPalette();
    for (DWORD i = 0; i < head.biClrUsed; i++) {
        BYTE rgb[3] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
        PutBytes(rgb, 3, fp);
    }
}

void CxImageGIF::WriteLe16(WORD value, CxFile* fp)
{
    PutByte(static_cast<BYTE>(value & 0xFF), fp);
    PutByte(static_cast<BYTE>(value >> 8), fp);
}

void CxImageGIF::PutByte(BYTE c, CxFile* fp)
{
    // A failed write is only recorded; writing carries on and Finish reports it.
    if (!fp->PutC(c)) writeFailed = true;
}

void CxImageGIF::PutBytes(const void* data, size_t length, CxFile* fp)
{
    if (length && fp->Write(data, 1, length) != length) writeFailed = true;
}

int CxImageGIF::NextPixel()
{
    if (pixelsLeft == 0) return -1;
    --pixelsLeft;
    // Pixels are read left to right, then one row down the picture, which is one row lower in the
    // block; -1 above marks the end.
    int index = GetPixelIndex(curX, curY) & 0xFF;
    if (++curX == head.biWidth) {
        curX = 0;
        curY--;
    }
    return index;
}
