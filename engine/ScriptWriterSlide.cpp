// One slide: its head, the page picture and the text boxes.
#include "engine/ScriptWriter.h"

#include "image/CxImage.h"

#include <algorithm>

namespace {

// The page picture as an image object. Only 24-bit blue-green-red bitmaps
// are read; rows may run top-down or bottom-up.
bool BuildPageImage(CxImage& image, const PageBitmap& bitmap)
{
    if (!bitmap.blueGreenRed || !bitmap.data)
        return false;
    const int width = bitmap.width;
    const int height = bitmap.height;
    const int rowSize = bitmap.rowSize;
    if (width <= 0 || height <= 0 || rowSize == 0)
        return false;
    const unsigned char* first = bitmap.data;
    // A negative row size marks a bottom-up bitmap whose data points at the top row, with each
    // later row lower in memory.
    bool topDown = rowSize > 0;
    if (!topDown)
        first += static_cast<long>(rowSize) * (height - 1);
    DWORD bytesPerLine = static_cast<DWORD>(topDown ? rowSize : -rowSize);
    return image.CreateFromArray(first, DWORD(width), DWORD(height), 24, bytesPerLine, topDown);
}

void WritePageText(ScriptWriter* writer, const PageText& text, TextMode textMode, float scale)
{
    switch (textMode) {
    case TextMode::Blocks:
    case TextMode::BlocksToo:
        // Both block modes write one box per block, the same way.
        text.WriteTextBoxes(writer, scale, scale, TextMode::Blocks, 0);
        break;
    case TextMode::Lines:
        text.WriteTextBoxes(writer, scale, scale, TextMode::Lines, 0);
        break;
    case TextMode::WordsInBlocks:
    case TextMode::WordsInFragments:
        // The word modes go to the fragment writer, which tells the two apart itself.
        text.WriteTextFragBoxes(writer, scale, scale, textMode);
        break;
    default:
        break;
    }
}

} // namespace

PagePlacement PlaceOnSlide(int slideWidth, int slideHeight, int width, int height)
{
    // A page of the slide's size, or any non-positive size, is kept at scale 1 in the corner.
    if ((width == slideWidth && height == slideHeight) || width <= 0 || height <= 0 || slideWidth <= 0 ||
        slideHeight <= 0)
        return {1.0f, 0, 0, width, height};
    // The side that meets the slide's edge first takes the slide's length;
    // the other is truncated, as every slide coordinate is.
    const double byWidth = double(slideWidth) / width, byHeight = double(slideHeight) / height;
    PagePlacement at;
    // Worked example: slide 960x540 and page 1000x1000 give byWidth 0.96 and byHeight 0.54, so the
    // else branch is taken: scale 0.54, height 540, width 540, left 210, top 0.
    if (byWidth <= byHeight) {
        at.scale = float(byWidth);
        at.width = slideWidth;
        // The clamp keeps the truncated side at least 1 and no longer than the slide.
        at.height = std::clamp(int(double(height) * slideWidth / width), 1, slideHeight);
    } else {
        at.scale = float(byHeight);
        at.height = slideHeight;
        at.width = std::clamp(int(double(width) * slideHeight / height), 1, slideWidth);
    }
    // Integer halving centres the page; an odd leftover pixel falls on the right or bottom.
    at.left = (slideWidth - at.width) / 2;
    at.top = (slideHeight - at.height) / 2;
    return at;
}

void BeginSlide(ScriptWriter* writer, int width, int height, int percentage)
{
    if (!writer)
        return;
    if (writer->progressMode == kProgressComponent)
        AppendScriptFormat(writer, "nRet = ProgressCOM.ShowProgress(%d, %d, \"Creating PPT file %d%%\")\n", 0,
                           percentage, percentage);
    else if (writer->progressMode == kProgressExplorerWindow)
        AppendScriptFormat(writer, "Call Inttoprogress(%d)\n", percentage);
    // Page setup is written only when the incremented index is 0, so that slide's size becomes the
    // slide size every later page is fitted into.
    if (++writer->slideIndex == 0) {
        writer->slideWidth = width;
        writer->slideHeight = height;
        AppendScriptText("ppPres.PageSetup.SlideSize = ppSlideSizeCustom\n", writer);
        AppendScriptFormat(writer, "ppPres.PageSetup.SlideWidth = %d\n", width);
        AppendScriptFormat(writer, "ppPres.PageSetup.SlideHeight = %d\n", height);
    }
    AppendScriptText("\nSet ppSlide = ppPres.Slides.Add(ppPres.Slides.Count+1,ppLayoutBlank)\n", writer);
}

SlideResult WriteSlide(ScriptWriter* writer, const PageBitmap* bitmap, const PageText* text, TextMode textMode,
                       int picture, int percentage)
{
    // With no writer or no bitmap, nothing is written and no slide is begun.
    if (!writer || !bitmap)
        return {SlideOutcome::Skipped, {}};
    const int width = bitmap->width;
    const int height = bitmap->height;
    CxImage image;
    // With picture 0 the image stays invalid, and no picture shape is added further down.
    if (picture && !BuildPageImage(image, *bitmap)) {
        // Only a layout it cannot read leaves the page out; a bitmap of the
        // layout that gives no image is memory run out.
        return {bitmap->blueGreenRed ? SlideOutcome::NoMemory : SlideOutcome::Skipped, {}};
    }
    if (text) {
        // The styles are gathered for registration steps that do nothing yet.
        std::vector<int> colors;
        std::vector<std::string> fontNames;
        text->CollectTextStyles(colors, fontNames);
    }
    // This must come before PlaceOnSlide, which reads the slide size that the first call sets.
    BeginSlide(writer, width, height, percentage);
    const PagePlacement at = PlaceOnSlide(writer->slideWidth, writer->slideHeight, width, height);
    // An all-white page gets no picture shape; its text boxes are still written.
    if (image.IsValid() && !IsImageAllWhite(&image)) {
        PictureResult placed = AddPictureShape(writer, &image, at.left, at.top, at.left + at.width, at.top + at.height);
        // The slide is already begun; on failure its text is left unwritten and the picture's own
        // result is handed back.
        if (placed.outcome != PictureOutcome::Placed)
            return {SlideOutcome::PictureFailed, std::move(placed)};
    }
    if (text) {
        // WriteBoxShape offsets each box by this placement; it is reset afterwards so boxes
        // written outside a slide are not shifted.
        writer->page = at;
        WritePageText(writer, *text, textMode, at.scale);
        writer->page = PagePlacement();
    }
    return {SlideOutcome::Written, {}};
}

bool IsImageAllWhite(const CxImage* image)
{
    // A null or invalid image counts as not white.
    if (!image || !image->IsValid())
        return false;
    const LONG width = LONG(image->GetWidth());
    const LONG height = LONG(image->GetHeight());
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            // The scan stops at the first pixel with any channel below 255, so only a fully white
            // image reads every pixel.
            RGBQUAD c = image->GetPixelColor(x, y, false);
            if (c.rgbRed < 255 || c.rgbGreen < 255 || c.rgbBlue < 255)
                return false;
        }
    }
    return true;
}
