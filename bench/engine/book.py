#!/usr/bin/python3
"""Peak memory and time of converting books whose cover is larger than their
body pages, and of running their generated programs alone.

    bench/engine/book.py [build folder] [page counts...]

For each page count (default 352) a PDF is made here with cairo: a cover a
tenth larger each way than the body, then body pages of 40 lines of text in
three styles over a coloured box, so every body slide is a page scaled to
fit the cover's slide."""
import cairo

from cairo_pages import HEIGHT, WIDTH, draw_styled_lines
from long_documents import convert_each

COVER = 1.1


def make_book(path, pages):
    surface = cairo.PDFSurface(path, WIDTH * COVER, HEIGHT * COVER)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(0.2, 0.3, 0.6)
    ctx.paint()
    draw_styled_lines(ctx, 0, lines=3, top=200, step=60, size=40, words=3)
    ctx.show_page()
    surface.set_size(WIDTH, HEIGHT)
    for n in range(2, pages + 1):
        ctx.set_source_rgb(0.9, 0.9, 1.0 - (n % 5) * 0.05)
        ctx.rectangle(36, 36, WIDTH - 72, HEIGHT - 72)
        ctx.fill()
        draw_styled_lines(ctx, n, lines=40, top=60, step=17, size=11, words=12)
        ctx.show_page()
    surface.finish()


def main():
    convert_each([352], "a book of %d pages", make_book,
                 lambda text: "pictures %d, boxes %d" % (text.count("AddPicture "), text.count("AddTextbox(")))


if __name__ == "__main__":
    main()
