#!/usr/bin/env bash
# The plug-in in Ardour (ardour7-lua, dummy backend): it loads by URI, runs on
# a track, and its parameters and its own state (the temperament by title)
# survive a session saved and loaded again.  Usage: ardour-session.sh LV2_PATH_FOLDER
set -euo pipefail
folder=${1:?usage: ardour-session.sh LV2_PATH_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; tail -n 30 "$work/ardour.log" >&2; exit 1; }
lua=$(command -v ardour7-lua || command -v ardour8-lua || true)
[ -n "$lua" ] || fail "no ardour-lua (Debian package ardour)"

# Ardour's own configuration and caches stay in this test's folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"
export LV2_PATH=$folder:/usr/lib/lv2
LUMO_SESSION=$work/session timeout 100 "$lua" "$here/ardour-session.lua" >"$work/ardour.log" 2>&1 || fail "ardour-lua"
grep -q "Error" "$work/ardour.log" && fail "the script failed"
grep -qF "restored reference=415 tuning=12 transpose=-2" "$work/ardour.log" || fail "parameters not restored"
state=$(find "$work/session/plugins" -name state.ttl | head -n 1)
[ -n "$state" ] || fail "Ardour saved no plug-in state"
grep -qF '<urn:lumo:strobe-tuner#temperament> "Werckmeister III"' "$state" || { cat "$state" >&2; fail "no temperament title in the state"; }
grep -qF '<urn:lumo:strobe-tuner#tuning> "12"^^xsd:int' "$state" || { cat "$state" >&2; fail "no Tuning number beside the title"; }
echo "Ardour saved and restored the tuner"
