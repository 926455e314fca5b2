#!/usr/bin/env python3
"""Writes the board style previews "image_board_<style>~<device>.svg" into Resources/images (run by
hand after a change of the board art; the SVGs are kept).

Each preview is the phone board of that style (whose proportions match the preview's) in the
starting position, scaled into the tile the training pages show: 131 x 87 on phones, 254 x 168 on
tablets.
Usage: make_board_previews.py [OUT_DIR]   (default: Resources/images beside this tool)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_board_art as art  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "Resources", "images")
TILES = {"phone": (131, 87), "tablet": (254, 168)}
# The starting position of Backgammon: (point 1..24, count) for the light side; the dark side mirrors it.
START = ((24, 2), (13, 5), (8, 3), (6, 5))


def board_body(style):
    captured = {}
    saved = art.write
    art.write = lambda name, w, h, body: captured.update(body=body)
    try:
        art.board(style, "phone")
    finally:
        art.write = saved
    return captured["body"]


def point_column(point, d):
    """Left x of the point's column and whether it lies on the lower half (points 1 to 12)."""
    lower = point <= 12
    index = 12 - point if lower else point - 13  # 0 at the left end of its half
    block = d["left"] if index < 6 else d["right"]
    return block + (index % 6) * d["col"], lower


def checkers(style):
    s, d = art.STYLES[style], art.DEVICES["phone"]
    n = d["checker"]
    out = []
    for side, colours in (("light", s["white"]), ("dark", s["black"])):
        face, rim = colours
        for point, count in START:
            p = point if side == "light" else 25 - point
            x, lower = point_column(p, d)
            cx = x + d["col"] / 2
            for k in range(count):
                cy = d["bottom"] - n / 2 - k * (n - 2) if lower else d["top"] + n / 2 + k * (n - 2)
                out.append('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="2"/>\n'
                           % (cx, cy, n / 2 - 1, face, rim))
    return "".join(out)


def preview(style, device):
    w, h = TILES[device]
    d = art.DEVICES["phone"]
    body = board_body(style) + checkers(style)
    with open(os.path.join(OUT, "image_board_%d~%s.svg" % (style, device)), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
                'preserveAspectRatio="none">\n' % (w, h, d["w"], d["h"]))
        f.write('<defs><clipPath id="tile"><rect width="%d" height="%d" rx="24"/></clipPath></defs>\n'
                % (d["w"], d["h"]))
        f.write('<g clip-path="url(#tile)">\n%s</g>\n' % body)
        f.write("</svg>\n")


def main():
    for style in sorted(art.STYLES):
        for device in TILES:
            preview(style, device)


if __name__ == "__main__":
    main()
