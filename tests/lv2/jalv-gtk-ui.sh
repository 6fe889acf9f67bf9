#!/usr/bin/env bash
# The panel as the plug-in's X11 UI inside jalv.gtk3, on an Xvfb and a JACK
# dummy server of this test's own, with a 445 Hz tone played into the plug-in:
# - the embedded panel is drawn (note, strobe, lights), and its transposition
#   pop-up and note area match the offscreen panel's picture of the same state,
#   transposition 3 having been set from the host side (jalv -c);
# - the reference typed into the panel reaches the host's control port: the
#   plug-in's cents port, which jalv prints, follows it (445 Hz tone: +19.6
#   cents at 440, about 0 at 445).
# Usage: jalv-gtk-ui.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM
set -euo pipefail
export LV2_PATH=${1:?usage: jalv-gtk-ui.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM}
lumo_tuner=${2:?usage: jalv-gtk-ui.sh LV2_PATH_FOLDER LUMO_TUNER_PROGRAM}
source "$(dirname "$0")/jack-test-support.sh"

# The offscreen panel's picture of the state the host will set, in the
# musician's display that the plug-in's panel shows, with the tone.
write_tone "$work/short-tone.wav" 2
"$lumo_tuner" analyze --display musician --transpose 3 --every 0 --png "$work/offscreen" "$work/short-tone.wav" \
  >"$work/analyze.log" 2>&1 || fail "lumo-tuner analyze"
offscreen=$(ls "$work"/offscreen/*.png | tail -n 1)

start_xvfb

start_jack
write_tone "$work/tone.wav" 60

client=lumo-ui-$$
stdbuf -oL jalv.gtk3 --print-controls --jack-name "$client" -x -c transpose=3 \
  'urn:lumo:strobe-tuner#mono' </dev/null >"$work/jalv.out" 2>"$work/jalv.log" &
pids+=($!)
poll 15 bash -c "jack_lsp | grep -q '^$client:in'" || fail "jalv did not register $client"
jack-play "$work/tone.wav" >"$work/play.log" 2>&1 &
play_pid=$!
pids+=($play_pid)
poll 10 bash -c "jack_lsp | grep -q '^jack-play-$play_pid:out_1'" || fail "jack-play did not start"
jack_connect "jack-play-$play_pid:out_1" "$client:in" || fail "cannot connect the tone"
poll 20 grep -qE '^cents = (19\.|20\.)' "$work/jalv.out" || fail "the plug-in does not read +19.6 cents"

# The panel's window: the deepest window of its size inside jalv's.
size=$(identify -format '%wx%h' "$offscreen")
panel_window() { xwininfo -root -tree | awk -v s="$size" '$0 ~ " "s"\\+" {id=$1} END {if (id) print id; else exit 1}'; }
poll 15 panel_window >/dev/null || fail "no $size window of the panel in jalv's"
window=$(panel_window)
crop() { convert "$1" -crop "$2" +repage "$3"; }
# Pop-up title and note area: as the offscreen panel draws transposition 3.
# The panel draws what the host set within a few idle calls: watched until it does.
host_regions=(198x30+506+366 150x110+18+120)
differing() {  # REGION: the embedded picture's pixels there unlike the offscreen panel's
  crop "$offscreen" "$1" "$work/a.png"
  crop "$work/embedded.png" "$1" "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}
shows_host_state() {
  import -window "$window" "$work/embedded.png" 2>/dev/null || return 1
  local region
  for region in "${host_regions[@]}"; do [ "$(differing "$region")" = 0 ] || return 1; done
}
if ! poll 15 shows_host_state; then
  [ -f "$work/embedded.png" ] || fail "cannot take a picture of $window"
  for region in "${host_regions[@]}"; do
    d=$(differing "$region")
    [ "$d" = 0 ] || fail "region $region differs from the offscreen panel in $d pixels"
  done
fi
# Strobe, note, lights and level: drawn, not blank.
for region in 686x80+18+18 150x110+18+120 300x30+260+232 30x140+664+150; do
  crop "$work/embedded.png" "$region" "$work/c.png"
  spread=$(convert "$work/c.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "region $region is blank"
done

# The panel's reference field: click, type, Return. Window coordinates.
read -r wx wy < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
xdotool mousemove $((wx + 55)) $((wy + 380)) click 1
xdotool type --delay 20 445
xdotool key Return
poll 20 bash -c "tail -n 40 '$work/jalv.out' | grep -qE '^cents = -?0\.'" ||
  fail "the reference set in the panel did not reach the plug-in"
echo "jalv.gtk3 showed the panel; host and panel changes went both ways"
