#!/usr/bin/env bash
# A scale chosen in jalv survives its state: on an Xvfb and a JACK dummy
# server of this test's own, jalv.gtk3's controls (its file choosers for the
# plug-in's .scl and .kbm parameters) set a 19-EDO scale with degree 0 on A4
# at 440 Hz, and a tone at 440 * 2^(3/19) Hz reads as degree 3, key 72; jalv
# saves its state; the files are then deleted, and jalv, started again with
# another home and data folder, loads the saved state and reads the tone the same.
# Usage: jalv-scale-state.sh LV2_PATH_FOLDER
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-scale-state.sh LV2_PATH_FOLDER}
server=lumo-lv2-scale-$$
source "$(dirname "$0")/jack-test-support.sh"

mkdir -p "$work/files"
{
  echo "19 equal divisions of the octave"
  echo 19
  for k in $(seq 18); do awk -v k="$k" 'BEGIN { printf "%.6f\n", 1200 * k / 19 }'; done
  echo 2/1
} >"$work/files/nineteen.scl"
printf '0\n0\n127\n69\n69\n440.0\n0\n' >"$work/files/a440.kbm"
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/tone.wav" synth 60 sine "$(awk 'BEGIN { printf "%.6f", 440 * 2 ^ (3 / 19) }')" vol 0.5

# jalv's generic controls, the piano lock's included, are taller than 768.
XVFB_SCREEN=1024x1024x24 start_xvfb
start_jack

# Plays the tone into CLIENT:in until the plug-in reads it. Usage: play_into CLIENT
play_into() {
  jack-play "$work/tone.wav" >"$work/play-$1.log" 2>&1 &
  local play_pid=$!
  pids+=($play_pid)
  poll 10 bash -c "jack_lsp | grep -q '^jack-play-$play_pid:out_1'" || fail "jack-play did not start"
  jack_connect "jack-play-$play_pid:out_1" "$1:in" || fail "cannot connect the tone to $1"
}
# The values an output last took in jalv's printout. Usage: last SYMBOL FILE
last() { grep -E "(^|> )$1 = " "$2" | tail -n 1 | sed 's/.* = //'; }
reads_degree_three() { [ "$(last degree "$1")" = 3.000000 ] && [ "$(last note "$1")" = 72.000000 ]; }

# jalv's own controls, not the panel: they hold the file choosers. A
# chooser's button opens a dialog, which takes a path typed into it.
client=lumo-scale-$$
stdbuf -oL jalv.gtk3 --generic-ui --print-controls --jack-name "$client" -x 'urn:lumo:strobe-tuner#mono' \
  </dev/null >"$work/first.out" 2>"$work/first.log" &
pids+=($!)
poll 15 bash -c "jack_lsp | grep -q '^$client:in'" || fail "jalv did not register $client"
poll 15 xdotool search --name '^Lumo Strobe Tuner$' >/dev/null || fail "no jalv window"
window=$(xdotool search --name '^Lumo Strobe Tuner$' | head -n 1)
# Types PATH into the visible dialog named NAME and accepts it: Return, again
# while the dialog stays (the first may only take the field's completion).
# A "/" typed into a file dialog opens its location field. Usage: accept NAME PATH
accept() {
  local dialog
  poll 10 bash -c "xdotool search --onlyvisible --name '^$1' >/dev/null" || return 1
  dialog=$(xdotool search --onlyvisible --name "^$1" | tail -n 1)
  xdotool windowmove "$dialog" 0 0 windowfocus --sync "$dialog"
  # The key that opens the field may lose the next: the path is typed whole
  # once it is open.
  sleep 0.5
  xdotool type "${2:0:1}"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  for _ in 1 2 3; do
    sleep 1
    xdotool key Return
    poll 3 bash -c "! xdotool search --onlyvisible --name '^$1' >/dev/null" && return 0
  done
  import -window root "$work/dialog.png" 2>/dev/null || true
  return 1
}
choose_file() {  # WHAT X ABOVE_BOTTOM PATH: the button at X, ABOVE_BOTTOM pixels above the window's bottom
  read -r wx wy wh < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Height/ {h=$NF} END {print x, y, h}')
  xdotool mousemove $((wx + $2)) $((wy + wh - $3)) click 1
  accept "Open File" "$4" || fail "the file chooser for $1 did not take $4"
}
# jalv's generic controls end with the two file rows, whatever ports come before.
choose_file scale 420 101 "$work/files/nineteen.scl"
choose_file map 420 65 "$work/files/a440.kbm"
play_into "$client"
poll 20 reads_degree_three "$work/first.out" || fail "the scale chosen in jalv does not read the tone as degree 3 (degree $(last degree "$work/first.out"), note $(last note "$work/first.out"))"

# File > Save (Ctrl+S): a folder for the state, typed into the dialog.
xdotool windowfocus --sync "$window" key ctrl+s
accept "Save" "$work/saved" || fail "the dialog to save the state did not take $work/saved"
poll 15 test -s "$work/saved/state.ttl" || fail "jalv saved no state"
grep -qF '19 equal divisions of the octave' "$work/saved/state.ttl" || { cat "$work/saved/state.ttl" >&2; fail "the state holds no scale"; }
kill "${pids[-1]}" "${pids[-2]}" 2>/dev/null || true

# Elsewhere: the files gone, another home and data folder, jalv's console.
rm -r "$work/files"
export HOME=$work/home2 XDG_DATA_HOME=$work/data2
mkdir -p "$HOME" "$XDG_DATA_HOME"
again=lumo-again-$$
(for _ in $(seq 300); do echo monitors; sleep 0.1; done) |
  run_plugin_host stdbuf -oL jalv -x -n "$again" -l "$work/saved" 'urn:lumo:strobe-tuner#mono' >"$work/again.out" 2>"$work/again.log" &
pids+=($!)
poll 15 bash -c "jack_lsp | grep -q '^$again:in'" || fail "jalv did not register $again"
play_into "$again"
poll 20 reads_degree_three "$work/again.out" || fail "the restored state does not read the tone as degree 3 (degree $(last degree "$work/again.out"), note $(last note "$work/again.out"))"
cents=$(last precise_cents "$work/again.out")
awk -v c="$cents" 'BEGIN { exit !(c > -0.5 && c < 0.5) }' || fail "the restored state reads $cents cents, not 0"
echo "jalv chose the scale, saved it, and read it back without the files"
