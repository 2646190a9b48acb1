#!/usr/bin/env bash
# The build made the three manuals that the Help menu opens, each a PDF whose first page
# starts with its title; the quick start stays on its one page.
# Usage: manuals_test.sh build/docs
set -euo pipefail
folder="$1"
failed=0
check() {
  local file="$folder/$1" title="$2"
  if [ ! -s "$file" ]; then
    echo "manuals: $file is missing" >&2
    failed=1
    return
  fi
  local first
  first="$(pdftotext -f 1 -l 1 "$file" - | sed -n '/[^[:space:]]/{p;q}')"
  if [ "$first" != "$title" ]; then
    echo "manuals: $1 starts with \"$first\", not \"$title\"" >&2
    failed=1
  else
    echo "manuals: $1: $title"
  fi
}
check qvx.pdf "QVX stitcher: user's guide"
check quickstart.pdf "QVX stitcher: quick start"
check equipment.pdf "QVX stitcher: equipment guide"
if [ -s "$folder/quickstart.pdf" ]; then
  pages="$(pdfinfo "$folder/quickstart.pdf" | awk '/^Pages:/ {print $2}')"
  if [ "$pages" != 1 ]; then
    echo "manuals: quickstart.pdf has $pages pages, not one" >&2
    failed=1
  fi
fi
exit $failed
