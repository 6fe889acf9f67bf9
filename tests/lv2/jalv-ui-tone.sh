#!/usr/bin/env bash
# The capture blocks reach the panel that jalv.gtk3 embeds, on an Xvfb and a
# JACK dummy server of this test's own: with a 445 Hz tone played into the
# plug-in, the embedded panel's note area and cents readout come to show A4
# +19.6 exactly as the offscreen panel draws that tone in the musician's
# display (`lumo-tuner analyze --display musician --png` at the server's
# rate). The panel of silence shows no note, so a panel without the audio fails. With SCREENSHOT=FILE, jalv's window with the
# panel inside is saved there. JALV_UI=jalv.qt5 runs jalv's Qt host in place of
# its GTK one (under AddressSanitizer's runtime GTK does not start).
# Usage: jalv-ui-tone.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-ui-tone.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM}
lumo_tuner=${2:?usage: jalv-ui-tone.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM}
source "$(dirname "$0")/jack-test-support.sh"

# The offscreen panel at the end of two seconds of the tone (A4 +19.6), and of silence.
write_tone "$work/short-tone.wav" 2
sox -n -r "$jack_rate" -c 1 "$work/silence.wav" trim 0 0.3
for take in short-tone silence; do
  "$lumo_tuner" analyze --display musician --every 0 --png "$work/$take" "$work/$take.wav" \
    >"$work/analyze-$take.log" 2>&1 ||
    fail "lumo-tuner analyze $take"
done
tone_picture=$(ls "$work"/short-tone/*.png | tail -n 1)
silence_picture=$(ls "$work"/silence/*.png | tail -n 1)
crop() { convert "$1" -crop "$2" +repage "$3"; }
same() {  # PICTURE PICTURE REGION
  crop "$1" "$3" "$work/a.png"
  crop "$2" "$3" "$work/b.png"
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ]
}
note=150x110+18+120
cents=110x34+52+282
! same "$tone_picture" "$silence_picture" "$note" || fail "the offscreen note of the tone and of silence agree"
! same "$tone_picture" "$silence_picture" "$cents" || fail "the offscreen cents of the tone and of silence agree"

start_xvfb

start_jack
write_tone "$work/tone.wav" 60

# jalv.qt5 takes no options: its client has the plug-in's name, alone on this server.
jalv_ui=${JALV_UI:-jalv.gtk3}
if [ "$jalv_ui" = jalv.qt5 ]; then
  client="Lumo Strobe Tuner"
  naming=()
else
  client=lumo-tone-$$
  naming=(-n "$client" -x)
fi
# Qt wants a runtime folder of its own.
XDG_RUNTIME_DIR=$work run_plugin_host stdbuf -oL "$jalv_ui" "${naming[@]}" 'urn:lumo:strobe-tuner#mono' \
  </dev/null >"$work/jalv.out" 2>"$work/jalv.log" &
pids+=($!)
poll 15 bash -c "jack_lsp | grep -q '^$client:in'" || fail "jalv did not register $client"
size=$(identify -format '%wx%h' "$tone_picture")
panel_window() { xwininfo -root -tree | awk -v s="$size" '$0 ~ " "s"\\+" {id=$1} END {if (id) print id; else exit 1}'; }
poll 15 panel_window >/dev/null || fail "no $size window of the panel in jalv's"
window=$(panel_window)

jack-play "$work/tone.wav" >"$work/play.log" 2>&1 &
play_pid=$!
pids+=($play_pid)
poll 10 bash -c "jack_lsp | grep -q '^jack-play-$play_pid:out_1'" || fail "jack-play did not start"
poll 5 jack_connect "jack-play-$play_pid:out_1" "$client:in" || fail "cannot connect the tone"

# The readout follows each block: the panel is watched until it shows A4 +19.6.
shows_tone() {
  import -window "$window" "$work/embedded.png" 2>/dev/null &&
    same "$tone_picture" "$work/embedded.png" "$note" && same "$tone_picture" "$work/embedded.png" "$cents"
}
poll 20 shows_tone || fail "the embedded panel does not show the tone as A4 +19.6 (see embedded.png)"
if [ -n "${SCREENSHOT:-}" ]; then
  # jalv's own window: the top-level one that holds the panel's.
  top=$window
  while :; do
    parent=$(xwininfo -children -id "$top" | awk '/Parent window id:/ {print $4}')
    root=$(xwininfo -children -id "$top" | awk '/Root window id:/ {print $4}')
    [ "$parent" = "$root" ] && break
    top=$parent
  done
  import -window "$top" "$SCREENSHOT" || fail "cannot take a picture of jalv's window $top"
fi
echo "the panel in $jalv_ui showed the 445 Hz tone as A4 +19.6"
