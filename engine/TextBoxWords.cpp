#include "engine/TextBoxWords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <TextOutputDev.h>

#include "engine/RenderResolution.h"
#include "engine/ScriptWriter.h"
#include "engine/TextRun.h"

int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

int ColorValue(double red, double green, double blue)
{
    return (TruncToInt(blue * 255) & 255) << 16 | (TruncToInt(green * 255) & 255) << 8 |
           (TruncToInt(red * 255) & 255);
}

std::string WordFontName(const TextWord* word)
{
    const TextFontInfo* info = word->getLength() > 0 ? word->getFontInfo(0) : nullptr;
    const GooString* name = info ? info->getFontName() : nullptr;
    return name ? name->toStr() : std::string("Arial");
}

WordStyle StyleOf(const ScriptWriter* writer, const TextWord* word, float sy)
{
    double red, green, blue;
    word->getColor(&red, &green, &blue);
    return { TruncToInt(sy * word->getFontSize()), writer->LookupColor(ColorValue(red, green, blue)),
             writer->LookupFont(WordFontName(word)) };
}

namespace {

// A blank's width in text faces, as a share of the font size: narrower than
// the narrowest common blank (a quarter of the size or a little less),
// wider than the kerning and letter spacing that set letters together.
constexpr double kBlankShare = 0.2;

// Letters spaced out are set apart by less than half the line's blanks,
// which take the spacing on top of their own width.
constexpr double kSpacingShareOfBlank = 0.5;

// The widest spacing the core allows between the letters of a word.
// Full-width letters (Han, kana, Hangul) are spaced out that far in
// headings and justified lines: between two of them, only a wider gap sets
// them apart.
constexpr double kMostLetterSpacingShare = 0.4;

bool IsFullWidth(Unicode code)
{
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// The least gap that sets the word and the next apart, in pixels.
double BlankWidth(const TextWord* word, const TextWord* next)
{
    const bool fullWidth = word->getLength() > 0 && next->getLength() > 0 &&
                           IsFullWidth(*word->getChar(word->getLength() - 1)) && IsFullWidth(*next->getChar(0));
    return (fullWidth ? kMostLetterSpacingShare : kBlankShare) * word->getFontSize();
}

// How far the next word starts after the word ends, along the line.
double GapToNext(const TextWord* word, const TextWord* next)
{
    double x0, y0, x1, y1, nx0, ny0, nx1, ny1;
    word->getBBox(&x0, &y0, &x1, &y1);
    next->getBBox(&nx0, &ny0, &nx1, &ny1);
    switch (word->getRotation()) {
    case 1:
        return ny0 - y1;
    case 2:
        return x0 - nx1;
    case 3:
        return y0 - ny1;
    default:
        return nx0 - x1;
    }
}

} // namespace

double NarrowestBlank(const TextLine* line)
{
    double narrowest = 0;
    for (const TextWord* word = line->getWords(); word; word = word->getNext()) {
        const TextWord* next = word->nextWord();
        const double gap = next && word->getSpaceAfter() ? GapToNext(word, next) : 0;
        if (gap > 0 && (narrowest == 0 || gap < narrowest))
            narrowest = gap;
    }
    return narrowest;
}

bool BlankAfter(const TextWord* word, double narrowestBlank)
{
    if (word->getSpaceAfter())
        return true;
    const TextWord* next = word->nextWord();
    if (!next)
        return false;
    const double gap = GapToNext(word, next);
    if (gap <= BlankWidth(word, next))
        return false;
    // Well short of the line's blanks, and no wider than letters of a word
    // may be apart, the gap is the spacing of letters spaced out, where the
    // face changes within a word.
    const bool letterSpacing = gap < narrowestBlank * kSpacingShareOfBlank &&
                               gap <= kMostLetterSpacingShare * word->getFontSize();
    return !letterSpacing;
}

void AppendWordText(std::string& text, const TextWord* word, double narrowestBlank)
{
    AppendWordText(text, word, 0, word->getLength(), narrowestBlank);
}

void AppendWordText(std::string& text, const TextWord* word, int first, int end, double narrowestBlank)
{
    for (int i = first; i < end; ++i)
        text += EscapeChar(*word->getChar(i));
    if (end == word->getLength() && BlankAfter(word, narrowestBlank))
        text += ' ';
}

namespace {

constexpr double kBoxExtraWidth = 50.0;

// One side of a box held within the shape edges: it starts at -edge or
// more and ends at edge or less. The application refuses any other box,
// and the statements after the refused call would then find no box.
struct Extent {
    int start, length;
};

Extent Fitted(int64_t start, int length)
{
    const int64_t end = std::min<int64_t>(start + std::max(length, 0), kMaxShapeEdge);
    const int fittedStart = int(std::clamp<int64_t>(start, -kMaxShapeEdge, kMaxShapeEdge));
    return { fittedStart, int(std::max<int64_t>(end - fittedStart, 0)) };
}

} // namespace

void WriteBoxShape(ScriptWriter* writer, double xMin, double yMin, double xMax, double yMax, float sx, float sy)
{
    const PagePlacement page = writer ? writer->page : PagePlacement();
    // The 50 extra are room for the application's margins and a face wider
    // than the page's: they grow with a page scaled up, but never shrink,
    // or a page scaled down would have its words broken across lines.
    const double width = (xMax - xMin) * sx + kBoxExtraWidth * std::max(sx, 1.0f);
    const Extent x = Fitted(int64_t(page.left) + TruncToInt(sx * xMin), TruncToInt(width));
    const Extent y = Fitted(int64_t(page.top) + TruncToInt(sy * yMin), TruncToInt((yMax - yMin) * sy));
    AddTextboxShape(writer, x.start, y.start, x.length, y.length);
}
