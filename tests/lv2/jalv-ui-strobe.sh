#!/usr/bin/env bash
# The strobe at display rate in the panel that jalv.gtk3 embeds, on an Xvfb and
# a JACK dummy server of this test's own: tones 0.05, 1, 5, 13.75 and 27.5 Hz
# above A4, A6 and C8 (where a strobe stepped once per block stands still or
# flickers) and in tune, played into the plug-in one after another. The
# strobe's row of pixels in the embedded window, read by lumo-test-strobe-watch,
# moves at the tone's deviation from the note shown (periods per second, right
# when sharp) at about 60 frames a second, and stands still in tune.
# Usage: jalv-ui-strobe.sh LV2_PATH_FOLDER TONE_PROGRAM WATCH_PROGRAM
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-ui-strobe.sh LV2_PATH_FOLDER TONE_PROGRAM WATCH_PROGRAM}
tone=${2:?usage: jalv-ui-strobe.sh LV2_PATH_FOLDER TONE_PROGRAM WATCH_PROGRAM}
watch=${3:?usage: jalv-ui-strobe.sh LV2_PATH_FOLDER TONE_PROGRAM WATCH_PROGRAM}
source "$(dirname "$0")/jack-test-support.sh"

start_xvfb
start_jack
client=lumo-strobe-$$
# The panel draws in the host's idle calls: jalv is asked for 60 a second (it
# takes 30 on a virtual display).
stdbuf -oL jalv.gtk3 -r 60 -n "$client" -x 'urn:lumo:strobe-tuner#mono' </dev/null >"$work/jalv.out" 2>"$work/jalv.log" &
pids+=($!)
poll 15 bash -c "jack_lsp | grep -q '^$client:in'" || fail "jalv did not register $client"
panel_window() { xwininfo -root -tree | awk '$0 ~ " 720x420\\+" {id=$1} END {if (id) print id; else exit 1}'; }
poll 15 panel_window >/dev/null || fail "no 720x420 window of the panel in jalv's"
window=$(panel_window)

# The strobe view: 688 points wide at (16, 16) from the window's top, its bars
# 2 points in; two periods across it.
row=(18 60 686 344)
failures=0
n=0
for note in 440 1760 4186.009; do
  for deviation in 0.05 1 5 13.75 27.5 0; do
    hz=$(awk -v f="$note" -v d="$deviation" 'BEGIN {printf "%.6f", f + d}')
    name=tone$((n++))
    "$tone" "$name" "$hz" >"$work/$name.out" 2>&1 &
    tone_pid=$!
    poll 10 grep -q ready "$work/$name.out" || fail "$name did not start"
    jack_connect "$name:out_1" "$client:in" || fail "cannot connect $name"
    # The deviation from the note shown (equal temperament, A4 = 440 Hz); in tune is the note itself.
    expected=$(awk -v f="$hz" -v d="$deviation" 'BEGIN {
      k = 12 * log(f / 440) / log(2); k = (k < 0 ? -int(-k + 0.5) : int(k + 0.5));
      print (d == 0 ? 0 : f - 440 * exp(k / 12 * log(2))) }')
    # Its direction lets the watcher follow steps of up to three quarters of
    # a period (27.5 Hz at 60 frames a second).
    direction=$(awk -v e="$expected" 'BEGIN {print (e > 0 ? 1 : e < 0 ? -1 : 0)}')
    # A period the server lost breaks the tone itself, and a machine loaded by
    # the whole suite may starve jalv for a while: a watch that reads wrong is
    # taken again, twice at most (each says how many periods it lost). A
    # strobe that moves wrongly does so every time.
    for attempt in 1 2 3; do
      xruns=$(grep -c XRun "$work/jackd.log" || true)
      sleep 0.8  # the previous tone leaves the detector's history; the speed glides
      read -r fps speed < <("$watch" "$window" 2 "${row[@]}" "$direction")
      verdict=$(awk -v s="$speed" -v e="$expected" -v fps="$fps" 'BEGIN {
        if (e == 0) { print (s == 0 ? "ok" : "moves in tune"); exit }
        d = s - e; if (d < 0) d = -d; m = e < 0 ? -e : e;
        if (d > 0.05 * m) { print "speed off"; exit }
        if (m >= 0.9 && (fps < 45 || fps > 61)) { print "frame rate off"; exit }
        print "ok" }')
      lost=$(( $(grep -c XRun "$work/jackd.log" || true) - xruns ))
      echo "$hz Hz, watch $attempt: $speed periods/s (expected $expected), $fps frames/s, $lost periods lost: $verdict"
      [ "$verdict" = ok ] && break
    done
    kill "$tone_pid"
    wait "$tone_pid" 2>/dev/null || true
    [ "$verdict" = ok ] || failures=$((failures + 1))
  done
done
[ "$failures" = 0 ] || fail "$failures of the tones moved the strobe wrongly in the embedded panel"
echo "the strobe in jalv.gtk3's panel moved at each tone's deviation"
