#!/usr/bin/env python3
"""Writes the Spriter model "chest_anim" of the reward chest to standard output.

Authored at twice the tablet's logical size, y up, the chest's middle at the origin. Animations of
entity 0: 0 drop, 1 waiting, 2 open, 3 open and waiting, 4 a card comes out, 5 close. Every timeline
has a key at every mainline time, so each mainline key refers to keys of its own time."""

FILES = [  # id, name, width, height, pivot x, pivot y (from the bottom)
    (0, "chest_anim_1.png", 300, 200, 0.5, 0.0),
    (1, "chest_anim_2.png", 310, 100, 0.0, 0.0),
    (2, "chest_anim_4.png", 200, 200, 0.5, 0.5),
    (3, "chest_anim_9.png", 180, 72, 0.5, 0.0),
    (4, "chest_anim_18.png", 120, 60, 0.5, 0.0),
]

# Timelines in drawing order: the contents under the body (the lid hides their top while closed).
TIMELINES = [  # timeline id, name, file, base x, base y
    (0, "coins", 3, -40, 70),
    (1, "gems", 4, 60, 78),
    (2, "body", 0, 0, -100),
    (3, "lid", 1, -155, 100),
    (4, "light", 2, 0, 160),
]


def key(dy=0, lid=0, light=0.0, light_scale=1.0, alpha=1.0, contents=1.0):
    return {"dy": dy, "lid": lid, "light": light, "light_scale": light_scale, "alpha": alpha, "contents": contents}


ANIMATIONS = [  # id, name, length (ms), [(time, key)]
    (0, "drop", 1000, [(0, key(dy=700, alpha=0.0)), (150, key(dy=520)), (600, key()), (750, key(dy=50, lid=4)),
                       (900, key()), (1000, key())]),
    (1, "waiting", 1000, [(0, key()), (250, key(lid=4)), (500, key()), (1000, key())]),
    (2, "open", 800, [(0, key(light=0.0, light_scale=0.5)), (450, key(lid=80, light=0.8, light_scale=1.2)),
                      (800, key(lid=66, light=1.0))]),
    (3, "open_waiting", 1000, [(0, key(lid=66, light=1.0)), (500, key(lid=70, light=0.7, light_scale=1.1)),
                               (1000, key(lid=66, light=1.0))]),
    (4, "card_out", 500, [(0, key(lid=66, light=1.0)), (180, key(lid=84, light=1.0, light_scale=1.6)),
                          (500, key(lid=66, light=1.0))]),
    (5, "close", 600, [(0, key(lid=66, light=1.0)), (350, key(lid=0, light=0.0, light_scale=0.6)),
                       (450, key(dy=12, lid=0, light=0.0)), (600, key(light=0.0))]),
]


def object_xml(timeline, k):
    tid, name, file_id, x, y = timeline
    y += k["dy"]
    angle, alpha, sx = 0, k["alpha"], 1.0
    if name == "lid":
        angle = k["lid"]
    elif name == "light":
        alpha = k["light"] * k["alpha"]
        sx = k["light_scale"]
    elif name in ("coins", "gems"):
        alpha = k["contents"] * k["alpha"]
    return (f'<object folder="0" file="{file_id}" x="{x:g}" y="{y:g}" angle="{angle:g}" a="{alpha:g}" '
            f'scale_x="{sx:g}" scale_y="{sx:g}"/>')


def main():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<spriter_data scml_version="1.0" generator="velmora chest_anim.py" generator_version="1">',
           '  <folder id="0">']
    for fid, name, w, h, px, py in FILES:
        out.append(f'    <file id="{fid}" name="{name}" width="{w}" height="{h}" pivot_x="{px:g}" pivot_y="{py:g}"/>')
    out.append('  </folder>')
    out.append('  <entity id="0" name="chest_anim">')
    for aid, name, length, keys in ANIMATIONS:
        out.append(f'    <animation id="{aid}" name="{name}" length="{length}" interval="100">')
        out.append('      <mainline>')
        for i, (time, _) in enumerate(keys):
            out.append(f'        <key id="{i}" time="{time}">')
            for z, (tid, *_rest) in enumerate(TIMELINES):
                out.append(f'          <object_ref id="{z}" timeline="{tid}" key="{i}" z_index="{z}"/>')
            out.append('        </key>')
        out.append('      </mainline>')
        for timeline in TIMELINES:
            out.append(f'      <timeline id="{timeline[0]}" name="{timeline[1]}">')
            for i, (time, k) in enumerate(keys):
                # Spin 0 turns towards larger angles, any other towards smaller ones.
                following = keys[i + 1][1]["lid"] if i + 1 < len(keys) else k["lid"]
                spin = 1 if timeline[1] == "lid" and following < k["lid"] else 0
                out.append(f'        <key id="{i}" time="{time}" spin="{spin}">{object_xml(timeline, k)}</key>')
            out.append('      </timeline>')
        out.append('    </animation>')
    out.append('  </entity>')
    out.append('</spriter_data>')
    print("\n".join(out))


if __name__ == "__main__":
    main()
