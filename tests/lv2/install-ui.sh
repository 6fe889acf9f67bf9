#!/usr/bin/env bash
# The UI's bundle as `make install` installs it, then moved elsewhere: it holds
# everything it loads (no link back into the build folder, every library found
# inside the moved tree), and jalv.gtk3 shows the tone in its panel from there.
#   Usage: install-ui.sh BUILD_FOLDER LUMO_TUNER_PROGRAM
set -euo pipefail
build=${1:?usage: install-ui.sh BUILD_FOLDER LUMO_TUNER_PROGRAM}
lumo_tuner=${2:?usage: install-ui.sh BUILD_FOLDER LUMO_TUNER_PROGRAM}
source "$(dirname "$0")/host-test-support.sh"

cmake --install "$build" --component lv2 --prefix "$work/installed" >"$work/install.log" 2>&1 ||
  fail "cmake --install"
mv "$work/installed" "$work/moved"
ui=$work/moved/LumoStrobeTunerUI.lv2
[ -f "$ui/manifest.ttl" ] && [ -f "$ui/LumoStrobeTunerUI.so" ] && [ -d "$ui/LumoStrobeTunerAU.component" ] ||
  fail "incomplete UI bundle: $(ls "$ui" 2>&1)"
links=$(find "$ui" -type l)
[ -z "$links" ] || fail "the UI bundle holds links: $links"
while read -r object; do
  resolved=$(ldd "$object")
  ! grep -q "not found" <<<"$resolved" || fail "$object: $(grep 'not found' <<<"$resolved")"
  outside=$(grep -o '=> [^ ]*liblumo_[^ ]*' <<<"$resolved" | awk '{print $2}' | grep -v "^$work/moved/" || true)
  [ -z "$outside" ] || fail "$object loads from outside the moved tree: $outside"
done < <(find "$ui" -name '*.so')
lv2_validate "$work"/moved/*/*.ttl 2>&1 | grep -q "Found 0 errors" || fail "lv2_validate on the installed bundles"

bash "$(dirname "$0")/jalv-ui-tone.sh" "$work/moved" "$lumo_tuner"
