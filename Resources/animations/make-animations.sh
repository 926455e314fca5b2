#!/usr/bin/env bash
# Writes our own animation data; the build rasterises the SVG art beside this script and packs it
# into the atlas pages "atlas_emotes", "atlas_chest", "atlas_ui_menu_anim" and "atlas_roulette" (with
# the skeletal text atlases of the emotes and the menu), see SourceCode/Engine/Animation/CMakeLists.txt.
#   make-animations.sh DATA_OUT   the skeleton "emote.json" and the other emotes' "emote_*.json", the
#                                 play button's and the holiday lamp's skeletons "anim_button_play.json"
#                                 and "anim_lamp_september.json", and the Spriter animations
#                                 "chest_opening.scml", "chest_anim.scml" (the reward chest) and
#                                 "roulette_button.scml"
#   make-animations.sh --list     the files it writes, one a line
# The chest's and the roulette's Spriter positions are divided by 2 on tablets but by about 3.887 on
# phones, so their phone sprites are drawn smaller by the same ratio (2 / 3.8873239) to keep the
# picture's proportions.
set -euo pipefail
files="anim_button_play.json anim_lamp_september.json emote.json emote_wink.json emote_love.json emote_tears.json
  emote_angry.json emote_cool.json emote_wow.json emote_sleepy.json chest_anim.scml chest_opening.scml
  roulette_button.scml"
if [ "${1:-}" = --list ]; then
  printf '%s\n' $files
  exit 0
fi
out=${1:?usage: make-animations.sh DATA_OUT | --list}
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Written into a folder of its own first, so that what reaches DATA_OUT is exactly the list above.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# The play button's title: a play sign that bounces and a light that sweeps the button, clipped to
# it; one animation per language, named by that language's "PlayButton" text. Its invisible area
# gives the button its size (twice the tablet's logical size, y up from the bottom centre).
cat >"$data/anim_button_play.json" <<'JSON'
{
  "skeleton": { "spine": "3.8-subset", "width": 680, "height": 232 },
  "bones": [
    { "name": "root" },
    { "name": "centre", "parent": "root", "y": 116 },
    { "name": "icon", "parent": "centre" },
    { "name": "glint", "parent": "centre", "x": -420 }
  ],
  "slots": [
    { "name": "area", "bone": "centre", "attachment": "menu_play_area" },
    { "name": "clip", "bone": "centre", "attachment": "clip" },
    { "name": "glint", "bone": "glint", "attachment": "menu_play_glint", "blend": "additive" },
    { "name": "icon", "bone": "icon", "attachment": "menu_play_icon" }
  ],
  "skins": [
    {
      "name": "default",
      "attachments": {
        "area": { "menu_play_area": { "width": 680, "height": 232 } },
        "clip": {
          "clip": { "type": "clipping", "end": "glint", "vertexCount": 4,
                    "vertices": [ -306, -88, 306, -88, 306, 88, -306, 88 ] }
        },
        "glint": { "menu_play_glint": { "width": 96, "height": 240, "rotation": -20 } },
        "icon": { "menu_play_icon": { "width": 160, "height": 160 } }
      }
    }
  ],
  "animations": {
    "Play": { "bones": {
          "icon": {
            "scale": [ { "time": 0 }, { "time": 0.3, "x": 1.25, "y": 1.25 }, { "time": 0.6 } ],
            "rotate": [ { "time": 0 }, { "time": 0.15, "angle": 10 }, { "time": 0.45, "angle": -10 }, { "time": 0.6 } ]
          },
          "glint": { "translate": [ { "time": 0 }, { "time": 0.9, "x": 840 } ] }
        } },
    "Играть": { "bones": {
          "icon": {
            "scale": [ { "time": 0 }, { "time": 0.3, "x": 1.25, "y": 1.25 }, { "time": 0.6 } ],
            "rotate": [ { "time": 0 }, { "time": 0.15, "angle": 10 }, { "time": 0.45, "angle": -10 }, { "time": 0.6 } ]
          },
          "glint": { "translate": [ { "time": 0 }, { "time": 0.9, "x": 840 } ] }
        } }
  }
}
JSON

# The holiday lamp: a lantern that glows while a gift waits ("active", looping), stays dark
# ("inactive") and swings when tapped ("action"). Twice the tablet's logical size, y up from the
# bottom centre.
cat >"$data/anim_lamp_september.json" <<'JSON'
{
  "skeleton": { "spine": "3.8-subset", "width": 320, "height": 340 },
  "bones": [
    { "name": "root" },
    { "name": "lamp", "parent": "root", "y": 340 },
    { "name": "body", "parent": "lamp", "y": -140 },
    { "name": "glow", "parent": "body", "y": -10 }
  ],
  "slots": [
    { "name": "glow", "bone": "glow", "attachment": "menu_lamp_glow", "blend": "additive" },
    { "name": "body", "bone": "body", "attachment": "menu_lamp_body" }
  ],
  "skins": [
    {
      "name": "default",
      "attachments": {
        "glow": { "menu_lamp_glow": { "width": 320, "height": 320 } },
        "body": { "menu_lamp_body": { "width": 200, "height": 280 } }
      }
    }
  ],
  "animations": {
    "active": {
      "slots": {
        "glow": { "color": [ { "time": 0, "color": "ffffff66" }, { "time": 0.8, "color": "ffffffff" }, { "time": 1.6, "color": "ffffff66" } ] }
      }
    },
    "inactive": {
      "slots": { "glow": { "color": [ { "time": 0, "color": "ffffff00" } ] } }
    },
    "action": {
      "bones": {
        "lamp": { "rotate": [ { "time": 0 }, { "time": 0.2, "angle": 14 }, { "time": 0.5, "angle": -10 }, { "time": 0.8, "angle": 5 }, { "time": 1 } ] }
      }
    }
  }
}
JSON

# The emote skeleton, y up from its feet: a face (region), cheek glows (additive), eyes (one region
# on two slots), a mouth band bent into a smile (mesh) and a light stripe clipped to the face
# (clipping polygon). "idle" loops (bob, blink, sweep, glow); "laugh" plays once, and so does
# "emote", the catalogue's animation: a laugh that starts from idle's first pose.
cat >"$data/emote.json" <<'JSON'
{
  "skeleton": { "spine": "3.8-subset", "width": 160, "height": 162 },
  "bones": [
    { "name": "root" },
    { "name": "head", "parent": "root", "y": 90 },
    { "name": "blush", "parent": "head", "y": -14 },
    { "name": "eye_l", "parent": "head", "x": -28, "y": 18 },
    { "name": "eye_r", "parent": "head", "x": 28, "y": 18 },
    { "name": "mouth", "parent": "head", "y": -32 },
    { "name": "shine", "parent": "head" }
  ],
  "slots": [
    { "name": "face", "bone": "head", "attachment": "emote_face" },
    { "name": "blush", "bone": "blush", "attachment": "emote_blush", "blend": "additive" },
    { "name": "eye_l", "bone": "eye_l", "attachment": "emote_eye" },
    { "name": "eye_r", "bone": "eye_r", "attachment": "emote_eye" },
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" },
    { "name": "face_clip", "bone": "head", "attachment": "face_clip" },
    { "name": "shine", "bone": "shine", "attachment": "emote_shine" }
  ],
  "skins": [
    {
      "name": "default",
      "attachments": {
        "face": { "emote_face": { "width": 160, "height": 160 } },
        "blush": { "emote_blush": { "width": 132, "height": 40 } },
        "eye_l": { "emote_eye": { "width": 20, "height": 28 } },
        "eye_r": { "emote_eye": { "width": 20, "height": 28 } },
        "mouth": {
          "emote_mouth": {
            "type": "mesh", "width": 64, "height": 16, "hull": 10,
            "uvs": [ 0, 0, 0, 1, 0.25, 0, 0.25, 1, 0.5, 0, 0.5, 1, 0.75, 0, 0.75, 1, 1, 0, 1, 1 ],
            "triangles": [ 0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6, 6, 7, 8, 7, 9, 8 ],
            "vertices": [ -32, 18.24, -32, 2.24, -16, 10.56, -16, -5.44, 0, 8, 0, -8,
                          16, 10.56, 16, -5.44, 32, 18.24, 32, 2.24 ]
          }
        },
        "face_clip": {
          "face_clip": {
            "type": "clipping", "end": "shine", "vertexCount": 8,
            "vertices": [ 70.21, 29.08, 29.08, 70.21, -29.08, 70.21, -70.21, 29.08,
                          -70.21, -29.08, -29.08, -70.21, 29.08, -70.21, 70.21, -29.08 ]
          }
        },
        "shine": { "emote_shine": { "width": 40, "height": 160, "rotation": -25 } }
      }
    }
  ],
  "animations": {
    "idle": {
      "bones": {
        "head": { "translate": [ { "time": 0 }, { "time": 0.5, "y": 8 }, { "time": 1 } ] },
        "shine": { "translate": [ { "time": 0, "x": -100 }, { "time": 1, "x": 100 } ] },
        "eye_l": { "scale": [ { "time": 0 }, { "time": 0.4 }, { "time": 0.45, "y": 0.15 }, { "time": 0.5 } ] },
        "eye_r": { "scale": [ { "time": 0 }, { "time": 0.4 }, { "time": 0.45, "y": 0.15 }, { "time": 0.5 } ] }
      },
      "slots": {
        "blush": { "color": [ { "time": 0, "color": "ffffff80" }, { "time": 0.5, "color": "ffffffff" }, { "time": 1, "color": "ffffff80" } ] }
      }
    },
    "laugh": {
      "bones": {
        "head": {
          "rotate": [ { "time": 0 }, { "time": 0.15, "angle": 8 }, { "time": 0.3, "angle": -8 }, { "time": 0.45, "angle": 6 }, { "time": 0.6 } ],
          "scale": [ { "time": 0 }, { "time": 0.3, "x": 1.1, "y": 1.1 }, { "time": 0.6 } ]
        },
        "mouth": { "scale": [ { "time": 0 }, { "time": 0.3, "x": 1.2, "y": 2.2, "curve": "stepped" }, { "time": 0.6 } ] }
      }
    },
    "emote": {
      "bones": {
        "head": {
          "rotate": [ { "time": 0 }, { "time": 0.15, "angle": 8 }, { "time": 0.3, "angle": -8 }, { "time": 0.45, "angle": 6 }, { "time": 0.6 } ],
          "scale": [ { "time": 0 }, { "time": 0.3, "x": 1.1, "y": 1.1 }, { "time": 0.6 } ]
        },
        "mouth": { "scale": [ { "time": 0 }, { "time": 0.3, "x": 1.2, "y": 2.2, "curve": "stepped" }, { "time": 0.6 } ] },
        "shine": { "translate": [ { "time": 0, "x": -100 }, { "time": 1, "x": 100 } ] }
      },
      "slots": {
        "blush": { "color": [ { "time": 0, "color": "ffffff80" }, { "time": 0.3, "color": "ffffffff" }, { "time": 1, "color": "ffffff80" } ] }
      }
    }
  }
}
JSON

# The catalogue's other emotes (items 4002-4008), each a skeleton of the same face with one
# one-shot animation named after the skeleton (the catalogue plays an item by its source name and
# holds it at its "pausedTime" for a still pose). Units and axes as in "emote.json". The mouth is
# a bent band: SMILE and FROWN are its vertices.
SMILE='[ -32, 18.24, -32, 2.24, -16, 10.56, -16, -5.44, 0, 8, 0, -8, 16, 10.56, 16, -5.44, 32, 18.24, 32, 2.24 ]'
FROWN='[ -32, -2.24, -32, -18.24, -16, 5.44, -16, -10.56, 0, 8, 0, -8, 16, 5.44, 16, -10.56, 32, -2.24, 32, -18.24 ]'
FLAT='[ -24, 8, -24, -8, -12, 8, -12, -8, 0, 8, 0, -8, 12, 8, 12, -8, 24, 8, 24, -8 ]'
mouth() {  # the mouth band's mesh attachment over VERTICES
  printf '"emote_mouth": { "type": "mesh", "width": 64, "height": 16, "hull": 10,
            "uvs": [ 0, 0, 0, 1, 0.25, 0, 0.25, 1, 0.5, 0, 0.5, 1, 0.75, 0, 0.75, 1, 1, 0, 1, 1 ],
            "triangles": [ 0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6, 6, 7, 8, 7, 9, 8 ],
            "vertices": %s }' "$1"
}

# Parts every one of them shares.
SKELETON='"skeleton": { "spine": "3.8-subset", "width": 160, "height": 162 }'
HEAD_BONES='{ "name": "root" }, { "name": "head", "parent": "root", "y": 90 }'
EYE_BONES='{ "name": "eye_l", "parent": "head", "x": -28, "y": 18 }, { "name": "eye_r", "parent": "head", "x": 28, "y": 18 }'
FACE_SLOT='{ "name": "face", "bone": "head", "attachment": "emote_face" }'
FACE_SKIN='"face": { "emote_face": { "width": 160, "height": 160 } }'
EYE_SLOTS='{ "name": "eye_l", "bone": "eye_l", "attachment": "emote_eye" }, { "name": "eye_r", "bone": "eye_r", "attachment": "emote_eye" }'
EYE_SKINS='"eye_l": { "emote_eye": { "width": 20, "height": 28 } }, "eye_r": { "emote_eye": { "width": 20, "height": 28 } }'
BLUSH_SLOT='{ "name": "blush", "bone": "blush", "attachment": "emote_blush", "blend": "additive" }'
BLUSH_SKIN='"blush": { "emote_blush": { "width": 132, "height": 40 } }'
BROW_SLOTS='{ "name": "brow_l", "bone": "brow_l", "attachment": "emote_brow" }, { "name": "brow_r", "bone": "brow_r", "attachment": "emote_brow" }'
BROW_SKINS='"brow_l": { "emote_brow": { "width": 36, "height": 10 } }, "brow_r": { "emote_brow": { "width": 36, "height": 10 } }'

# A wink: the right eye shuts while the head tilts.
cat >"$data/emote_wink.json" <<JSON
{
  $SKELETON,
  "bones": [
    $HEAD_BONES,
    $EYE_BONES,
    { "name": "mouth", "parent": "head", "y": -32 }, { "name": "blush", "parent": "head", "y": -14 }
  ],
  "slots": [
    $FACE_SLOT,
    $BLUSH_SLOT,
    $EYE_SLOTS,
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    $BLUSH_SKIN,
    "eye_l": { "emote_eye": { "width": 20, "height": 28 } },
    "eye_r": { "emote_eye": { "width": 20, "height": 28 }, "emote_eye_shut": { "width": 24, "height": 12 } },
    "mouth": { $(mouth "$SMILE") }
  } } ],
  "animations": {
    "emote_wink": {
      "bones": {
        "head": { "rotate": [ { "time": 0 }, { "time": 0.25, "angle": -10 }, { "time": 0.9, "angle": -10 }, { "time": 1.1 } ] },
        "mouth": { "scale": [ { "time": 0 }, { "time": 0.25, "x": 1.15 }, { "time": 0.9, "x": 1.15 }, { "time": 1.1 } ] }
      },
      "slots": {
        "eye_r": { "attachment": [ { "time": 0.2, "name": "emote_eye_shut" }, { "time": 0.9, "name": "emote_eye" } ] }
      }
    }
  }
}
JSON

# In love: heart eyes beat and a heart floats up.
cat >"$data/emote_love.json" <<JSON
{
  "skeleton": { "spine": "3.8-subset", "width": 160, "height": 200 },
  "bones": [
    $HEAD_BONES,
    { "name": "eye_l", "parent": "head", "x": -28, "y": 16 }, { "name": "eye_r", "parent": "head", "x": 28, "y": 16 },
    { "name": "mouth", "parent": "head", "y": -32 }, { "name": "blush", "parent": "head", "y": -14 },
    { "name": "heart", "parent": "head", "x": 52, "y": 56 }
  ],
  "slots": [
    $FACE_SLOT,
    $BLUSH_SLOT,
    { "name": "eye_l", "bone": "eye_l", "attachment": "emote_heart" },
    { "name": "eye_r", "bone": "eye_r", "attachment": "emote_heart" },
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" },
    { "name": "heart", "bone": "heart", "color": "ffffff00", "attachment": "emote_heart" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    $BLUSH_SKIN,
    "eye_l": { "emote_heart": { "width": 40, "height": 36 } },
    "eye_r": { "emote_heart": { "width": 40, "height": 36 } },
    "mouth": { $(mouth "$SMILE") },
    "heart": { "emote_heart": { "width": 40, "height": 36 } }
  } } ],
  "animations": {
    "emote_love": {
      "bones": {
        "eye_l": { "scale": [ { "time": 0 }, { "time": 0.15, "x": 1.35, "y": 1.35 }, { "time": 0.3 }, { "time": 0.45, "x": 1.35, "y": 1.35 }, { "time": 0.6 } ] },
        "eye_r": { "scale": [ { "time": 0 }, { "time": 0.15, "x": 1.35, "y": 1.35 }, { "time": 0.3 }, { "time": 0.45, "x": 1.35, "y": 1.35 }, { "time": 0.6 } ] },
        "heart": {
          "translate": [ { "time": 0 }, { "time": 1.2, "x": 10, "y": 50 } ],
          "rotate": [ { "time": 0, "angle": -15 }, { "time": 0.6, "angle": 15 }, { "time": 1.2, "angle": -5 } ]
        }
      },
      "slots": {
        "heart": { "color": [ { "time": 0, "color": "ffffff00" }, { "time": 0.2, "color": "ffffffff" }, { "time": 0.8, "color": "ffffffff" }, { "time": 1.2, "color": "ffffff00" } ] },
        "blush": { "color": [ { "time": 0, "color": "ffffff80" }, { "time": 0.4, "color": "ffffffff" } ] }
      }
    }
  }
}
JSON

# Tears: a frown, and a tear runs down under each eye.
cat >"$data/emote_tears.json" <<JSON
{
  $SKELETON,
  "bones": [
    $HEAD_BONES,
    $EYE_BONES,
    { "name": "mouth", "parent": "head", "y": -36 },
    { "name": "tear_l", "parent": "head", "x": -34, "y": -2 }, { "name": "tear_r", "parent": "head", "x": 34, "y": -2 }
  ],
  "slots": [
    $FACE_SLOT,
    $EYE_SLOTS,
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" },
    { "name": "tear_l", "bone": "tear_l", "attachment": "emote_tear" },
    { "name": "tear_r", "bone": "tear_r", "attachment": "emote_tear" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    $EYE_SKINS,
    "mouth": { $(mouth "$FROWN") },
    "tear_l": { "emote_tear": { "width": 20, "height": 28 } },
    "tear_r": { "emote_tear": { "width": 20, "height": 28 } }
  } } ],
  "animations": {
    "emote_tears": {
      "bones": {
        "head": { "translate": [ { "time": 0 }, { "time": 0.3, "y": -4 }, { "time": 0.6 }, { "time": 0.9, "y": -4 }, { "time": 1.2 } ] },
        "tear_l": { "translate": [ { "time": 0 }, { "time": 0.6, "y": -44 }, { "time": 0.6001 }, { "time": 1.2, "y": -44 } ] },
        "tear_r": { "translate": [ { "time": 0, "y": -22 }, { "time": 0.3, "y": -44 }, { "time": 0.3001 }, { "time": 0.9, "y": -44 }, { "time": 0.9001 }, { "time": 1.2, "y": -22 } ] }
      }
    }
  }
}
JSON

# Anger: brows turned in, the face reddens and shakes.
cat >"$data/emote_angry.json" <<JSON
{
  $SKELETON,
  "bones": [
    $HEAD_BONES,
    { "name": "eye_l", "parent": "head", "x": -28, "y": 12 }, { "name": "eye_r", "parent": "head", "x": 28, "y": 12 },
    { "name": "brow_l", "parent": "head", "x": -26, "y": 36, "rotation": -22 },
    { "name": "brow_r", "parent": "head", "x": 26, "y": 36, "rotation": 22 },
    { "name": "mouth", "parent": "head", "y": -36 }
  ],
  "slots": [
    $FACE_SLOT,
    $EYE_SLOTS,
    $BROW_SLOTS,
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    $EYE_SKINS,
    $BROW_SKINS,
    "mouth": { $(mouth "$FROWN") }
  } } ],
  "animations": {
    "emote_angry": {
      "bones": {
        "head": { "translate": [ { "time": 0 }, { "time": 0.1, "x": -6 }, { "time": 0.2, "x": 6 }, { "time": 0.3, "x": -6 }, { "time": 0.4, "x": 6 }, { "time": 0.5 } ] },
        "brow_l": { "translate": [ { "time": 0 }, { "time": 0.2, "y": -5 }, { "time": 1 } ] },
        "brow_r": { "translate": [ { "time": 0 }, { "time": 0.2, "y": -5 }, { "time": 1 } ] }
      },
      "slots": {
        "face": { "color": [ { "time": 0, "color": "ffffffff" }, { "time": 0.3, "color": "ff8c7aff" }, { "time": 0.8, "color": "ff8c7aff" }, { "time": 1.1, "color": "ffffffff" } ] }
      }
    }
  }
}
JSON

# Cool: dark glasses slide down onto the eyes, then a nod.
cat >"$data/emote_cool.json" <<JSON
{
  $SKELETON,
  "bones": [
    $HEAD_BONES,
    $EYE_BONES,
    { "name": "glasses", "parent": "head", "y": 16 },
    { "name": "mouth", "parent": "head", "x": 6, "y": -32, "rotation": 8 }
  ],
  "slots": [
    $FACE_SLOT,
    $EYE_SLOTS,
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" },
    { "name": "glasses", "bone": "glasses", "attachment": "emote_glasses" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    $EYE_SKINS,
    "mouth": { $(mouth "$FLAT") },
    "glasses": { "emote_glasses": { "width": 128, "height": 36 } }
  } } ],
  "animations": {
    "emote_cool": {
      "bones": {
        "glasses": { "translate": [ { "time": 0, "y": 90 }, { "time": 0.5 } ] },
        "head": { "rotate": [ { "time": 0 }, { "time": 0.5 }, { "time": 0.7, "angle": 6 }, { "time": 0.9 } ] }
      },
      "slots": {
        "glasses": { "color": [ { "time": 0, "color": "ffffff00" }, { "time": 0.2, "color": "ffffffff" } ] }
      }
    }
  }
}
JSON

# Surprise: brows and eyes go up, the mouth opens and the head jumps.
cat >"$data/emote_wow.json" <<JSON
{
  $SKELETON,
  "bones": [
    $HEAD_BONES,
    $EYE_BONES,
    { "name": "brow_l", "parent": "head", "x": -28, "y": 46, "rotation": 10 },
    { "name": "brow_r", "parent": "head", "x": 28, "y": 46, "rotation": -10 },
    { "name": "mouth", "parent": "head", "y": -34 }
  ],
  "slots": [
    $FACE_SLOT,
    $EYE_SLOTS,
    $BROW_SLOTS,
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth_o" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    $EYE_SKINS,
    $BROW_SKINS,
    "mouth": { "emote_mouth_o": { "width": 28, "height": 32 } }
  } } ],
  "animations": {
    "emote_wow": {
      "bones": {
        "head": { "translate": [ { "time": 0 }, { "time": 0.15, "y": 18 }, { "time": 0.35 } ] },
        "mouth": { "scale": [ { "time": 0, "x": 0.6, "y": 0.4 }, { "time": 0.15, "x": 1.1, "y": 1.25 }, { "time": 0.8 } ] },
        "eye_l": { "scale": [ { "time": 0 }, { "time": 0.15, "x": 1.2, "y": 1.35 }, { "time": 0.8 } ] },
        "eye_r": { "scale": [ { "time": 0 }, { "time": 0.15, "x": 1.2, "y": 1.35 }, { "time": 0.8 } ] },
        "brow_l": { "translate": [ { "time": 0, "y": -10 }, { "time": 0.15, "y": 4 }, { "time": 0.8 } ] },
        "brow_r": { "translate": [ { "time": 0, "y": -10 }, { "time": 0.15, "y": 4 }, { "time": 0.8 } ] }
      }
    }
  }
}
JSON

# Sleepy: shut eyes, a slow nod, and letters Z drifting up.
cat >"$data/emote_sleepy.json" <<JSON
{
  "skeleton": { "spine": "3.8-subset", "width": 190, "height": 210 },
  "bones": [
    $HEAD_BONES,
    { "name": "eye_l", "parent": "head", "x": -28, "y": 14 }, { "name": "eye_r", "parent": "head", "x": 28, "y": 14 },
    { "name": "mouth", "parent": "head", "y": -34 },
    { "name": "z1", "parent": "head", "x": 58, "y": 52 }, { "name": "z2", "parent": "head", "x": 70, "y": 70, "scaleX": 0.7, "scaleY": 0.7 }
  ],
  "slots": [
    $FACE_SLOT,
    { "name": "eye_l", "bone": "eye_l", "attachment": "emote_eye_shut" },
    { "name": "eye_r", "bone": "eye_r", "attachment": "emote_eye_shut" },
    { "name": "mouth", "bone": "mouth", "attachment": "emote_mouth" },
    { "name": "z1", "bone": "z1", "attachment": "emote_zzz" },
    { "name": "z2", "bone": "z2", "color": "ffffff00", "attachment": "emote_zzz" }
  ],
  "skins": [ { "name": "default", "attachments": {
    $FACE_SKIN,
    "eye_l": { "emote_eye_shut": { "width": 24, "height": 12 } },
    "eye_r": { "emote_eye_shut": { "width": 24, "height": 12 } },
    "mouth": { $(mouth "$FLAT") },
    "z1": { "emote_zzz": { "width": 28, "height": 32 } },
    "z2": { "emote_zzz": { "width": 28, "height": 32 } }
  } } ],
  "animations": {
    "emote_sleepy": {
      "bones": {
        "head": { "rotate": [ { "time": 0 }, { "time": 0.6, "angle": 7 }, { "time": 1.2 } ] },
        "mouth": { "scale": [ { "time": 0, "x": 0.5 }, { "time": 0.6, "x": 0.6, "y": 1.4 }, { "time": 1.2, "x": 0.5 } ] },
        "z1": { "translate": [ { "time": 0 }, { "time": 1.2, "x": 14, "y": 30 } ] },
        "z2": { "translate": [ { "time": 0.3 }, { "time": 1.2, "x": 18, "y": 34 } ] }
      },
      "slots": {
        "z1": { "color": [ { "time": 0, "color": "ffffffff" }, { "time": 0.9, "color": "ffffffff" }, { "time": 1.2, "color": "ffffff00" } ] },
        "z2": { "color": [ { "time": 0.3, "color": "ffffff00" }, { "time": 0.6, "color": "ffffffff" }, { "time": 1.2, "color": "ffffff40" } ] }
      }
    }
  }
}
JSON

# The reward chest's six animations (chest_anim.py).
python3 "$src/chest_anim.py" >"$data/chest_anim.scml"

# The chest opening, authored at twice the tablet's logical size, y up from the chest's bottom
# centre, angles counter-clockwise. Spin 0 turns towards larger angles, any other spin towards
# smaller ones. The body has a single key; no key names a pivot (the files' pivots apply).
cat >"$data/chest_opening.scml" <<'SCML'
<?xml version="1.0" encoding="UTF-8"?>
<spriter_data scml_version="1.0" generator="velmora make-animations.sh" generator_version="1">
  <folder id="0">
    <file id="0" name="chest_base.png" width="120" height="80" pivot_x="0.5" pivot_y="0"/>
    <file id="1" name="chest_lid.png" width="124" height="40" pivot_x="0" pivot_y="0"/>
    <file id="2" name="chest_glow.png" width="160" height="160" pivot_x="0.5" pivot_y="0.5"/>
    <file id="3" name="chest_coin.png" width="32" height="32" pivot_x="0.5" pivot_y="0.5"/>
  </folder>
  <entity id="0" name="chest">
    <animation id="0" name="open" length="1000" interval="100">
      <mainline>
        <key id="0" time="0">
          <object_ref id="0" timeline="2" key="0" z_index="0"/>
          <object_ref id="1" timeline="3" key="0" z_index="1"/>
          <object_ref id="2" timeline="0" key="0" z_index="2"/>
          <object_ref id="3" timeline="1" key="0" z_index="3"/>
        </key>
        <key id="1" time="600">
          <object_ref id="0" timeline="2" key="1" z_index="0"/>
          <object_ref id="1" timeline="3" key="1" z_index="1"/>
          <object_ref id="2" timeline="0" key="0" z_index="2"/>
          <object_ref id="3" timeline="1" key="1" z_index="3"/>
        </key>
        <key id="2" time="1000">
          <object_ref id="0" timeline="2" key="2" z_index="0"/>
          <object_ref id="1" timeline="3" key="2" z_index="1"/>
          <object_ref id="2" timeline="0" key="0" z_index="2"/>
          <object_ref id="3" timeline="1" key="2" z_index="3"/>
        </key>
      </mainline>
      <timeline id="0" name="base">
        <key id="0" spin="0"><object folder="0" file="0" x="0" y="0" angle="0"/></key>
      </timeline>
      <timeline id="1" name="lid">
        <key id="0" time="0" spin="0"><object folder="0" file="1" x="-62" y="80" angle="0"/></key>
        <key id="1" time="600" spin="0"><object folder="0" file="1" x="-62" y="80" angle="55"/></key>
        <key id="2" time="1000" spin="0"><object folder="0" file="1" x="-62" y="80" angle="55"/></key>
      </timeline>
      <timeline id="2" name="glow">
        <key id="0" time="0" spin="0"><object folder="0" file="2" x="0" y="100" angle="0" a="0" scale_x="0.4" scale_y="0.4"/></key>
        <key id="1" time="600" spin="0"><object folder="0" file="2" x="0" y="110" angle="0" a="1" scale_x="1.1" scale_y="1.1"/></key>
        <key id="2" time="1000" spin="0"><object folder="0" file="2" x="0" y="110" angle="0" a="0.8" scale_x="1" scale_y="1"/></key>
      </timeline>
      <timeline id="3" name="coin">
        <key id="0" time="0" spin="1"><object folder="0" file="3" x="0" y="40" angle="0" a="0"/></key>
        <key id="1" time="600" spin="1"><object folder="0" file="3" x="0" y="200" angle="270" a="1"/></key>
        <key id="2" time="1000" spin="1"><object folder="0" file="3" x="0" y="240" angle="180" a="1"/></key>
      </timeline>
    </animation>
  </entity>
</spriter_data>
SCML

# The roulette button's wheel: its own atlas "atlas_roulette" (loaded by whoever shows the button)
# and the Spriter model "roulette_button.scml", authored at twice the tablet's logical size, y up
# from the wheel's centre. Animations: 0 still, 1 a wind-up (the wheel draws back), 2 one spin.
cat >"$data/roulette_button.scml" <<'SCML'
<?xml version="1.0" encoding="UTF-8"?>
<spriter_data scml_version="1.0" generator="velmora make-animations.sh" generator_version="1">
  <folder id="0">
    <file id="0" name="roulette_wheel.png" width="192" height="192" pivot_x="0.5" pivot_y="0.5"/>
    <file id="1" name="roulette_hub.png" width="60" height="80" pivot_x="0.5" pivot_y="0.35"/>
  </folder>
  <entity id="0" name="roulette">
    <animation id="0" name="still" length="100" interval="100">
      <mainline>
        <key id="0" time="0">
          <object_ref id="0" timeline="0" key="0" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
      </mainline>
      <timeline id="0" name="wheel">
        <key id="0" spin="0"><object folder="0" file="0" x="0" y="0" angle="0"/></key>
      </timeline>
      <timeline id="1" name="hub">
        <key id="0" spin="0"><object folder="0" file="1" x="0" y="0" angle="0"/></key>
      </timeline>
    </animation>
    <animation id="1" name="wind_up" length="600" interval="100">
      <mainline>
        <key id="0" time="0">
          <object_ref id="0" timeline="0" key="0" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
        <key id="1" time="300">
          <object_ref id="0" timeline="0" key="1" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
        <key id="2" time="600">
          <object_ref id="0" timeline="0" key="2" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
      </mainline>
      <timeline id="0" name="wheel">
        <key id="0" time="0" spin="0"><object folder="0" file="0" x="0" y="0" angle="0"/></key>
        <key id="1" time="300" spin="0"><object folder="0" file="0" x="0" y="0" angle="30"/></key>
        <key id="2" time="600" spin="-1"><object folder="0" file="0" x="0" y="0" angle="0"/></key>
      </timeline>
      <timeline id="1" name="hub">
        <key id="0" spin="0"><object folder="0" file="1" x="0" y="0" angle="0"/></key>
      </timeline>
    </animation>
    <animation id="2" name="spin" length="1200" interval="100">
      <mainline>
        <key id="0" time="0">
          <object_ref id="0" timeline="0" key="0" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
        <key id="1" time="600">
          <object_ref id="0" timeline="0" key="1" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
        <key id="2" time="1200">
          <object_ref id="0" timeline="0" key="2" z_index="0"/>
          <object_ref id="1" timeline="1" key="0" z_index="1"/>
        </key>
      </mainline>
      <timeline id="0" name="wheel">
        <key id="0" time="0" spin="-1"><object folder="0" file="0" x="0" y="0" angle="360"/></key>
        <key id="1" time="600" spin="-1"><object folder="0" file="0" x="0" y="0" angle="180"/></key>
        <key id="2" time="1200" spin="-1"><object folder="0" file="0" x="0" y="0" angle="0"/></key>
      </timeline>
      <timeline id="1" name="hub">
        <key id="0" spin="0"><object folder="0" file="1" x="0" y="0" angle="0"/></key>
      </timeline>
    </animation>
  </entity>
</spriter_data>
SCML

if [ "$(cd "$data" && ls | sort)" != "$(printf '%s\n' $files | sort)" ]; then
  echo "make-animations.sh: the files written differ from its list" >&2
  exit 1
fi
mkdir -p "$out"
for file in $files; do
  mv "$data/$file" "$out/$file"
done
