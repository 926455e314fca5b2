#!/usr/bin/env bash
# Synthesises the game's sounds with sox into OUT_DIR and copies "sounds.xml" beside them.
# Usage: make-sounds.sh OUT_DIR [FILE...]   only the named sounds (e.g. request.ogg) when given
#        make-sounds.sh --list              the files it makes, one a line
# Each sound is made on its own, so a build can make them side by side.
set -euo pipefail
sounds="button_sound.ogg request.ogg notification.ogg notification_sound.mp3 mech_movement.ogg wrap_scroll.ogg
  tab_sound.ogg checker_move_3.ogg checker_move_1.ogg checker_move_2.ogg horn_lose.ogg dice_pair_3.ogg
  timer_tick.ogg restore_timer.ogg magic_wind.ogg checker_up_1.ogg checker_up_2.ogg checker_up_3.ogg
  chip_denied.ogg dice_single_1.ogg dice_single_2.ogg dice_single_3.ogg dice_pair_1.ogg dice_pair_2.ogg
  score_counter.ogg coins_counter.ogg menu_theme.ogg shop_theme.ogg start_game.ogg finish_game.ogg
  ready_sound.ogg start_matching.ogg finish_matching.ogg chest_dropped.ogg chest_open.ogg
  chest_ambience.ogg card_open.ogg chest_closed.ogg"
if [ "${1:-}" = --list ]; then
  printf '%s\n' $sounds sounds.xml
  exit 0
fi
out=${1:?usage: make-sounds.sh OUT_DIR [FILE...]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=22050

# -R: sox seeds its noise and dither alike every run, so a sound comes out the same bytes each build.
mono() { sox -R -q -n -r "$rate" -c 1 "$@"; }

# A three-note bell for incoming messages.
bell() {
  mono "$tmp/n1.wav" synth 0.1 sine C6 fade q 0.005 0.1 0.05
  mono "$tmp/n2.wav" synth 0.1 sine E6 fade q 0.005 0.1 0.05
  mono "$tmp/n3.wav" synth 0.3 sine G6 fade q 0.005 0.3 0.25
}

# Music: slow chords that loop without a seam (the fades meet at zero).
chords() {
  local name=$1; shift
  local parts=()
  local n=0
  for chord in "$@"; do
    read -r a b c <<<"$chord"
    # Three voices, one a channel, mixed down to one channel (the player takes mono or stereo).
    sox -R -q -n -r "$rate" -c 3 "$tmp/${name}v$n.wav" synth 2 sine "$a" sine "$b" sine "$c"
    sox -R -q "$tmp/${name}v$n.wav" -c 1 "$tmp/$name$n.wav" remix - tremolo 3 20 fade h 0.3 2 0.5 vol 0.3
    parts+=("$tmp/$name$n.wav")
    n=$((n + 1))
  done
  sox -R -q "${parts[@]}" "$out/$name.ogg"
}

synthesise() {
  case $1 in
  # A soft key click.
  button_sound.ogg)
    mono "$out/button_sound.ogg" synth 0.05 sine 1400 fade q 0.002 0.05 0.04 vol 0.7 ;;
  # Two rising notes: someone asks something of the player.
  request.ogg)
    mono "$tmp/r1.wav" synth 0.12 pluck E5 fade q 0.005 0.12 0.06
    mono "$tmp/r2.wav" synth 0.22 pluck A5 fade q 0.005 0.22 0.15
    sox -R -q "$tmp/r1.wav" "$tmp/r2.wav" "$out/request.ogg" ;;
  notification.ogg)
    bell
    sox -R -q "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$out/notification.ogg" vol 0.8 ;;
  # The same bell for the desktop's reminders, in the format their sound hint names.
  notification_sound.mp3)
    bell
    sox -R -q "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$out/notification_sound.mp3" vol 0.8 ;;
  # A mechanical slide: filtered noise that swells and fades.
  mech_movement.ogg)
    mono "$out/mech_movement.ogg" synth 0.35 brownnoise fade t 0.08 0.35 0.2 lowpass 900 vol 0.9 ;;
  # Paper unrolling: a short rustle of noise that opens up.
  wrap_scroll.ogg)
    mono "$out/wrap_scroll.ogg" synth 0.4 pinknoise fade t 0.02 0.4 0.25 highpass 1200 lowpass 5000 tremolo 30 60 vol 0.7 ;;
  # A tab turned over: a soft double tick.
  tab_sound.ogg)
    mono "$tmp/t1.wav" synth 0.025 sine 900 fade q 0.002 0.025 0.02 pad 0 0.03
    mono "$tmp/t2.wav" synth 0.03 sine 1200 fade q 0.002 0.03 0.025
    sox -R -q "$tmp/t1.wav" "$tmp/t2.wav" "$out/tab_sound.ogg" vol 0.6 ;;
  # A checker set down on wood: a short low pluck.
  checker_move_3.ogg)
    mono "$out/checker_move_3.ogg" synth 0.09 pluck G2 fade q 0.001 0.09 0.07 lowpass 1800 vol 1.2 ;;
  # Checkers set down on wood, two more voicings of the pluck above.
  checker_move_1.ogg)
    mono "$out/checker_move_1.ogg" synth 0.09 pluck E2 fade q 0.001 0.09 0.07 lowpass 1600 vol 1.2 ;;
  checker_move_2.ogg)
    mono "$out/checker_move_2.ogg" synth 0.08 pluck A2 fade q 0.001 0.08 0.06 lowpass 2000 vol 1.1 ;;
  # A checker hit and sent to the bar: a short falling horn.
  horn_lose.ogg)
    mono "$out/horn_lose.ogg" synth 0.45 sawtooth 330-180 fade q 0.02 0.45 0.2 lowpass 1400 vol 0.5 ;;
  # Dice rattling: short knocks of noise with gaps between them.
  dice_pair_3.ogg)
    for i in 1 2 3 4; do
      mono "$tmp/d$i.wav" synth 0.03 whitenoise vol 0.6 fade q 0.001 0.03 0.025 highpass $((900 + i * 350)) pad 0 0.0$((i + 2))
    done
    sox -R -q "$tmp"/d1.wav "$tmp"/d2.wav "$tmp"/d3.wav "$tmp"/d4.wav "$out/dice_pair_3.ogg" vol 0.8 ;;
  # Turn timer: a dry clock tick, and a rising two-tone chime when a paused clock runs again.
  timer_tick.ogg)
    mono "$out/timer_tick.ogg" synth 0.04 square 2200 vol 0.4 fade q 0.001 0.04 0.035 lowpass 3500 ;;
  restore_timer.ogg)
    mono "$tmp/rt1.wav" synth 0.09 sine A5 fade q 0.004 0.09 0.05
    mono "$tmp/rt2.wav" synth 0.18 sine E6 fade q 0.004 0.18 0.14
    sox -R -q "$tmp/rt1.wav" "$tmp/rt2.wav" "$out/restore_timer.ogg" vol 0.7 ;;
  # A magic breeze for gifts and rewards: airy noise that swells and fades under a rising shimmer.
  magic_wind.ogg)
    mono "$tmp/w1.wav" synth 1.2 pinknoise fade h 0.35 1.2 0.6 highpass 600 lowpass 4000 tremolo 5 35 vol 0.5
    mono "$tmp/w2.wav" synth 1.2 sine 1200-2400 fade h 0.3 1.2 0.7 tremolo 12 60 vol 0.15
    sox -R -q -m "$tmp/w1.wav" "$tmp/w2.wav" "$out/magic_wind.ogg" ;;
  # Picking a checker up off the board: a light, dry tick in three voicings.
  checker_up_1.ogg)
    mono "$out/checker_up_1.ogg" synth 0.05 pluck C4 fade q 0.001 0.05 0.04 highpass 400 lowpass 3000 vol 0.9 ;;
  checker_up_2.ogg)
    mono "$out/checker_up_2.ogg" synth 0.05 pluck D4 fade q 0.001 0.05 0.04 highpass 400 lowpass 3200 vol 0.9 ;;
  checker_up_3.ogg)
    mono "$out/checker_up_3.ogg" synth 0.05 pluck F4 fade q 0.001 0.05 0.04 highpass 400 lowpass 2800 vol 0.9 ;;
  # A move the rules do not allow: a low double buzz.
  chip_denied.ogg)
    mono "$tmp/cd1.wav" synth 0.08 square 140 fade q 0.005 0.08 0.03 lowpass 900 pad 0 0.04
    mono "$tmp/cd2.wav" synth 0.1 square 120 fade q 0.005 0.1 0.05 lowpass 900
    sox -R -q "$tmp/cd1.wav" "$tmp/cd2.wav" "$out/chip_denied.ogg" vol 0.5 ;;
  # One die thrown: a short rattle of three knocks, in three voicings.
  dice_single_[123].ogg)
    v=${1#dice_single_}
    v=${v%.ogg}
    for i in 1 2 3; do
      mono "$tmp/s$v$i.wav" synth 0.025 whitenoise vol 0.45 fade q 0.001 0.025 0.02 highpass $((700 + v * 150 + i * 300)) pad 0 0.0$((i + v))
    done
    sox -R -q "$tmp/s${v}1.wav" "$tmp/s${v}2.wav" "$tmp/s${v}3.wav" "$out/dice_single_$v.ogg" vol 0.8 ;;
  # Two dice thrown: two more voicings of the rattle above.
  dice_pair_[12].ogg)
    v=${1#dice_pair_}
    v=${v%.ogg}
    for i in 1 2 3 4; do
      mono "$tmp/p$v$i.wav" synth 0.03 whitenoise vol 0.45 fade q 0.001 0.03 0.025 highpass $((800 + v * 200 + i * 300)) pad 0 0.0$((i + v + 1))
    done
    sox -R -q "$tmp/p${v}1.wav" "$tmp/p${v}2.wav" "$tmp/p${v}3.wav" "$tmp/p${v}4.wav" "$out/dice_pair_$v.ogg" vol 0.8 ;;
  # The score goes up: a quick rising run of bright ticks.
  score_counter.ogg)
    for n in 1 2 3 4 5; do
      mono "$tmp/sc$n.wav" synth 0.05 sine $((900 + n * 160)) fade q 0.002 0.05 0.03 pad 0 0.02
    done
    sox -R -q "$tmp"/sc1.wav "$tmp"/sc2.wav "$tmp"/sc3.wav "$tmp"/sc4.wav "$tmp"/sc5.wav "$out/score_counter.ogg" vol 0.6 ;;
  # Coins counted into a balance: a quick patter of bright metallic clinks.
  coins_counter.ogg)
    for n in 1 2 3 4 5 6; do
      mono "$tmp/cc$n.wav" synth 0.04 sine $((2600 + (n % 3) * 420)) fade q 0.001 0.04 0.035 pad 0 0.03
    done
    sox -R -q "$tmp"/cc1.wav "$tmp"/cc2.wav "$tmp"/cc3.wav "$tmp"/cc4.wav "$tmp"/cc5.wav "$tmp"/cc6.wav "$out/coins_counter.ogg" vol 0.5 ;;
  menu_theme.ogg)
    chords menu_theme "C3 E3 G3" "A2 C3 E3" "F2 A2 C3" "G2 B2 D3" ;;
  shop_theme.ogg)
    chords shop_theme "D3 F#3 A3" "G3 B3 D4" "E3 G3 B3" "A2 C#3 E3" ;;
  # The start of a match: a rising major arpeggio ending on a held octave.
  start_game.ogg)
    mono "$tmp/sg1.wav" synth 0.12 pluck C5 fade q 0.005 0.12 0.06
    mono "$tmp/sg2.wav" synth 0.12 pluck E5 fade q 0.005 0.12 0.06
    mono "$tmp/sg3.wav" synth 0.12 pluck G5 fade q 0.005 0.12 0.06
    mono "$tmp/sg4.wav" synth 0.5 pluck C6 fade q 0.005 0.5 0.35
    sox -R -q "$tmp/sg1.wav" "$tmp/sg2.wav" "$tmp/sg3.wav" "$tmp/sg4.wav" "$out/start_game.ogg" vol 0.8 ;;
  # The end of a match: a slow falling cadence of two bell tones over a soft low note.
  finish_game.ogg)
    mono "$tmp/fg1.wav" synth 0.35 sine G5 sine D5 fade q 0.01 0.35 0.2
    mono "$tmp/fg2.wav" synth 0.9 sine C5 sine G4 fade q 0.01 0.9 0.7
    sox -R -q "$tmp/fg1.wav" "$tmp/fg2.wav" "$out/finish_game.ogg" vol 0.6 ;;
  # The countdown about to begin: one clear double chime.
  ready_sound.ogg)
    mono "$tmp/rs1.wav" synth 0.08 sine E6 fade q 0.003 0.08 0.05 pad 0 0.04
    mono "$tmp/rs2.wav" synth 0.25 sine B6 fade q 0.003 0.25 0.2
    sox -R -q "$tmp/rs1.wav" "$tmp/rs2.wav" "$out/ready_sound.ogg" vol 0.6 ;;
  # The search for an opponent begins: a soft sonar ping that echoes away.
  start_matching.ogg)
    mono "$tmp/sm1.wav" synth 0.35 sine 880 fade q 0.004 0.35 0.3 pad 0 0.05
    mono "$tmp/sm2.wav" synth 0.3 sine 880 fade q 0.004 0.3 0.28 vol 0.35
    sox -R -q "$tmp/sm1.wav" "$tmp/sm2.wav" "$out/start_matching.ogg" vol 0.6 ;;
  # An opponent is found: two quick rising notes and a bright chord.
  finish_matching.ogg)
    mono "$tmp/fm1.wav" synth 0.08 pluck G5 fade q 0.003 0.08 0.04
    mono "$tmp/fm2.wav" synth 0.08 pluck C6 fade q 0.003 0.08 0.04
    mono "$tmp/fm3.wav" synth 0.45 sine C6 sine E6 sine G6 fade q 0.005 0.45 0.35
    sox -R -q "$tmp/fm1.wav" "$tmp/fm2.wav" "$tmp/fm3.wav" "$out/finish_matching.ogg" vol 0.6 ;;
  # The reward chest. Landing: a heavy wooden thud with a short rattle.
  chest_dropped.ogg)
    mono "$tmp/cx1.wav" synth 0.25 sine 70-45 fade q 0.002 0.25 0.2 vol 0.9
    mono "$tmp/cx2.wav" synth 0.12 brownnoise fade q 0.002 0.12 0.1 lowpass 700 vol 0.6
    sox -R -q -m "$tmp/cx1.wav" "$tmp/cx2.wav" "$out/chest_dropped.ogg" ;;
  # Opening: a creaking hinge that rises into a bright chord.
  chest_open.ogg)
    mono "$tmp/co1.wav" synth 0.35 sawtooth 180-260 fade q 0.02 0.35 0.1 lowpass 900 tremolo 18 60 vol 0.35
    mono "$tmp/co2.wav" synth 0.6 sine C5 sine E5 sine G5 fade q 0.01 0.6 0.45 vol 0.5
    sox -R -q "$tmp/co1.wav" "$tmp/co2.wav" "$out/chest_open.ogg" ;;
  # Waiting open: a soft, slowly shimmering hum (played in a loop).
  chest_ambience.ogg)
    mono "$out/chest_ambience.ogg" synth 2.0 sine 440 sine 660 tremolo 3 40 fade q 0.05 2.0 0.05 vol 0.12 ;;
  # A card thrown out: a quick rising whoosh.
  card_open.ogg)
    mono "$out/card_open.ogg" synth 0.3 pinknoise fade t 0.02 0.3 0.2 highpass 1500 lowpass 7000 bend 0,600,0.25 vol 0.5 ;;
  # Closing: the lid falling shut.
  chest_closed.ogg)
    mono "$tmp/cc1.wav" synth 0.15 sawtooth 240-160 fade q 0.01 0.15 0.05 lowpass 800 vol 0.3
    mono "$tmp/cc2.wav" synth 0.2 sine 90-55 fade q 0.002 0.2 0.15 vol 0.9
    sox -R -q "$tmp/cc1.wav" "$tmp/cc2.wav" "$out/chest_closed.ogg" ;;
  sounds.xml)
    cp "$here/sounds.xml" "$out/sounds.xml" ;;
  *)
    echo "make-sounds.sh: no sound $1" >&2
    return 1 ;;
  esac
}

[ $# -gt 0 ] || set -- $sounds sounds.xml
for file in "$@"; do
  synthesise "$file"
done
