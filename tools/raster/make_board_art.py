#!/usr/bin/env python3
"""Writes the board art as SVG into Resources/images (run by hand after a change; the SVGs are kept).

Every picture follows the board geometry the game reads from its board styles: point columns,
bar gap, trays and the cube's place, per device (phone 482 x 320, tablet 1028 x 768 logical units).
Styles 2 to 6 recolour style 1.
Usage: make_board_art.py [OUT_DIR]   (default: Resources/images beside this tool)
       make_board_art.py --rolls OUT_DIR  (the dice roll frames, made at build time)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] != "--rolls" else os.path.join(HERE, "..", "..", "Resources", "images")

# Per style: frame light/dark, felt, point a/b, bar/tray, light checker face/rim, dark checker face/rim,
# cube face/pips.
STYLES = {
    1: dict(frame=("#8A5A32", "#5B3A1E"), felt="#1F4D3A", points=("#E8DCC0", "#8C2F2F"), tray="#4A2F19",
            white=("#F4EFE6", "#C9BFA8"), black=("#2B2B2E", "#55555A")),
    2: dict(frame=("#6B4A35", "#3E2A1C"), felt="#2E3F57", points=("#D9D2C1", "#4F6C8C"), tray="#33241A",
            white=("#EDE6D6", "#B9AE95"), black=("#3A2A22", "#6A5548")),
    3: dict(frame=("#C8A26B", "#9B7443"), felt="#3F6B3A", points=("#F3E7C9", "#A0522D"), tray="#7A5632",
            white=("#FBF4E2", "#D8C9A4"), black=("#5A3A22", "#8A6240")),
    4: dict(frame=("#3A3A3A", "#141414"), felt="#202020", points=("#C9A54A", "#6E6E6E"), tray="#0E0E0E",
            white=("#F2E6C2", "#C9A54A"), black=("#1A1A1A", "#7A6A3A")),
    5: dict(frame=("#A8A8A8", "#6E6E6E"), felt="#5E6B70", points=("#ECEAE2", "#3F4A52"), tray="#4B5459",
            white=("#F7F7F4", "#C8C8C2"), black=("#30363A", "#5C666C")),
    6: dict(frame=("#8E2B24", "#561712"), felt="#3B2A20", points=("#E9D7B5", "#B3472F"), tray="#2E1A12",
            white=("#F6EBD8", "#CDB58F"), black=("#2A1C18", "#6A4A3E")),
}
CUBE = ("#F7F3EA", "#1E1E1E")

DEVICES = {
    "phone": dict(w=482, h=320, col=31, left=44, right=253, top=18, bottom=302, tri=118, checker=30,
                  tray_x=(4, 442), tray_w=38, die=(38, 31), cube=(42, 36), edge=(30, 9)),
    "tablet": dict(w=1028, h=768, col=64, left=106, right=535, top=50, bottom=717, tri=290, checker=68,
                   tray_x=(15, 934), tray_w=80, die=(74, 60), cube=(84, 72), edge=(68, 20)),
}


def write(name, width, height, body):
    with open(os.path.join(OUT, name), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">\n'
                % (width, height, width, height))
        f.write(body)
        f.write("</svg>\n")


def board(style, device):
    s, d = STYLES[style], DEVICES[device]
    w, h = d["w"], d["h"]
    out = ['<defs><linearGradient id="wood" x1="0" y1="0" x2="1" y2="1">'
           '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
           '<radialGradient id="felt" cx="0.5" cy="0.5" r="0.7"><stop offset="0" stop-color="%s"/>'
           '<stop offset="1" stop-color="%s" stop-opacity="0.85"/></radialGradient></defs>\n'
           % (s["frame"][0], s["frame"][1], s["felt"], s["felt"])]
    out.append('<rect width="%d" height="%d" fill="url(#wood)"/>\n' % (w, h))
    top, bottom = d["top"], d["bottom"]
    # The two playing fields and the bar between them.
    for x0 in (d["left"], d["right"]):
        out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="url(#felt)"/>\n'
                   % (x0, top, 6 * d["col"], bottom - top))
    bar_x = d["left"] + 6 * d["col"]
    out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>\n'
               % (bar_x, top - 4, d["right"] - bar_x, bottom - top + 8, s["tray"]))
    # Points: alternating colours, apexes towards the middle.
    for block, x0 in enumerate((d["left"], d["right"])):
        for c in range(6):
            xa, xb = x0 + c * d["col"], x0 + (c + 1) * d["col"]
            xm = (xa + xb) / 2
            for row, (base, apex) in enumerate(((top, top + d["tri"]), (bottom, bottom - d["tri"]))):
                colour = s["points"][(c + row) % 2]
                out.append('<path d="M%g %g L%g %g L%g %g Z" fill="%s" fill-opacity="0.92"/>\n'
                           % (xa + 1, base, xb - 1, base, xm, apex, colour))
    # Trays: upper and lower compartments on both sides, the cube's place between them on the right.
    mid = h / 2
    gap = d["cube"][1] / 2 + 4
    for x in d["tray_x"]:
        for y0, y1 in ((top, mid - gap), (mid + gap, bottom)):
            out.append('<rect x="%d" y="%g" width="%d" height="%g" rx="3" fill="%s" stroke="%s" stroke-width="1"/>\n'
                       % (x, y0, d["tray_w"], y1 - y0, s["tray"], s["frame"][1]))
    write("board_%d~%s.svg" % (style, device), w, h, "".join(out))


def checker_face(style, colour, variant, device):
    s, d = STYLES[style], DEVICES[device]
    face, rim = s["white"] if colour == "w" else s["black"]
    n = d["checker"]
    r = n / 2
    body = ['<defs><radialGradient id="g" cx="0.4" cy="0.35" r="0.75"><stop offset="0" stop-color="#FFFFFF" '
            'stop-opacity="0.35"/><stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></radialGradient></defs>\n',
            '<circle cx="%g" cy="%g" r="%g" fill="%s"/>\n' % (r, r, r - 0.5, rim),
            '<circle cx="%g" cy="%g" r="%g" fill="%s"/>\n' % (r, r, r * 0.86, face),
            '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g" stroke-opacity="0.7"/>\n'
            % (r, r, r * 0.62, rim, n / 30.0)]
    if variant == 2:
        body.append('<circle cx="%g" cy="%g" r="%g" fill="%s" fill-opacity="0.6"/>\n' % (r, r, r * 0.22, rim))
    elif variant == 3:
        body.append('<path d="M%g %g L%g %g M%g %g L%g %g" stroke="%s" stroke-width="%g" stroke-opacity="0.5"/>\n'
                    % (r * 0.55, r, r * 1.45, r, r, r * 0.55, r, r * 1.45, rim, n / 20.0))
    body.append('<circle cx="%g" cy="%g" r="%g" fill="url(#g)"/>\n' % (r, r, r * 0.86))
    write("chip%s%d_%d~%s.svg" % (colour, style, variant, device), n, n, "".join(body))


def checker_edge(style, colour, device):
    s, d = STYLES[style], DEVICES[device]
    face, rim = s["white"] if colour == "w" else s["black"]
    w, h = d["edge"]
    body = ('<rect x="0.5" y="0.5" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="1"/>\n'
            '<rect x="%g" y="%g" width="%g" height="%g" fill="%s" fill-opacity="0.6"/>\n'
            % (w - 1, h - 1, h / 3, face, rim, w * 0.08, h * 0.42, w * 0.84, h * 0.16, rim))
    write("chip%s%d_side~%s.svg" % (colour, style, device), w, h, body)


def cube(style, device):
    s, d = STYLES[style], DEVICES[device]
    cw, ch = d["cube"]
    out = []
    for i, value in enumerate((2, 4, 8, 16, 32, 64)):
        x = i * cw
        out.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="%g"/>\n'
                   % (x + cw * 0.1, ch * 0.05, cw * 0.8, ch * 0.9, ch * 0.15, CUBE[0], s["frame"][1], cw / 40))
        out.append('<text x="%g" y="%g" font-family="DejaVu Sans" font-weight="bold" font-size="%g" '
                   'text-anchor="middle" fill="%s">%d</text>\n'
                   % (x + cw / 2, ch * 0.68, ch * 0.5, CUBE[1], value))
    write("cube_%d~%s.svg" % (style, device), 6 * cw, ch, "".join(out))


PIPS = {1: [(0.5, 0.5)], 2: [(0.27, 0.27), (0.73, 0.73)], 3: [(0.27, 0.27), (0.5, 0.5), (0.73, 0.73)],
        4: [(0.27, 0.27), (0.73, 0.27), (0.27, 0.73), (0.73, 0.73)],
        5: [(0.27, 0.27), (0.73, 0.27), (0.5, 0.5), (0.27, 0.73), (0.73, 0.73)],
        6: [(0.27, 0.25), (0.73, 0.25), (0.27, 0.5), (0.73, 0.5), (0.27, 0.75), (0.73, 0.75)]}


def die_face(x, w, h, face, pip, value):
    s = min(w, h) * 0.9
    x0, y0 = x + (w - s) / 2, (h - s) / 2
    out = ['<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="#00000040" stroke-width="1"/>\n'
           % (x0, y0, s, s, s * 0.18, face)]
    for px, py in PIPS[value]:
        out.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>\n' % (x0 + px * s, y0 + py * s, s * 0.09, pip))
    return "".join(out)


DICE = {"ivory": ("#F7F3EA", "#1E1E1E"), "ebony": ("#2B2B2E", "#F4EFE6"),
        # The collectible dice of the gallery (items 3003-3005).
        "ruby": ("#8C2F2F", "#F7F3EA"), "sapphire": ("#2D5FA0", "#F7F3EA"), "amber": ("#E0A526", "#1E1E1E")}


def dice_strip(name, device):
    w, h = DEVICES[device]["die"]
    face, pip = DICE[name]
    write("dice_%s~%s.svg" % (name, device), 6 * w, h, "".join(die_face(i * w, w, h, face, pip, i + 1) for i in range(6)))


def furniture():
    write("marker_active_stroke.svg", 15, 15,
          '<circle cx="7.5" cy="7.5" r="5.5" fill="none" stroke="#F2C14E" stroke-width="2"/>\n')
    write("light3.svg", 118, 296,
          '<defs><linearGradient id="l" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFFFFF" '
          'stop-opacity="0"/><stop offset="0.5" stop-color="#FFFFFF" stop-opacity="0.8"/><stop offset="1" '
          'stop-color="#FFFFFF" stop-opacity="0"/></linearGradient></defs>\n'
          '<rect x="10" y="0" width="98" height="296" rx="40" fill="url(#l)"/>\n')
    write("chip_selection_2.svg", 160, 160,
          '<circle cx="80" cy="80" r="62" fill="none" stroke="#F2C14E" stroke-width="6" stroke-dasharray="24 10"/>\n'
          '<circle cx="80" cy="80" r="70" fill="none" stroke="#F2C14E" stroke-opacity="0.4" stroke-width="2"/>\n')
    write("undo.svg", 85, 80,
          '<circle cx="42.5" cy="40" r="36" fill="#1E2530" fill-opacity="0.85" stroke="#3A4658" stroke-width="2"/>\n'
          '<path d="M56 52 A16 16 0 1 0 30 30" fill="none" stroke="#F2F2F2" stroke-width="6" stroke-linecap="round"/>\n'
          '<path d="M22 20 L32 36 L40 21 Z" fill="#F2F2F2"/>\n')
    glow = ('<defs><radialGradient id="h" cx="0.5" cy="0.3" r="0.6"><stop offset="0" stop-color="#F2C14E" '
            'stop-opacity="0.9"/><stop offset="1" stop-color="#F2C14E" stop-opacity="0"/></radialGradient></defs>\n'
            '<ellipse cx="46.5" cy="21" rx="46" ry="%g" fill="url(#h)"/>\n')
    write("halo.svg", 93, 70, glow % 30)
    write("halo_bottom.svg", 93, 70, glow % 18)
    for i, (width, opacity) in enumerate(((30, 0.55), (18, 0.75), (44, 0.35)), start=1):
        write("rays_%d.svg" % i, 91, 251,
              '<defs><linearGradient id="r" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F2C14E" '
              'stop-opacity="%g"/><stop offset="1" stop-color="#F2C14E" stop-opacity="0"/></linearGradient></defs>\n'
              '<path d="M%g 0 L%g 0 L%g 251 L%g 251 Z" fill="url(#r)"/>\n'
              % (opacity, 45.5 - width / 2, 45.5 + width / 2, 45.5 + width, 45.5 - width))
    # The throw and end-turn pictures, one name per language table: a pair of dice, and a check mark.
    for language in ("en", "ru", "de", "tr", "pt"):
        write("button_throw_%s.svg" % language, 156, 120,
              '<rect x="4" y="4" width="148" height="112" rx="16" fill="#1E2530" fill-opacity="0.85" '
              'stroke="#E0A526" stroke-width="3"/>\n'
              + die_face(22, 56, 120, "#F7F3EA", "#1E1E1E", 5) + die_face(78, 56, 120, "#F7F3EA", "#1E1E1E", 3))
        write("button_end_turn_%s.svg" % language, 200, 120,
              '<rect x="4" y="4" width="192" height="112" rx="16" fill="#1E2530" fill-opacity="0.85" '
              'stroke="#3FAF6A" stroke-width="3"/>\n'
              '<path d="M62 62 L90 88 L140 34" fill="none" stroke="#3FAF6A" stroke-width="14" '
              'stroke-linecap="round" stroke-linejoin="round"/>\n')


# Roll frames: one die tumbling into its resting place inside the throw animation's box. The place and
# turn of the last frame are those of the die the board shows once the throw ends.
ROLL = {"phone": dict(box=(253, 140), rest=((49, 54), (101, 69))),
        "tablet": dict(box=(492, 270), rest=((96, 105), (197, 133)))}
ROLL_TURN = (-12.0, 2.8)
ROLL_FRAMES = 36


def roll_frame(name, k, frame, device, out):
    face, pip = DICE[name]
    bw, bh = ROLL[device]["box"]
    dw, dh = DEVICES[device]["die"]
    rx, ry = ROLL[device]["rest"][k]
    t = frame / (ROLL_FRAMES - 1.0)
    ease = 1.0 - (1.0 - t) ** 3
    # From the far side of the box, bouncing twice, turning less and less.
    x = (bw - dw) * (1.0 - ease) * (0.9 if k == 0 else 0.75) + rx * ease
    bounce = abs(math.sin(t * 3.0 * math.pi)) * (1.0 - t) * bh * 0.35
    y = ry - bounce
    turn = ROLL_TURN[k] + (1.0 - ease) * (540.0 if k == 0 else -450.0)
    value = 1 + (frame * (5 if k == 0 else 7) + k * 3) % 6
    cx, cy = x + dw / 2.0, y + dh / 2.0
    body = ('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="#000000" fill-opacity="%g"/>\n'
            % (cx, ry + dh * 0.95, dw * 0.45, dh * 0.12, 0.15 + 0.2 * ease)
            + '<g transform="rotate(%g %g %g) translate(%g %g)">\n' % (turn, cx, cy, x, y)
            + die_face(0, dw, dh, face, pip, value) + "</g>\n")
    with open(os.path.join(out, "roll_%s_%d_%d~%s.svg" % (name, k, frame, device)), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">\n%s</svg>\n'
                % (bw, bh, bw, bh, body))


def rolls(out):
    os.makedirs(out, exist_ok=True)
    for device in ROLL:
        for name in DICE:
            for k in (0, 1):
                for frame in range(ROLL_FRAMES):
                    roll_frame(name, k, frame, device, out)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--rolls":
        rolls(sys.argv[2])
        return
    os.makedirs(OUT, exist_ok=True)
    for device in DEVICES:
        for style in STYLES:
            board(style, device)
            cube(style, device)
            for colour in "wb":
                for variant in ((1, 2, 3) if style in (4, 6) else (1,)):
                    checker_face(style, colour, variant, device)
                checker_edge(style, colour, device)
        for name in DICE:
            dice_strip(name, device)
    furniture()


if __name__ == "__main__":
    main()
