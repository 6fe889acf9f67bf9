#!/usr/bin/env bash
# A scale set in Ardour (ardour7-lua, dummy backend) survives its session: a
# user preset of the tuner carrying a 19-EDO scale with degree 0 on A4 at
# 440 Hz is loaded onto a track whose sine generator plays 440 * 2^(3/19) Hz,
# which reads as degree 3, key 72; the session is saved and closed; then, in
# another folder, the preset gone and with another home and data folder, a
# second Ardour loads the session and reads the tone the same.
#   Usage: ardour-scale.sh LV2_PATH_FOLDER
set -euo pipefail
folder=${1:?usage: ardour-scale.sh LV2_PATH_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/host-test-support.sh"
lua=$(command -v ardour7-lua || command -v ardour8-lua || true)
[ -n "$lua" ] || fail "no ardour-lua (Debian package ardour)"
export LUMO_HZ=$(awk 'BEGIN { printf "%.6f", 440 * 2 ^ (3 / 19) }')

# The preset: the tuner's state with the scale and the map by content.
presets=$work/presets/lumo-nineteen.lv2
mkdir -p "$presets"
scale=$(echo "19 equal divisions of the octave"; echo 19
        for k in $(seq 18); do awk -v k="$k" 'BEGIN { printf "%.6f\n", 1200 * k / 19 }'; done; echo 2/1)
cat >"$presets/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<urn:lumo:test:nineteen> a pset:Preset ; lv2:appliesTo <urn:lumo:strobe-tuner#mono> ; rdfs:seeAlso <nineteen.ttl> .
TTL
cat >"$presets/nineteen.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<urn:lumo:test:nineteen> a pset:Preset ;
  lv2:appliesTo <urn:lumo:strobe-tuner#mono> ;
  rdfs:label "Nineteen" ;
  state:state [
    <urn:lumo:strobe-tuner#scale> """$scale
""" ;
    <urn:lumo:strobe-tuner#scaleMap> """0
0
127
69
69
440.0
0
"""
  ] .
TTL

# Runs one step of ardour-scale.lua in its own home and data folder until it
# prints its answer (ardour-lua may stay after its script), then stops it.
# Usage: step NAME SESSION_FOLDER HOME_FOLDER; the answer's line on stdout.
step() {
  local log=$work/$1.log pid status=0
  mkdir -p "$3"
  HOME=$3 XDG_CONFIG_HOME=$3/config XDG_CACHE_HOME=$3/cache XDG_DATA_HOME=$3/data LUMO_STEP=$1 LUMO_SESSION=$2 \
    "$lua" "$here/ardour-scale.lua" </dev/null >"$log" 2>&1 &
  pid=$!
  pids+=($pid)
  poll 60 grep -qE "^(chosen|restored) " "$log" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || status=$?
  grep -q "Error" "$log" && fail "$1: the script failed"
  grep -E "^(chosen|restored) " "$log" | tail -n 1 | grep . || fail "$1: no answer from Ardour (exit status $status)"
}
in_key72_degree3() { grep -qE "note=72 degree=3 precise_cents=-?0\.[0-4]" <<<"$1"; }

export LV2_PATH=$folder:$work/presets:/usr/lib/lv2
chosen=$(step choose "$work/session" "$work/home1")
in_key72_degree3 "$chosen" || fail "the scale set in Ardour reads: $chosen"
state=$(find "$work/session/plugins" -name state.ttl | head -n 1)
[ -n "$state" ] || fail "Ardour saved no plug-in state"
grep -qF "19 equal divisions of the octave" "$state" || { cat "$state" >&2; fail "the saved state holds no scale"; }

# Elsewhere: the session moved, the preset gone.
mv "$work/session" "$work/moved"
rm -r "$work/presets"
export LV2_PATH=$folder:/usr/lib/lv2
restored=$(step reload "$work/moved" "$work/home2")
in_key72_degree3 "$restored" || fail "the moved session reads: $restored (it was $chosen)"
echo "Ardour set the scale, saved it, and read it back elsewhere: $restored"
