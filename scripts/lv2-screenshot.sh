#!/usr/bin/env bash
# The README's picture of the panel inside jalv.gtk3, a 445 Hz tone playing:
# taken headless (Xvfb, JACK's dummy driver) by the test that checks it shows
# A4 +19.  Usage: scripts/lv2-screenshot.sh [BUILD_FOLDER] [PICTURE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
picture=${2:-$root/docs/lv2-panel-in-jalv.png}
cmake --build "$build" -j 6 --target lumo_lv2 lumo-tuner >/dev/null
SCREENSHOT=$picture bash "$root/tests/lv2/jalv-ui-tone.sh" "$build/lv2-path" "$build/host/lumo-tuner"
echo "saved $picture"
