#!/usr/bin/env bash
# The piano keys of the panel that jalv.gtk3 embeds, on an Xvfb and a JACK
# dummy server of this test's own, with 445 Hz and its octave played into the
# plug-in: keys typed on the panel's window write the plug-in's lock ports,
# which jalv prints as their outputs change:
# - L locks the note shown: the lock's target is A4's 440 Hz, the reading
#   +19.6 cents;
# - 2 reads the second partial: 890 Hz;
# - ] moves the lock to B-flat 4 (466.16 Hz), and the panel shows the tone as
#   that note, as the offscreen panel draws it locked there;
# - L again unlocks: the target goes to 0.
# Then a lock the host sets (jalv -c) under a transposition reaches the panel as
# the player reads it: concert A4 locked with transpose 2 shows as G4, as the
# offscreen panel draws `--transpose 2 --lock G4`.
# Usage: jalv-ui-lock.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-ui-lock.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM}
lumo_tuner=${2:?usage: jalv-ui-lock.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM}
source "$(dirname "$0")/jack-test-support.sh"

# tone SECONDS FILE: 445 Hz and 890 Hz at the server's rate.
tone() {
  sox -n -r "$jack_rate" -c 1 -b 32 -e floating-point "$work/a.wav" synth "$1" sine 445 vol 0.4
  sox -n -r "$jack_rate" -c 1 -b 32 -e floating-point "$work/b.wav" synth "$1" sine 890 vol 0.2
  sox -m "$work/a.wav" "$work/b.wav" "$2"
}
tone 2 "$work/short-tone.wav"
"$lumo_tuner" analyze --display musician --lock Bb4 --partial 2 --every 0 --png "$work/offscreen" \
  "$work/short-tone.wav" >"$work/analyze.log" 2>&1 || fail "lumo-tuner analyze"
offscreen=$(ls "$work"/offscreen/*.png | tail -n 1)
"$lumo_tuner" analyze --display musician --transpose 2 --lock G4 --every 0 --png "$work/transposed" \
  "$work/short-tone.wav" >"$work/analyze-transposed.log" 2>&1 || fail "lumo-tuner analyze --transpose 2"
transposed=$(ls "$work"/transposed/*.png | tail -n 1)

start_xvfb
start_jack
tone 60 "$work/tone.wav"

jack-play "$work/tone.wav" >"$work/play.log" 2>&1 &
play_pid=$!
pids+=($play_pid)
poll 10 bash -c "jack_lsp | grep -q '^jack-play-$play_pid:out_1'" || fail "jack-play did not start"
size=$(identify -format '%wx%h' "$offscreen")
panel_window() { xwininfo -root -tree | awk -v s="$size" '$0 ~ " "s"\\+" {id=$1} END {if (id) print id; else exit 1}'; }
# start_jalv NAME [OPTION...]: jalv.gtk3 with the panel, the tone playing into it; sets window and jalv_pid.
start_jalv() {
  local client=$1
  shift
  run_plugin_host stdbuf -oL jalv.gtk3 --print-controls -n "$client" -x "$@" 'urn:lumo:strobe-tuner#mono' \
    </dev/null >"$work/jalv.out" 2>"$work/jalv.log" &
  jalv_pid=$!
  pids+=($jalv_pid)
  poll 15 bash -c "jack_lsp | grep -q '^$client:in'" || fail "jalv did not register $client"
  poll 15 panel_window >/dev/null || fail "no $size window of the panel in jalv's"
  window=$(panel_window)
  poll 5 jack_connect "jack-play-$play_pid:out_1" "$client:in" || fail "cannot connect the tone"
}
start_jalv lumo-lock-$$

# The panel shows A4 once the tone's blocks reach it; the plug-in reads it first.
poll 20 grep -qE '^note = 69' "$work/jalv.out" || fail "the plug-in does not read A4"
crop() { convert "$1" -crop "$2" +repage "$3"; }
same() {  # REGION [PICTURE]: the embedded panel's pixels there are the offscreen panel's
  crop "${2:-$offscreen}" "$1" "$work/a.png"
  crop "$work/embedded.png" "$1" "$work/b.png"
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ]
}
shows_a4() { import -window "$window" "$work/embedded.png" 2>/dev/null && [ -s "$work/embedded.png" ]; }
poll 10 shows_a4 || fail "cannot take a picture of the panel"
sleep 1

# printed PATTERN: a line of jalv's printed controls after the last key.
mark=0
key() {
  mark=$(wc -l <"$work/jalv.out")
  xdotool windowfocus --sync "$window" key "$1"
}
printed() { tail -n +"$((mark + 1))" "$work/jalv.out" | grep -qE "$1"; }

key l
poll 10 printed '^lock_target = 440\.0' || fail "L did not lock A4 (no lock_target = 440)"
poll 10 printed '^locked_cents = (19\.|20\.)' || fail "the locked reading is not +19.6 cents"
key 2
poll 10 printed '^partial_frequency = 889\.9|^partial_frequency = 890\.0' || fail "2 did not read the second partial"
key bracketright
poll 10 printed '^lock_target = 466\.1' || fail "] did not move the lock to B-flat 4"
note=150x110+18+120
cents=110x34+52+282
shows_lock() { import -window "$window" "$work/embedded.png" 2>/dev/null && same "$note" && same "$cents"; }
poll 15 shows_lock || fail "the panel does not show the tone locked to B-flat 4 as the offscreen panel (see embedded.png)"
key l
poll 10 printed '^lock_target = 0\.0' || fail "L did not unlock"

kill "$jalv_pid"
wait "$jalv_pid" 2>/dev/null || true
start_jalv lumo-lock-host-$$ -c transpose=2 -c lock=69
poll 20 grep -qE '^lock_target = 440\.0' "$work/jalv.out" || fail "the lock set by the host does not reach the plug-in"
shows_transposed() { import -window "$window" "$work/embedded.png" 2>/dev/null && same "$note" "$transposed" && same "$cents" "$transposed"; }
poll 15 shows_transposed || fail "the panel does not show the host's lock of A4 as G4 under transpose 2 (see embedded.png)"
echo "the piano keys on the panel in jalv.gtk3 locked, chose a partial, moved and unlocked the plug-in's lock; the host's lock showed transposed"
