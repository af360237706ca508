#!/usr/bin/env python3
"""Draws the window kit's toolbar images and program icons and writes them, as XPM text, into
platform/tool_images.cpp.  Run it again after changing a picture:

    python3 platform/images/make_tool_images.py

The pictures are drawn here with a few pixel primitives, so the images are our own and the build
needs no image files at run time."""

import os

PALETTE = {
    ".": "None",
    "k": "#000000",
    "d": "#606060",
    "l": "#c0c0c0",
    "w": "#ffffff",
    "r": "#d00000",
    "g": "#008000",
    "b": "#0040c0",
    "c": "#40a0e0",
    "y": "#f0c000",
    "n": "#a06020",
}

# A 3 x 5 pixel font for the letters the pictures use.
GLYPHS = {
    "h": ["x..", "x..", "xxx", "x.x", "x.x"],
    "k": ["x..", "x.x", "xx.", "xx.", "x.x"],
    "l": ["xx.", ".x.", ".x.", ".x.", "xxx"],
    "P": ["xx.", "x.x", "xx.", "x..", "x.."],
    "R": ["xx.", "x.x", "xx.", "x.x", "x.x"],
    "F": ["xxx", "x..", "xx.", "x..", "x.."],
    "C": [".xx", "x..", "x..", "x..", ".xx"],
    "D": ["xx.", "x.x", "x.x", "x.x", "xx."],
    "V": ["x.x", "x.x", "x.x", "x.x", ".x."],
    "A": [".x.", "x.x", "xxx", "x.x", "x.x"],
    "B": ["xx.", "x.x", "xx.", "x.x", "xx."],
    "?": ["xx.", "..x", ".x.", "...", ".x."],
}


class Canvas:
    def __init__(self, size=16):
        self.size = size
        self.cells = [["."] * size for _ in range(size)]

    def px(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.cells[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.px(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, c)

    def polygon(self, points, c):
        """Fills a polygon (pixel centres inside it), then draws its outline."""
        ys = [p[1] for p in points]
        for y in range(min(ys), max(ys) + 1):
            cross = []
            for i in range(len(points)):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
                if (ya <= y < yb) or (yb <= y < ya):
                    cross.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            cross.sort()
            for a, b in zip(cross[0::2], cross[1::2]):
                for x in range(int(round(a)), int(round(b)) + 1):
                    self.px(x, y, c)
        for i in range(len(points)):
            self.line(*points[i], *points[(i + 1) % len(points)], c)

    def circle(self, cx, cy, r, c, filled=False):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if (filled and d <= r + 0.3) or (not filled and abs(d - r) < 0.6):
                    self.px(x, y, c)

    def text(self, x, y, word, c):
        for ch in word:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "x":
                        self.px(x + col, y + row, c)
            x += 4

    def xpm(self, name):
        used = sorted({c for row in self.cells for c in row})
        lines = ['"%d %d %d 1",' % (self.size, self.size, len(used))]
        lines += ['"%s c %s",' % (c, PALETTE[c]) for c in used]
        lines += ['"%s",' % "".join(row) for row in self.cells]
        lines[-1] = lines[-1].rstrip(",")
        return "const char* const %s[] = {\n    %s};\n" % (name, "\n    ".join(lines))


# ---- Arrows

def arrow_left(cv, x, y, c, length=8, half=5):
    """A filled triangle with its tip at (x, y) pointing left."""
    cv.polygon([(x, y), (x + length, y - half), (x + length, y + half)], c)


def arrow_right(cv, x, y, c, length=8, half=5):
    cv.polygon([(x, y), (x - length, y - half), (x - length, y + half)], c)


def arrow_up(cv, x, y, c, length=8, half=5):
    cv.polygon([(x, y), (x - half, y + length), (x + half, y + length)], c)


def arrow_down(cv, x, y, c, length=8, half=5):
    cv.polygon([(x, y), (x - half, y - length), (x + half, y - length)], c)


def transposed(cv):
    out = Canvas(cv.size)
    for y in range(cv.size):
        for x in range(cv.size):
            out.cells[x][y] = cv.cells[y][x]
    return out


# ---- The program's toolbar buttons

def left_arrow():
    cv = Canvas()
    arrow_left(cv, 3, 8, "b")
    return cv


def right_arrow():
    cv = Canvas()
    arrow_right(cv, 12, 8, "b")
    return cv


def left_stop():
    cv = Canvas()
    cv.fill(2, 3, 3, 13, "k")
    arrow_left(cv, 5, 8, "b")
    return cv


def right_stop():
    cv = Canvas()
    cv.fill(12, 3, 13, 13, "k")
    arrow_right(cv, 10, 8, "b")
    return cv


def up_arrow():
    cv = Canvas()
    arrow_up(cv, 8, 3, "b")
    return cv


def down_arrow():
    cv = Canvas()
    arrow_down(cv, 8, 12, "b")
    return cv


def right_left():  # shrink in X: arrows pointing in at a middle bar
    cv = Canvas()
    cv.fill(7, 2, 8, 13, "k")
    arrow_right(cv, 5, 8, "b", 5, 4)
    arrow_left(cv, 10, 8, "b", 5, 4)
    return cv


def left_right():  # expand in X: arrows pointing out from a middle bar
    cv = Canvas()
    cv.fill(7, 2, 8, 13, "k")
    arrow_left(cv, 0, 8, "b", 5, 4)
    arrow_right(cv, 15, 8, "b", 5, 4)
    return cv


def xmin_xmax():  # all X: a double arrow between two bars
    cv = Canvas()
    cv.fill(0, 3, 1, 12, "k")
    cv.fill(14, 3, 15, 12, "k")
    cv.line(4, 8, 11, 8, "b")
    arrow_left(cv, 3, 8, "b", 4, 3)
    arrow_right(cv, 12, 8, "b", 4, 3)
    return cv


def frame_increase():
    cv = Canvas()
    cv.rect(5, 3, 10, 12, "k")
    arrow_left(cv, 0, 8, "r", 3, 3)
    arrow_right(cv, 15, 8, "r", 3, 3)
    return cv


def frame_decrease():
    cv = Canvas()
    cv.rect(5, 3, 10, 12, "k")
    arrow_right(cv, 3, 8, "r", 3, 3)
    arrow_left(cv, 12, 8, "r", 3, 3)
    return cv


def profile_fit():
    cv = Canvas()
    cv.line(1, 14, 14, 14, "k")
    cv.line(1, 1, 1, 14, "k")
    heights = [13, 13, 13, 12, 10, 6, 3, 2, 3, 6, 10, 12, 13, 13]
    for x in range(2, 15):
        cv.line(x - 1, heights[x - 2], x, heights[x - 1 if x - 1 < len(heights) else -1], "r")
    for x, y in [(4, 12), (6, 7), (8, 2), (10, 6), (12, 12)]:
        cv.px(x, y - 1, "b")
    return cv


def page(cv, x0, y0, x1, y1, fill="w"):
    cv.fill(x0, y0, x1, y1, fill)
    cv.rect(x0, y0, x1, y1, "k")
    cv.line(x1 - 3, y0, x1, y0 + 3, "k")
    cv.fill(x1 - 2, y0, x1, y0 + 1, ".")
    cv.px(x1, y0 + 2, ".")


def edit_pcr():
    cv = Canvas()
    page(cv, 1, 1, 13, 14)
    cv.text(2, 5, "PCR", "b")
    cv.line(3, 12, 11, 12, "d")
    return cv


def veltrane():
    cv = Canvas()
    cv.text(0, 0, "V", "b")
    cv.line(0, 15, 15, 15, "k")
    for x, h in [(3, 4), (6, 9), (9, 6), (12, 11), (14, 3)]:
        cv.line(x, 14, x, 15 - h, "r")
    return cv


def dicvol():
    cv = Canvas()
    cv.text(0, 0, "D", "b")
    for i in range(3):
        cv.line(6 + 3 * i, 5, 3 + 3 * i, 14, "k")
        cv.line(4, 7 + 3 * i, 15, 7 + 3 * i, "k")
    return cv


def labelled_arrow(word, pointing_left):
    cv = Canvas()
    cv.text(2, 1, word, "k")
    if pointing_left:
        arrow_left(cv, 2, 11, "b", 9, 4)
    else:
        arrow_right(cv, 13, 11, "b", 9, 4)
    return cv


def graventa_icon():
    cv = Canvas(32)
    cv.fill(0, 0, 31, 31, "w")
    cv.rect(0, 0, 31, 31, "k")
    cv.line(3, 24, 29, 24, "k")
    cv.line(3, 3, 3, 24, "k")
    for x, h in [(7, 6), (11, 17), (15, 9), (19, 19), (24, 12)]:
        for dx in range(-2, 3):
            top = 23 - h + 4 * abs(dx)
            if top < 23:
                cv.line(x + dx, 23, x + dx, top, "r")
    for x in (7, 11, 15, 19, 24):
        cv.line(x, 26, x, 28, "g")
    cv.line(4, 30, 29, 30, "b")
    return cv


# ---- The kit's standard image set (1-based positions: cut, copy, paste, undo, redo, delete,
# new, open, save, print preview, properties, help, find, replace, print)

def std_cut():
    cv = Canvas()
    cv.line(5, 1, 9, 10, "d")
    cv.line(10, 1, 6, 10, "d")
    cv.circle(4, 12, 2, "k")
    cv.circle(11, 12, 2, "k")
    return cv


def std_copy():
    cv = Canvas()
    page(cv, 1, 1, 9, 11)
    page(cv, 6, 4, 14, 14)
    return cv


def std_paste():
    cv = Canvas()
    cv.fill(1, 2, 11, 14, "n")
    cv.rect(1, 2, 11, 14, "k")
    cv.fill(4, 1, 8, 3, "d")
    page(cv, 6, 6, 14, 15)
    return cv


def curved_arrow(mirror):
    cv = Canvas()
    cv.line(4, 6, 10, 6, "b")
    cv.line(10, 6, 13, 9, "b")
    cv.line(13, 9, 13, 11, "b")
    cv.line(13, 11, 11, 13, "b")
    arrow_left(cv, 1, 6, "b", 4, 4)
    if mirror:
        cv.cells = [list(reversed(row)) for row in cv.cells]
    return cv


def std_delete():
    cv = Canvas()
    for d in (0, 1):
        cv.line(2 + d, 2, 13 + d, 13, "r")
        cv.line(13 + d, 2, 2 + d, 13, "r")
    return cv


def std_new():
    cv = Canvas()
    page(cv, 3, 1, 12, 14)
    return cv


def std_open():
    cv = Canvas()
    cv.fill(1, 4, 6, 5, "y")
    cv.fill(1, 5, 13, 13, "y")
    cv.rect(1, 5, 13, 13, "k")
    cv.polygon([(3, 8), (15, 8), (13, 13), (1, 13)], "n")
    return cv


def std_save():
    cv = Canvas()
    cv.fill(1, 1, 14, 14, "b")
    cv.fill(4, 1, 11, 6, "w")
    cv.fill(4, 9, 11, 14, "l")
    cv.fill(9, 10, 10, 13, "k")
    cv.rect(1, 1, 14, 14, "k")
    return cv


def magnifier(cv, cx, cy, r):
    cv.circle(cx, cy, r, "c", filled=True)
    cv.circle(cx, cy, r, "k")
    cv.line(cx + r - 1, cy + r - 1, cx + r + 3, cy + r + 3, "k")
    cv.line(cx + r, cy + r - 1, cx + r + 3, cy + r + 2, "k")


def std_preview():
    cv = Canvas()
    page(cv, 1, 1, 11, 14)
    magnifier(cv, 9, 9, 3)
    return cv


def std_properties():
    cv = Canvas()
    cv.fill(1, 1, 14, 14, "w")
    cv.fill(1, 1, 14, 3, "b")
    cv.rect(1, 1, 14, 14, "k")
    for y in (6, 9, 12):
        cv.fill(3, y, 4, y, "k")
        cv.line(6, y, 12, y, "d")
    return cv


def std_help():
    cv = Canvas()
    cv.circle(7, 7, 6, "b", filled=True)
    big = Canvas()
    big.text(0, 0, "?", "w")
    for y in range(5):
        for x in range(3):
            if big.cells[y][x] == "w":
                cv.fill(5 + 2 * x, 3 + 2 * y - 1, 6 + 2 * x, 3 + 2 * y, "w")
    return cv


def std_find():
    cv = Canvas()
    magnifier(cv, 6, 6, 4)
    return cv


def std_replace():
    cv = Canvas()
    cv.text(0, 1, "A", "k")
    cv.text(11, 10, "B", "r")
    cv.line(4, 8, 10, 8, "b")
    arrow_right(cv, 12, 8, "b", 3, 3)
    return cv


def std_print():
    cv = Canvas()
    page(cv, 4, 1, 11, 7)
    cv.fill(1, 7, 14, 12, "l")
    cv.rect(1, 7, 14, 12, "k")
    cv.fill(4, 11, 11, 14, "w")
    cv.rect(4, 11, 11, 14, "k")
    cv.px(12, 9, "g")
    return cv


PROGRAM_IMAGES = [
    ("frame_increase", frame_increase),
    ("frame_decrease", frame_decrease),
    ("left_stop", left_stop),
    ("left_arrow", left_arrow),
    ("right_arrow", right_arrow),
    ("right_stop", right_stop),
    ("right_left", right_left),
    ("left_right", left_right),
    ("xmin_xmax", xmin_xmax),
    ("bas_haut", lambda: transposed(right_left())),
    ("haut_bas", lambda: transposed(left_right())),
    ("ymin_ymax", lambda: transposed(xmin_xmax())),
    ("up_arrow", up_arrow),
    ("down_arrow", down_arrow),
    ("profile_fit", profile_fit),
    ("edit_pcr", edit_pcr),
    ("veltrane", veltrane),
    ("dicvol", dicvol),
    ("hkl_moins", lambda: labelled_arrow("hkl", True)),
    ("hkl_plus", lambda: labelled_arrow("hkl", False)),
    ("PRF_moins", lambda: labelled_arrow("PRF", True)),
    ("PRF_plus", lambda: labelled_arrow("PRF", False)),
    ("graventa_icon", graventa_icon),
]

STANDARD_IMAGES = [
    std_cut, std_copy, std_paste, lambda: curved_arrow(False), lambda: curved_arrow(True),
    std_delete, std_new, std_open, std_save, std_preview, std_properties, std_help, std_find,
    std_replace, std_print,
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = ["// The window kit's toolbar images and program icons as XPM text.",
           "// Written by platform/images/make_tool_images.py; change the pictures there.",
           '#include "platform/tool_images.h"', "", "namespace platform {", "namespace {", ""]
    for name, draw in PROGRAM_IMAGES:
        out.append(draw().xpm("image_" + name))
    for i, draw in enumerate(STANDARD_IMAGES, start=1):
        out.append(draw().xpm("standard_%d" % i))
    out.append("}  // namespace\n")
    out.append("const std::vector<ToolImage>& program_images() {")
    out.append("  static const std::vector<ToolImage> images = {")
    for name, _ in PROGRAM_IMAGES:
        out.append('      {"%s", image_%s},' % (name, name))
    out.append("  };\n  return images;\n}\n")
    out.append("const std::vector<ToolImage>& standard_images() {")
    out.append("  static const std::vector<ToolImage> images = {")
    names = ["cut", "copy", "paste", "undo", "redo", "delete", "new", "open", "save",
             "print preview", "properties", "help", "find", "replace", "print"]
    for i, name in enumerate(names, start=1):
        out.append('      {"%s", standard_%d},' % (name, i))
    out.append("  };\n  return images;\n}\n")
    out.append("}  // namespace platform")
    with open(os.path.join(here, "..", "tool_images.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
