#!/usr/bin/env bash
# lv2_validate passes the bundle without errors or warnings, and the lilv tools
# list both plug-ins with every port.  Usage: validate.sh LV2_PATH_FOLDER
set -euo pipefail
folder=${1:?usage: validate.sh LV2_PATH_FOLDER}
bundle=$folder/LumoStrobeTuner.lv2
fail() { echo "FAIL: $*" >&2; exit 1; }

report=$(lv2_validate "$bundle"/*.ttl "$folder"/LumoStrobeTunerUI.lv2/*.ttl 2>&1) || { echo "$report"; fail "lv2_validate"; }
grep -q "Found 0 errors" <<<"$report" || { echo "$report"; fail "lv2_validate found errors"; }
if grep -qi "warn" <<<"$report"; then echo "$report"; fail "lv2_validate warned"; fi

# The shared object shows the host its entry point and nothing else.
exported=$(nm -D --defined-only "$bundle/LumoStrobeTuner.so" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exported" = "lv2_descriptor " ] || fail "the bundle exports: $exported"
ui_exported=$(nm -D --defined-only "$folder/LumoStrobeTunerUI.lv2/LumoStrobeTunerUI.so" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$ui_exported" = "lv2ui_descriptor " ] || fail "the UI's bundle exports: $ui_exported"
# and carries its own copy of the platform: none of our shared libraries in a host's process.
! readelf -d "$folder/LumoStrobeTunerUI.lv2/LumoStrobeTunerUI.so" | grep -q 'NEEDED.*liblumo_' ||
  fail "the UI's shared object needs our shared libraries"

export LV2_PATH=$folder
listed=$(lv2ls)
for uri in 'urn:lumo:strobe-tuner#mono' 'urn:lumo:strobe-tuner#stereo'; do
  grep -qxF "$uri" <<<"$listed" || fail "lv2ls does not list $uri"
done

controls="reference tuning tonic transpose frequency note cents in_tune level precise_frequency precise_cents sensitivity degree control notify"
check_ports() {  # URI NAME SYMBOLS...
  local uri=$1 name=$2; shift 2
  local info
  info=$(lv2info "$uri" 2>/dev/null) || fail "lv2info $uri"
  grep -qE "Name: +$name\$" <<<"$info" || fail "$uri is not named \"$name\""
  grep -qF "Has latency:       no" <<<"$info" || fail "$uri reports latency"
  for symbol in "$@"; do
    grep -qE "Symbol: +$symbol\$" <<<"$info" || fail "$uri has no port $symbol"
  done
  grep -qF '= "Werckmeister III"' <<<"$info" || fail "$uri: the tuning lists no Werckmeister III"
  grep -qF '= "C#/Db"' <<<"$info" || fail "$uri: the tonic lists no C#/Db"
}
check_ports 'urn:lumo:strobe-tuner#mono' 'Lumo Strobe Tuner' $controls in out
check_ports 'urn:lumo:strobe-tuner#stereo' 'Lumo Strobe Tuner \(stereo\)' $controls in_1 out_1 in_2 out_2
echo "validated and listed"
