#!/usr/bin/env bash
# A start on a machine without a sound card writes nothing to standard error: the
# stitcher (a copy in a scratch folder, so that its log and settings stay there) starts
# with SDL's ALSA driver pointed at a card that does not exist, shows its start screen
# and its looping sound finds no device; then it is ended.
# Usage: quiet_start.sh path/to/QVX3 (under a display, as the window tests run).
set -euo pipefail
program="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/"
cd "$scratch"
SDL_AUDIODRIVER=alsa ALSA_CARD=99 "./$(basename "$program")" >stdout.txt 2>stderr.txt &
pid=$!
shown=""
for _ in $(seq 1 200); do
  if xwininfo -root -tree 2>/dev/null | grep -q "Vexa Fisheye Redurud"; then
    shown=yes
    break
  fi
  sleep 0.1
done
sleep 1  # the start screen's sound has asked for the device
kill -TERM "$pid"
wait "$pid" || true
if [ -z "$shown" ]; then
  echo "quiet_start: the start screen never showed" >&2
  exit 1
fi
if [ -s stderr.txt ]; then
  echo "quiet_start: the start wrote to standard error:" >&2
  cat stderr.txt >&2
  exit 1
fi
echo "quiet_start: nothing on standard error"
