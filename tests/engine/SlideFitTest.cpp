// Documents whose pages differ in size or turn: the slide keeps the first
// page's size, and every other page is scaled to fit inside it and centred,
// picture and text alike. POI reads the shapes' places; LibreOffice renders
// every slide, and each corner word of the page must show in its own corner
// of the slide.
#include "engine/Corvane.h"
#include "tests/presentation/ExternalReaders.h"
#include "tests/support/PdfMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FitPage {
    double width, height; // the MediaBox, points
    int rotate;           // the page's /Rotate
    bool Turned() const { return rotate % 180 != 0; }
    double ShownWidth() const { return Turned() ? height : width; }
    double ShownHeight() const { return Turned() ? width : height; }
};

struct FitDocument {
    const char* name;
    std::vector<FitPage> pages;
};

const FitDocument documents[] = {
    {"landscape", {{612, 792, 0}, {792, 612, 0}}},
    {"square", {{612, 792, 0}, {300, 300, 0}}},
    {"cover", {{680, 880, 0}, {576, 792, 0}, {576, 792, 0}}},
    {"rotated", {{612, 792, 0}, {612, 792, 90}, {612, 792, 180}, {612, 792, 270}}},
    {"rotated-first", {{612, 792, 90}, {612, 792, 0}}},
    // A page past the largest slide renders the document at the resolution
    // at which it fits, first or later.
    {"poster-later", {{612, 792, 0}, {2384, 3370, 0}}},
    {"poster-first", {{2384, 3370, 0}, {612, 792, 0}}},
};

struct Corner {
    const char* word;
    bool right, bottom;
};

const Corner corners[] = {
    {"Northwest", false, false}, {"Northeast", true, false}, {"Southwest", false, true}, {"Southeast", true, true}};

// A grey page with a frame and a word in each corner as the page is shown,
// upright however the page is turned: each word's origin, given from the
// shown page's top left, is taken back to the page's own space.
std::string PageProgram(const FitPage& page)
{
    const double w = page.width, h = page.height, size = 18, margin = 24, wordRoom = 110;
    std::ostringstream ps;
    ps << "<< /PageSize [" << w << " " << h << "] >> setpagedevice\n"
       << "0.85 setgray 0 0 " << w << " " << h << " rectfill 0 setgray 4 setlinewidth 2 2 " << w - 4 << " "
       << h - 4 << " rectstroke\n/Helvetica findfont " << size << " scalefont setfont\n";
    for (const Corner& corner : corners) {
        const double u = corner.right ? page.ShownWidth() - margin - wordRoom : margin;
        const double v = corner.bottom ? page.ShownHeight() - margin : margin + size;
        double x = u, y = h - v;
        if (page.rotate == 90)
            x = v, y = u;
        else if (page.rotate == 180)
            x = w - u, y = v;
        else if (page.rotate == 270)
            x = w - v, y = h - u;
        ps << "gsave " << x << " " << y << " translate " << page.rotate << " rotate 0 0 moveto (" << corner.word
           << ") show grestore\n";
    }
    if (page.rotate)
        ps << "[ {ThisPage} << /Rotate " << page.rotate << " >> /PUT pdfmark\n";
    return ps.str() + "showpage\n";
}

// The four numbers after each line of the slide that starts with prefix.
std::vector<std::vector<double>> Anchors(const std::string& slide, const std::string& prefix)
{
    std::vector<std::vector<double>> anchors;
    std::istringstream in(slide);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            anchors.push_back(NumbersAfter(line, prefix, 4));
    return anchors;
}

// The slide size the document's pages give: the first page's size in
// pixels at 150 dpi, or at the resolution that fits the largest page's
// long side into 4032.
std::vector<double> ExpectedSlideSize(const FitDocument& document)
{
    double largest = 0;
    for (const FitPage& page : document.pages)
        largest = std::max({largest, page.width, page.height});
    const double scale = std::min(150 / 72.0, 4032 / largest);
    const FitPage& first = document.pages.front();
    return {std::floor(first.ShownWidth() * scale + 0.5), std::floor(first.ShownHeight() * scale + 0.5)};
}

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

struct Rendered {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// pdftotext's words of one page of the rendering, with their boxes.
Rendered RenderedPage(const std::string& pdf, int n)
{
    CommandResult r = RunCommand("pdftotext -bbox -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
                                 ShellQuote(pdf) + " -");
    Rendered page;
    std::smatch m;
    if (std::regex_search(r.output, m, std::regex(R"re(<page width="([\d.]+)" height="([\d.]+)")re")))
        page.width = std::stod(m[1]), page.height = std::stod(m[2]);
    const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it)
        page.words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                              std::stod((*it)[4])});
    return page;
}

void ExpectShapesOnTheSlide(const std::string& slide, const std::vector<double>& size)
{
    std::vector<std::vector<double>> pictures = Anchors(slide, " picture ");
    ASSERT_EQ(pictures.size(), 1u) << slide;
    const std::vector<double>& p = pictures[0];
    ASSERT_EQ(p.size(), 4u) << slide;
    EXPECT_GE(p[0], 0) << slide;
    EXPECT_GE(p[1], 0) << slide;
    EXPECT_LE(p[0] + p[2], size[0]) << slide;
    EXPECT_LE(p[1] + p[3], size[1]) << slide;
    EXPECT_TRUE(p[2] == size[0] || p[3] == size[1]) << "fills the slide in neither direction\n" << slide;
    // Centred: the margins on either side differ by a pixel at most.
    EXPECT_LE(std::fabs(size[0] - p[0] - p[2] - p[0]), 1) << slide;
    EXPECT_LE(std::fabs(size[1] - p[1] - p[3] - p[1]), 1) << slide;
    std::vector<std::vector<double>> boxes = Anchors(slide, " textbox ");
    EXPECT_EQ(boxes.size(), 4u) << slide;
    for (const std::vector<double>& box : boxes) {
        ASSERT_EQ(box.size(), 4u) << slide;
        EXPECT_TRUE(box[0] >= 0 && box[0] < size[0] && box[1] >= 0 && box[1] < size[1]) << slide;
    }
}

// Each corner word once, wholly on the rendered slide and in its corner's
// quarter.
void ExpectCornersShown(const Rendered& page)
{
    ASSERT_GT(page.width, 0);
    for (const Corner& corner : corners) {
        SCOPED_TRACE(corner.word);
        auto found = std::find_if(page.words.begin(), page.words.end(),
                                  [&](const Word& w) { return w.text == corner.word; });
        ASSERT_NE(found, page.words.end()) << "not shown";
        const Word& w = *found;
        EXPECT_TRUE(w.xMin >= 0 && w.yMin >= 0 && w.xMax <= page.width && w.yMax <= page.height)
            << w.xMin << " " << w.yMin << " " << w.xMax << " " << w.yMax << " on " << page.width << " x "
            << page.height;
        EXPECT_EQ(w.xMin >= page.width / 2, corner.right) << w.xMin << " of " << page.width;
        EXPECT_EQ(w.xMax > page.width / 2, corner.right) << w.xMax << " of " << page.width;
        EXPECT_EQ(w.yMin >= page.height / 2, corner.bottom) << w.yMin << " of " << page.height;
        EXPECT_EQ(w.yMax > page.height / 2, corner.bottom) << w.yMax << " of " << page.height;
    }
}

TEST(SlideFit, EveryPageFitsItsSlideAndShowsItsFourCorners)
{
    ScratchFolder folder;
    const std::string work = FreshFolder("slide-fit");
    std::vector<std::string> decks;
    CorvaneSetup("");
    for (const FitDocument& document : documents) {
        SCOPED_TRACE(document.name);
        std::string program = "%!PS\n";
        for (const FitPage& page : document.pages)
            program += PageProgram(page);
        const std::string pdf = MakePdf(folder, document.name, program, "-dAutoRotatePages=/None");
        decks.push_back(work + "/" + document.name + ".ppt");
        ASSERT_EQ(Corvane(pdf.c_str(), decks.back().c_str(), ""), kCorvaneOk);
        CommandResult poi = DescribeWithPoi(decks.back());
        ASSERT_EQ(poi.status, 0) << poi.output;
        const std::vector<double> size = NumbersAfter(poi.output, "size ", 2);
        EXPECT_EQ(size, ExpectedSlideSize(document)) << poi.output;
        EXPECT_LE(std::max(size[0], size[1]), 4032);
        for (std::size_t n = 1; n <= document.pages.size(); ++n) {
            SCOPED_TRACE("slide " + std::to_string(n));
            ExpectShapesOnTheSlide(PoiSlide(poi.output, int(n)), size);
        }
    }
    CommandResult lo = ConvertToPdf(decks, work);
    ASSERT_EQ(lo.status, 0) << lo.output;
    for (const FitDocument& document : documents) {
        for (std::size_t n = 1; n <= document.pages.size(); ++n) {
            SCOPED_TRACE(std::string(document.name) + " slide " + std::to_string(n));
            ExpectCornersShown(RenderedPage(work + "/" + document.name + ".pdf", int(n)));
        }
    }
}

} // namespace
