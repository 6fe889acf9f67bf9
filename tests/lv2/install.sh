#!/usr/bin/env bash
# The bundle installed as `make install` installs it, into a folder of this
# test's own: lv2_validate passes it there, lilv finds both plug-ins, and
# lv2apply runs one over a file, passing it through.
#   Usage: install.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: install.sh BUILD_FOLDER}
source "$(dirname "$0")/host-test-support.sh"

cmake --install "$build" --component lv2 --prefix "$work/lv2" >"$work/install.log" 2>&1 || fail "cmake --install"
bundle=$work/lv2/LumoStrobeTuner.lv2
[ -f "$bundle/manifest.ttl" ] && [ -f "$bundle/LumoStrobeTuner.ttl" ] && [ -f "$bundle/LumoStrobeTuner.so" ] ||
  fail "incomplete bundle: $(ls "$bundle" 2>&1)"
lv2_validate "$bundle"/*.ttl 2>&1 | grep -q "Found 0 errors" || fail "lv2_validate on the installed bundle"

export LV2_PATH=$work/lv2
listed=$(lv2ls)
[ "$(grep -c '^urn:lumo:strobe-tuner#' <<<"$listed")" = 2 ] || fail "lv2ls lists: $listed"

sox -n -r 44100 -c 1 -b 32 -e floating-point "$work/in.wav" synth 1 sine 445 vol 0.5
(run_plugin_host lv2apply -i "$work/in.wav" -o "$work/out.wav" 'urn:lumo:strobe-tuner#mono') >"$work/apply.log" 2>&1 ||
  fail "lv2apply"
# Pass-through: the difference of the two files is silence.
peak=$(sox -m -v 1 "$work/in.wav" -v -1 "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
[ "$peak" = "0.000000" ] || fail "lv2apply output differs from its input (peak difference $peak)"
echo "installed, listed and applied"
