#!/usr/bin/env bash
# Writes the smile panel's eight emoji categories, one line each, from the Unicode emoji test data
# (Debian's unicode-data):
#   make-categories.sh [EMOJI_TEST_TXT] > Resources/cards/emoji_categories.txt
# Fully-qualified emoji of Emoji 12.0 and earlier in the data's order, ZWJ sequences, keycaps and
# flags included, nothing with a skin-tone modifier. Lines: smileys and people, animals and nature,
# food and drink, activities, travel and places, objects, symbols, flags.
set -euo pipefail
data=${1:-/usr/share/unicode/emoji/emoji-test.txt}
LC_ALL=C awk '
  function utf8(cp) {
    if (cp < 128) return sprintf("%c", cp)
    if (cp < 2048) return sprintf("%c%c", 192 + int(cp / 64), 128 + cp % 64)
    if (cp < 65536) return sprintf("%c%c%c", 224 + int(cp / 4096), 128 + int(cp / 64) % 64, 128 + cp % 64)
    return sprintf("%c%c%c%c", 240 + int(cp / 262144), 128 + int(cp / 4096) % 64, 128 + int(cp / 64) % 64, 128 + cp % 64)
  }
  function hex(s,   v, i, c) {
    v = 0
    for (i = 1; i <= length(s); i++) {
      c = index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
      v = v * 16 + c
    }
    return v
  }
  BEGIN {
    line["Smileys & Emotion"] = 1; line["People & Body"] = 1; line["Animals & Nature"] = 2
    line["Food & Drink"] = 3; line["Activities"] = 4; line["Travel & Places"] = 5
    line["Objects"] = 6; line["Symbols"] = 7; line["Flags"] = 8
  }
  /^# group: / { group = substr($0, 10); next }
  /^#/ || !/; fully-qualified/ { next }
  {
    if (!(group in line)) next
    # "# <emoji> E<version> <name>": the version this emoji came with.
    if (!match($0, /# [^ ]+ E[0-9]+\.[0-9]+ /)) next
    version = substr($0, RSTART, RLENGTH); sub(/^# [^ ]+ E/, "", version); sub(/ $/, "", version)
    split(version, v, ".")
    if (v[1] + 0 > 12 || (v[1] + 0 == 12 && v[2] + 0 > 0)) next
    n = split(substr($0, 1, index($0, ";") - 1), cps, " ")
    text = ""
    for (i = 1; i <= n; i++) {
      cp = hex(cps[i])
      if (cp >= 127995 && cp <= 127999) next  # U+1F3FB..U+1F3FF, the skin tones
      text = text utf8(cp)
    }
    out[line[group]] = out[line[group]] text
  }
  END { for (i = 1; i <= 8; i++) print out[i] }
' "$data"
