#!/usr/bin/env bash
# The build folder's LV2 bundles copied elsewhere, links as they are: every
# link inside them leads to something inside the copy, so the build folder
# can be moved as a whole.  Usage: moved-build.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: moved-build.sh BUILD_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/moved"
cp -a "$build/lv2-path" "$build/LumoStrobeTunerAU.component" "$work/moved/"
links=$(find "$work/moved/lv2-path" -type l)
[ -n "$links" ] || fail "the UI's bundle holds no link to the component"
while read -r link; do
  target=$(readlink -f "$link") || fail "$link leads nowhere"
  [ -e "$target" ] || fail "$link leads to $target, which is missing"
  case $target in
    "$work"/moved/*) ;;
    *) fail "$link leads out of the copy, to $target" ;;
  esac
done <<<"$links"
