#!/usr/bin/env bash
# A stitcher ended by SIGTERM or SIGINT ends by that signal, writes nothing to standard
# error, and leaves none of its temporary files:
# - when its X server ends by the same signal (the end of a desktop session, Ctrl+C on
#   xvfb-run), first or at the same time: no "X I/O error";
# - in the middle of a save ("Save a user's INI file", held in its flush by the preloaded
#   hold_save library): the save's new file goes, and no settings file appears.
# Each run has an X server of its own (Xvfb) and a copy of the stitcher in a scratch folder.
# Usage: quiet_end.sh path/to/QVX3 path/to/libqvx_hold_save.so
set -euo pipefail
program="$(realpath "$1")"
hold="$(realpath "$2")"
scratch="$(mktemp -d)"
xserver="" stitcher=""
cleanup() {
  for pid in $stitcher $xserver; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() {
  echo "quiet_end: $*" >&2
  failed=1
}

# Starts an X server of its own and the stitcher on it ($1: a library to preload, or
# empty), and waits for the start screen; leaves $xserver, $stitcher and $screen (the
# start screen's top left corner, "X Y"). Both take SIGINT as a terminal gives it (a
# script's background commands would ignore it).
start() {
  rm -f "$scratch/display" "$scratch"/stderr.txt
  env --default-signal=INT Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp \
    5>"$scratch/display" 2>/dev/null &
  xserver=$!
  for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$scratch/display")"
  (cd "$scratch" && exec env --default-signal=INT SDL_AUDIODRIVER=dummy LD_PRELOAD="$1" \
    ./"$(basename "$program")" >stdout.txt 2>stderr.txt) &
  stitcher=$!
  screen=""
  for _ in $(seq 1 200); do
    screen="$(xwininfo -root -tree 2>/dev/null | sed -n 's/.*Vexa Fisheye Redurud".* +\([0-9]*\)+\([0-9]*\)$/\1 \2/p' | head -1)"
    [ -n "$screen" ] && break
    sleep 0.1
  done
  [ -n "$screen" ] || fail "the start screen never showed"
}

# Waits for the stitcher and checks that it ended by signal $1 and wrote nothing to
# standard error ($2 names the case).
expect_quiet_end() {
  local status=0
  wait "$stitcher" || status=$?
  stitcher=""
  [ "$status" -eq $((128 + $(kill -l "$1"))) ] || fail "$2: the stitcher ended with $status, not by SIG$1"
  if [ -s "$scratch/stderr.txt" ]; then
    fail "$2: the stitcher wrote to standard error: $(cat "$scratch/stderr.txt")"
  fi
  if ls -A "$scratch" | grep -q '\.tmp$'; then
    fail "$2: temporary files are left: $(ls -A "$scratch" | grep '\.tmp$')"
  fi
}

cp "$program" "$scratch/"

# The X server goes first, the stitcher's own signal comes a moment later; then both at once.
for signal in TERM INT; do
  start ""
  sleep 0.5
  if [ "$signal" = TERM ]; then
    kill -TERM "$xserver"
    sleep 0.2
    kill -TERM "$stitcher" 2>/dev/null || true  # gone already: the check below tells how
  else
    kill -INT "$xserver" "$stitcher" 2>/dev/null || true
  fi
  expect_quiet_end "$signal" "with its X server ended by SIG$signal"
  wait "$xserver" 2>/dev/null || true
  xserver=""
done

# In the middle of a save: "Start", then Options > Save a user's INI file (Alt+O, S).
start "$hold"
read -r x y <<<"$screen"
xdotool mousemove $((x + 298)) $((y + 218)) click 1
for _ in $(seq 1 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Tools"' && break
  sleep 0.1
done
xdotool mousemove 300 40 key alt+o
sleep 0.3
xdotool key s
held=""
for _ in $(seq 1 100); do
  held="$(ls -A "$scratch" | grep '\.tmp$' || true)"
  [ -n "$held" ] && break
  sleep 0.1
done
[ -n "$held" ] || fail "the save never started"
kill -TERM "$stitcher"
expect_quiet_end TERM "in the middle of a save"
[ ! -e "$scratch/QVX.INI" ] || fail "the unfinished save left a settings file"

[ "$failed" -eq 0 ] && echo "quiet_end: ended by the signal, quietly, without temporary files"
exit $failed
