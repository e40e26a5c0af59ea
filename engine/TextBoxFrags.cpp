// Text boxes with one run per word, each line closed by a line-break run:
// one box per block, or one box per line fragment, the
// fragments in top-to-bottom, left-to-right order.
#include "engine/TextBoxes.h"

#include <algorithm>
#include <vector>

#include <TextOutputDev.h>

#include "engine/ReadingOrder.h"
#include "engine/TextBoxLayout.h"
#include "engine/TextBoxWords.h"

namespace {

// A whole line with the box its characters span.
struct LineFragment {
    // Points into the text device's pages, so a fragment is valid only while that device lives.
    const TextLine* line;
    double xMin, yMin, xMax, yMax;
};

LineFragment MakeFragment(const TextLine* line)
{
    TextLineBox box = LineBoundingBox(line);
    const int len = LineLength(line);
    const double first = LineCharEdge(line, 0);
    const double last = LineCharEdge(line, len);
    // The box along the line runs from the first character's edge to the last; for rotations 2 and
    // 3 the text runs backward, so the last edge is the smaller coordinate.
    switch (LineRotation(line)) {
    case 1:
        return { line, box.xMin, first, box.xMax, last };
    case 2:
        return { line, last, box.yMin, first, box.yMax };
    case 3:
        return { line, box.xMin, last, box.xMax, first };
    default:
        return { line, first, box.yMin, last, box.yMax };
    }
}

void AddWordRuns(ScriptWriter* writer, const TextLine* line, std::string indent, float sy)
{
    // Computed once per line, since the blank decision for every word on the line depends on it.
    const double narrowestBlank = NarrowestBlank(line);
    for (const TextWord* word = line->getWords(); word; word = word->getNext()) {
        WordStyle style = StyleOf(writer, word, sy);
        // Only the first word receives the indent; clearing the moved-from string ensures that
        // later words start empty.
        std::string text = std::move(indent);
        indent.clear();
        AppendWordText(text, word, narrowestBlank);
        // Each word becomes a run of its own, with its own style.
        AddTextRun(writer, text.c_str(), style.size, style.color, style.fontName.c_str(), 0, 0, 0, 0);
    }
    // Every line, the last included, is closed by a line-break run.
    AddLineBreakRun(writer);
}

void WriteBlockOfWordRuns(ScriptWriter* writer, const TextBlock* block, float sx, float sy)
{
    double xMin, yMin, xMax, yMax;
    block->getBBox(&xMin, &yMin, &xMax, &yMax);
    WriteBoxShape(writer, xMin, yMin, xMax, yMax, sx, sy);
    for (const TextLine* line = block->getLines(); line; line = line->getNext()) {
        // The indent is counted in columns from the block's start, and a line left of it gets
        // none.
        int indent = std::max(0, LineFirstColumn(line) - BlockStartColumn(block));
        AddWordRuns(writer, line, std::string(std::size_t(indent), ' '), sy);
    }
    FlushTextRuns(writer);
}

std::vector<LineFragment> PageFragments(TextOutputDev* textDevice)
{
    std::vector<LineFragment> fragments;
    fragments.reserve(256);
    for (const TextFlow* flow = textDevice->getFlows(); flow; flow = flow->getNext())
        for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext())
            for (const TextLine* line = block->getLines(); line; line = line->getNext())
                fragments.push_back(MakeFragment(line));
    // Reading order is decided from each fragment's top-left corner alone; the returned indices
    // pick fragments in that order.
    std::vector<BoxCorner> corners;
    corners.reserve(fragments.size());
    for (const LineFragment& fragment : fragments)
        corners.push_back({fragment.xMin, fragment.yMin});
    std::vector<LineFragment> ordered;
    ordered.reserve(fragments.size());
    for (std::size_t i : ReadingOrder(corners))
        ordered.push_back(fragments[i]);
    return ordered;
}

} // namespace

int WriteTextFragBoxes(ScriptWriter* writer, TextOutputDev* textDevice, float sx, float sy, TextMode textMode)
{
    if (!writer)
        return 0;
    // A missing text device writes nothing yet reports success; only a missing writer gives 0.
    if (!textDevice)
        return 1;
    if (textMode == TextMode::WordsInBlocks) {
        for (const TextFlow* flow = textDevice->getFlows(); flow; flow = flow->getNext())
            for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext())
                WriteBlockOfWordRuns(writer, block, sx, sy);
    } else if (textMode == TextMode::WordsInFragments) {
        for (const LineFragment& fragment : PageFragments(textDevice)) {
            WriteBoxShape(writer, fragment.xMin, fragment.yMin, fragment.xMax, fragment.yMax, sx, sy);
            // Fragments carry no indent, since each box already starts at its own line.
            AddWordRuns(writer, fragment.line, std::string(), sy);
            FlushTextRuns(writer);
        }
    }
    // Any other mode writes nothing and still reports success.
    return 1;
}
