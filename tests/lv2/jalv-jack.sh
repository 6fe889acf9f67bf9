#!/usr/bin/env bash
# jalv runs each plug-in as a JACK client on a dummy-driver server of this
# test's own: a 445 Hz tone played into it comes out as A4, +19.6 cents, on the
# output ports jalv prints.  Usage: jalv-jack.sh LV2_PATH_FOLDER
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-jack.sh LV2_PATH_FOLDER}
source "$(dirname "$0")/jack-test-support.sh"

start_jack
write_tone "$work/tone.wav" 30 2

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
