#!/usr/bin/env bash
# Times the stitch road of both builds in one run: two and three generated 4000 x 3000
# fisheye JPEGs, each set through bench/stitch_pipeline to a written JPEG panorama, the two
# roads taken in turn RUNS times. Prints every total, the medians and their ratio (two
# shots over three). Not part of CI.
#
#   bench/pipeline_two_vs_three.sh [RUNS]     (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
scripts/build >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for n in 2 3; do
  build/bench/make_fisheye_set --fisheyes "$n" --height 3000 --out "$work/set$n" >/dev/null
done
total() {
  build/bench/stitch_pipeline --fisheyes "$1" --out "$work/pano$1.jpg" "$work/set$1"/shot_*.jpg |
    awk '/^total:/ {print $2}'
}
for _ in $(seq "$runs"); do
  echo "3 $(total 3)"
  echo "2 $(total 2)"
done | sort -k1,1 -k2,2n | awk '
  { t[$1] = t[$1] " " $2; v[$1, ++c[$1]] = $2 }
  END {
    m3 = v[3, int((c[3] + 1) / 2)]; m2 = v[2, int((c[2] + 1) / 2)]
    print "three shots (s):" t[3]; print "two shots (s):" t[2]
    printf "median: three %.3f s, two %.3f s, ratio %.3f\n", m3, m2, m2 / m3
  }'
