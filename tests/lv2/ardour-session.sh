#!/usr/bin/env bash
# The plug-in in Ardour (ardour7-lua, dummy backend): it loads by URI, runs on
# a track, and its parameters and its own state (the temperament by title)
# survive a session saved, closed and loaded again in the same process. Several
# runs, standard input at its end as in CI: one of them crashing fails.
#   Usage: ardour-session.sh LV2_PATH_FOLDER [RUNS]
set -euo pipefail
folder=${1:?usage: ardour-session.sh LV2_PATH_FOLDER [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; tail -n 30 "$log" >&2; exit 1; }
lua=$(command -v ardour7-lua || command -v ardour8-lua || true)
[ -n "$lua" ] || { log=/dev/null; fail "no ardour-lua (Debian package ardour)"; }
export LV2_PATH=$folder:/usr/lib/lv2
answer="restored reference=415 tuning=12 transpose=-2"

for run in $(seq "$runs"); do
  # Ardour's own configuration and caches stay in this run's folder.
  dir=$work/$run
  log=$dir/ardour.log
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
  mkdir -p "$HOME"
  # ardour-lua may stay after its script: it is stopped once the answer is in.
  LUMO_SESSION=$dir/session "$lua" "$here/ardour-session.lua" </dev/null >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1200); do
    grep -qF "$answer" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if grep -qF "$answer" "$log"; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    status=0
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    wait "$pid" || status=$?
    fail "run $run of $runs: no answer from Ardour (exit status $status)"
  fi
  pid=
  grep -q "Error" "$log" && fail "run $run: the script failed"
  state=$(find "$dir/session/plugins" -name state.ttl | head -n 1)
  [ -n "$state" ] || fail "run $run: Ardour saved no plug-in state"
  grep -qF '<urn:lumo:strobe-tuner#temperament> "Werckmeister III"' "$state" || { cat "$state" >&2; fail "no temperament title in the state"; }
  grep -qF '<urn:lumo:strobe-tuner#tuning> "12"^^xsd:int' "$state" || { cat "$state" >&2; fail "no Tuning number beside the title"; }
done
echo "Ardour saved, closed, loaded and restored the tuner $runs times"
