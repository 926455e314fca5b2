#!/usr/bin/env bash
# The whole program against what a hostile user or a broken disk leaves in its data folder: every
# start must end cleanly, in bounded time, keeping or replacing its files with valid ones.
# Usage: HostileDisk.sh <velmora> <scratch folder>
set -uo pipefail
velmora=$1
work=$2
rm -rf "$work"
failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

# A fresh home for each case; $D is the data folder.
start_case() {
  case=$1
  home="$work/$case"
  D="$home/.local/share/velmora"
  mkdir -p "$D"
}
run() {
  HOME="$home" XDG_DATA_HOME= XDG_CACHE_HOME= VELMORA_DATA_DIR= VELMORA_CACHE_DIR= ALSOFT_DRIVERS=null \
    timeout -k 5 90 "$velmora" --headless --frames 60 >"$home/out.txt" 2>"$home/err.txt"
  status=$?
  [ "$status" -eq 0 ] || fail "ended with $status: $(tail -3 "$home/err.txt")"
}
header() { od -An -tx1 -N8 "$1" | tr -d ' \n'; }
expect_record() { # file, hex header of version and length
  [ -f "$2" ] && [ ! -L "$2" ] || { fail "$2 is not a regular file"; return; }
  [[ "$(header "$2")" == "$1"* ]] || fail "$2 starts with $(header "$2"), not $1"
}
config_ok() { expect_record 20000000 "$D/config.bin"; }
vision_ok() { expect_record 0400000024000000 "$D/vision.bin"; }
# "vision.bin" of version 4 with a report time and the counters 1 2 3 4 10.
write_vision() {
  printf '\x04\x00\x00\x00\x24\x00\x00\x00\x00\x00\x80\x3f\x05\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x0a\x00\x00\x00' >"$1"
}

for name in config.bin vision.bin; do
  start_case "huge-$name"; truncate -s 64G "$D/$name"; run; config_ok; vision_ok
  start_case "fifo-$name"; mkfifo "$D/$name"; run; config_ok; vision_ok
  start_case "zero-$name"; ln -s /dev/zero "$D/$name"; run; config_ok; vision_ok
  [ -c /dev/zero ] || fail "/dev/zero was replaced"
done

start_case crash-fifo; mkdir -p "$D/Crashreports"; mkfifo "$D/Crashreports/report_1.log"; run
[ -p "$D/Crashreports/report_1.log" ] || fail "the FIFO was deleted"
start_case crash-zero; mkdir -p "$D/Crashreports"; ln -s /dev/zero "$D/Crashreports/report_1.log"; run
[ -L "$D/Crashreports/report_1.log" ] || fail "the link was deleted"

# Saves killed half-way: their temporaries go, a stranger's file of the same shape stays.
start_case temporaries
for name in config.bin.Ab12Cd vision.bin.Xy34Zw notes.txt.Ab12Cd; do echo x >"$D/$name"; done
touch -d '1 hour ago' "$D"/*.??????
run
[ ! -e "$D/config.bin.Ab12Cd" ] && [ ! -e "$D/vision.bin.Xy34Zw" ] || fail "stale temporaries are left: $(ls "$D")"
[ -e "$D/notes.txt.Ab12Cd" ] || fail "a file not ours was removed"

# Without the second start-up phase (no packaged pack list) the counters stay as they were.
start_case counters
write_vision "$D/vision.bin"; cp "$D/vision.bin" "$home/vision.before"
mkdir -p "$home/no-assets"
HOME="$home" XDG_DATA_HOME= VELMORA_DATA_DIR= VELMORA_CACHE_DIR= VELMORA_ASSET_DIR="$home/no-assets" ALSOFT_DRIVERS=null \
  timeout -k 5 90 "$velmora" --headless --frames 60 >"$home/out.txt" 2>"$home/err.txt" || fail "ended with $?"
cmp -s "$D/vision.bin" "$home/vision.before" || fail "vision.bin changed: $(od -An -tx1 "$D/vision.bin")"

# A save that cannot happen says so on standard error, and the run still ends well.
start_case unsaved; mkdir "$D/config.bin"; run
grep -q 'config.bin' "$home/err.txt" || fail "no word of the failed save on standard error: $(cat "$home/err.txt")"

rm -rf "$work"
[ "$failures" -eq 0 ] && echo "hostile disk: every case passed"
exit $((failures > 0))
