# Sourced by the LV2 tests that run another program on our plug-in or its UI:
# a temporary folder, processes stopped in reverse order on exit, fail, poll,
# an X server of the test's own and the way to start a host under the
# sanitizers (jack-test-support.sh adds a JACK server).
work=$(mktemp -d)
# The user's data and home of the test's own: a developer's scales never reach the plug-in.
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_DATA_HOME"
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
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log "$work"/*.out; do [ -f "$f" ] && { echo "== $f"; tail -n 20 "$f"; }; done >&2
  exit 1
}
# Another program loading our plug-in or its UI, started in the background
# (`run_plugin_host PROGRAM ... &`) or in a subshell of its own: under the sanitizers with their runtimes
# preloaded, and without leak reports about that program. It replaces the
# background shell, so $! is the program's own pid and the cleanup's TERM
# reaches it (a client left behind keeps jackd from its clean exit, and a
# server killed instead keeps its entry in JACK's table of eight servers).
run_plugin_host() {
  if [ -n "${LUMO_LV2_PRELOAD:-}" ]; then
    LD_PRELOAD=$LUMO_LV2_PRELOAD ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 exec "$@"
  else
    exec "$@"
  fi
}
# Polls a command for up to $1 seconds.
poll() { local limit=$1; shift; for _ in $(seq $((limit * 20))); do "$@" && return 0; sleep 0.05; done; return 1; }
# An Xvfb of the test's own, as DISPLAY. It does not reset when its last
# client leaves: the next client was refused now and then under load.
# XVFB_SCREEN: another screen size for a host whose window is taller.
start_xvfb() {
  Xvfb -displayfd 3 -noreset -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  poll 10 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=:$(cat "$work/display")
}
