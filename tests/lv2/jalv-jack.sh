#!/usr/bin/env bash
# jalv runs each plug-in as a JACK client on a dummy-driver server of this
# test's own: a 445 Hz tone played into it comes out as A4, +19.6 cents, on the
# output ports jalv prints.  Usage: jalv-jack.sh LV2_PATH_FOLDER
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-jack.sh LV2_PATH_FOLDER}
work=$(mktemp -d)
server=lumo-lv2-jalv-$$
export JACK_DEFAULT_SERVER=$server
pids=()
cleanup() {
  # Clients first, the server last; a client that does not stop is killed.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.05; done
    kill -9 "${pids[i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# Another program loading our plug-in: under the sanitizers with their runtimes
# preloaded, and without leak reports about that program.
run_plugin_host() {
  if [ -n "${LUMO_LV2_PRELOAD:-}" ]; then
    LD_PRELOAD=$LUMO_LV2_PRELOAD ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 "$@"
  else
    "$@"
  fi
}
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do echo "== $f"; tail -n 20 "$f"; done >&2; exit 1; }
# Polls a command for up to $1 seconds.
poll() { local limit=$1; shift; for _ in $(seq $((limit * 20))); do "$@" && return 0; sleep 0.05; done; return 1; }

# JACK runs at most eight servers on a machine; while other tests hold them
# all, jackd ends at once ("Too many servers") and is started again.
started=
for _ in $(seq 60); do
  jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  if jack_wait -w -t 10 >/dev/null 2>&1; then pids+=($jackd_pid); started=1; break; fi
  kill "$jackd_pid" 2>/dev/null || true
  wait "$jackd_pid" 2>/dev/null || true
  grep -q "Too many servers" "$work/jackd.log" || break
  sleep 0.5
done
[ -n "$started" ] || fail "jackd did not start"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/tone.wav" synth 30 sine 445 vol 0.5

for uri in 'urn:lumo:strobe-tuner#mono' 'urn:lumo:strobe-tuner#stereo'; do
  client=lumo-$$-${uri##*#}
  out=$work/$client.out
  # jalv reads commands from its input; "monitors" prints the output ports.
  (for _ in $(seq 300); do echo monitors; sleep 0.1; done) |
    run_plugin_host stdbuf -oL jalv -x -n "$client" "$uri" >"$out" 2>"$work/$client.log" &
  jalv_pid=$!
  pids+=($jalv_pid)
  poll 10 bash -c "jack_lsp | grep -q '^$client:'" || fail "jalv did not register $client"
  inputs=$(jack_lsp | grep "^$client:in" || true)
  [ -n "$inputs" ] || fail "$client has no input port"

  jack-play "$work/tone.wav" >"$work/play-$client.log" 2>&1 &
  play_pid=$!
  pids+=($play_pid)
  poll 10 bash -c "jack_lsp | grep -q '^jack-play-$play_pid:out_1'" || fail "jack-play did not start"
  n=1
  for port in $inputs; do
    jack_connect "jack-play-$play_pid:out_$n" "$port" || fail "cannot connect $port"
    n=$((n + 1))
  done
  # Wait for a reading of the tone.
  poll 20 grep -qE '^note = 69\.0' "$out" || fail "$client: no note 69"
  poll 20 grep -qE '^cents = (1[89]|2[0-3])\.' "$out" || fail "$client: cents are not about +19.6"
  grep -qE '(^|> )frequency = 44[45]\.' "$out" || fail "$client: no frequency of about 445 Hz"
  kill "$play_pid" "$jalv_pid" 2>/dev/null || true
  wait "$jalv_pid" 2>/dev/null || true
done
echo "jalv ran both plug-ins"
