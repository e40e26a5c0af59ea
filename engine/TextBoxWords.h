// What the text-box writers read from each word of the text page.
#pragma once

#include <string>

struct ScriptWriter;
class TextLine;
class TextWord;

// A coordinate or size as a whole number, truncated toward zero and held
// within int range whatever the document gives.
int TruncToInt(double value);

// 0x00BBGGRR from components in 0..1, each times 255 and truncated.
int ColorValue(double red, double green, double blue);

// The PDF font name of the word's first character, or "Arial".
std::string WordFontName(const TextWord* word);

struct WordStyle {
    int size;
    int color;
    std::string fontName;
};

WordStyle StyleOf(const ScriptWriter* writer, const TextWord* word, float sy);

// The narrowest gap the core marks as a blank on the line; 0 when it marks
// none.
double NarrowestBlank(const TextLine* line);

// Whether a blank follows the word on its line (whose NarrowestBlank is
// given): the core marks one, or the next word starts further on than a
// blank of the word's font is wide, and than half the line's narrowest.
bool BlankAfter(const TextWord* word, double narrowestBlank);

// The word's characters escaped, and one blank when a blank follows it.
void AppendWordText(std::string& text, const TextWord* word, double narrowestBlank);
// Characters first to end of the word, and the blank after the last one.
void AppendWordText(std::string& text, const TextWord* word, int first, int end, double narrowestBlank);

// Left, top, width (50 wider than the box, more on a page scaled up) and
// height of a text box, from the corner of the writer's page, cut to the
// part that lies within the shape edges on both sides.
void WriteBoxShape(ScriptWriter* writer, double xMin, double yMin, double xMax, double yMax, float sx, float sy);
