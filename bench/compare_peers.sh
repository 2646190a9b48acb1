#!/usr/bin/env bash
# Times the whole stitch road (bench/stitch_pipeline: files in, JPEG panorama out) against
# the tools a photographer would use instead: Hugin's nona (remapping every shot) followed
# by enblend (seams), on one generated set of three 4000 x 3000 circular fisheye JPEGs to a
# 6000 x 3000 equirectangular panorama. enblend runs with both of its seam finders: its
# default (graph cut) and the nearest-feature transform. Ours runs once untimed, then RUNS
# times (median, fastest, slowest and their spread), the peers once each; the ratios are ours'
# median over each peer's time. Installs the peers (Debian: hugin-tools, enblend) when they
# are missing. Not part of CI.
#
#   bench/compare_peers.sh [HEIGHT [RUNS [CORES]]]   (defaults 3000, 5, every core)
#
# With CORES, every program of the comparison runs on the first CORES cores only.
set -euo pipefail
cd "$(dirname "$0")/.."
height="${1:-3000}"
runs="${2:-5}"
cores="${3:-$(nproc)}"
pin=(taskset -c "0-$((cores - 1))")

missing=()
command -v nona >/dev/null 2>&1 || missing+=(hugin-tools)
command -v enblend >/dev/null 2>&1 || missing+=(enblend)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
scripts/build >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/bench/make_fisheye_set --fisheyes 3 --height "$height" --out "$work" >"$work/truth.txt"
width=$((height / 3 * 4))
field="$(awk '/^field of view:/ {print $4}' "$work/truth.txt")"
diameter="$(awk '/^diameter:/ {print $2}' "$work/truth.txt")"

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", b - a}'; }

# Ours: decode, detect, cut, lens scale, projection, compose, seams, JPEG. One run first,
# untimed in the figures but printed: the timed runs then start alike, with the shots in
# the page cache and the memory of the machine handed out before (on a virtual machine the
# first touch of memory that another process gave back also costs a fault of the host).
t0="$(seconds)"
"${pin[@]}" build/bench/stitch_pipeline --fisheyes 3 --out "$work/ours.jpg" \
  "$work"/shot_000{1,2,3}.jpg >"$work/ours.txt"
first="$(elapsed "$t0" "$(seconds)")"
times=()
for _ in $(seq "$runs"); do
  t0="$(seconds)"
  "${pin[@]}" build/bench/stitch_pipeline --fisheyes 3 --out "$work/ours.jpg" \
    "$work"/shot_000{1,2,3}.jpg >"$work/ours.txt"
  t1="$(seconds)"
  times+=("$(elapsed "$t0" "$t1")")
done
read -r ours fastest slowest < <(printf '%s\n' "${times[@]}" | sort -n |
  awk '{t[NR] = $1} END {m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
                         printf "%.3f %.3f %.3f\n", m, t[1], t[NR]}')

# The peers, on the same lens: an equidistant circular fisheye whose circle (diameter
# pixels, centred) covers `field` degrees; Hugin's v is the field across the frame width.
hfov="$(awk -v f="$field" -v d="$diameter" -v w="$width" 'BEGIN {printf "%.4f", f * w / d}')"
crop="$(awk -v d="$diameter" -v w="$width" -v h="$height" \
  'BEGIN {printf "S%d,%d,%d,%d", (w - d) / 2, (w + d) / 2, (h - d) / 2, (h + d) / 2}')"
{
  echo "p f2 w$((2 * height)) h$height v360 E0 R0 n\"TIFF_m c:NONE r:CROP\""
  echo "m i0"
  yaw=0
  for shot in "$work"/shot_000{1,2,3}.jpg; do
    echo "i w$width h$height f2 v$hfov r0 p0 y$yaw Ra0 Rb0 Rc0 Rd0 Re0 Eev0 Er1 Eb1" \
      "a0 b0 c0 d0 e0 g0 t0 Va1 Vb0 Vc0 Vd0 Vx0 Vy0 Vm0 $crop n\"$shot\""
    yaw=$((yaw + 120))
  done
} >"$work/set.pto"
t2="$(seconds)"
"${pin[@]}" nona -m TIFF_m -o "$work/layer" "$work/set.pto"
t3="$(seconds)"
"${pin[@]}" enblend --compression=95 -o "$work/graph_cut.jpg" "$work"/layer000{0,1,2}.tif \
  2>/dev/null
t4="$(seconds)"
"${pin[@]}" enblend --primary-seam-generator=nearest-feature-transform --compression=95 \
  -o "$work/nft.jpg" "$work"/layer000{0,1,2}.tif 2>/dev/null
t5="$(seconds)"
nona_s="$(elapsed "$t2" "$t3")"
graph_cut_s="$(elapsed "$t3" "$t4")"
nft_s="$(elapsed "$t4" "$t5")"

echo "set: 3 x ${width} x ${height} JPEG, panorama $((2 * height)) x ${height}," \
  "$cores of $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ours: median $ours s of $runs runs (fastest $fastest s, slowest $slowest s," \
  "spread $(awk -v a="$fastest" -v b="$slowest" 'BEGIN {printf "%.2f", b / a}')x)"
echo "ours, the untimed first run: $first s"
echo "nona: $nona_s s"
echo "enblend, default seam finder (graph cut): $graph_cut_s s"
echo "enblend, nearest-feature transform seam finder: $nft_s s"
# The faster of the two settings is the one a photographer in a hurry would pick.
awk -v o="$ours" -v n="$nona_s" -v g="$graph_cut_s" -v t="$nft_s" 'BEGIN {
  printf "peers, graph cut: %.3f s\nratio, graph cut: %.3f\n", n + g, o / (n + g)
  printf "peers, nearest-feature transform: %.3f s\nratio, nearest-feature transform: %.3f\n",
         n + t, o / (n + t)
  f = g < t ? g : t
  printf "ratio to the faster setting: %.3f\n", o / (n + f)
}'
